// Every map the editor saves opens again, whatever its cell count: the
// reader's early refusal of short layer and grid codes once demanded a
// whole 3- or 4-byte run item for a last piece of one or two cells that the
// writer stores as literals (a 16 x 16 map saved but did not reopen).
#include "editor/map/map.h"
#include "editor/map/rle.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

struct Size {
    int32_t width;
    int32_t height;
};

void PrintTo(const Size& size, std::ostream* os)
{
    *os << size.width << "x" << size.height;
}

class SavedMapSizes : public testing::TestWithParam<Size> {};

TEST_P(SavedMapSizes, OpenAgainWithTheirCells)
{
    testing_support::ScratchDir scratch;
    const auto [w, h] = GetParam();
    for (const bool varied : {false, true}) {
        auto map = std::make_unique<CMap>();
        map->resize(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                map->setTile(x, y, 0, static_cast<uint16_t>(varied ? x * 7 + y : 3));
                map->setObstructed(x, y, varied ? static_cast<uint8_t>((x + y) & 1) : 0);
                map->setZone(x, y, static_cast<uint8_t>(varied ? x % 5 : 2));
            }
        ASSERT_TRUE(map->save("sized.map"));
        auto reopened = std::make_unique<CMap>();
        ASSERT_TRUE(reopened->load("sized.map")) << w << "x" << h << (varied ? " varied: " : " plain: ")
                                                 << reopened->lastError();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                ASSERT_EQ(reopened->tileAt(x, y, 0), map->tileAt(x, y, 0)) << x << "," << y;
                ASSERT_EQ(reopened->isObstructed(x, y), map->isObstructed(x, y)) << x << "," << y;
                ASSERT_EQ(reopened->zoneAt(x, y), map->zoneAt(x, y)) << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(LastRunOfEveryLength, SavedMapSizes,
                         testing::Values(Size{1, 1}, Size{2, 1}, Size{3, 1}, Size{16, 16}, Size{255, 1},
                                         Size{256, 1}, Size{257, 1}, Size{100, 100}, Size{509, 1}),
                         [](const testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The bound the reader checks is the fewest bytes that can fill the cells:
// full runs, then the rest as literals where that is shorter.
TEST(RunLengthMinimum, IsTheShortestCodeThatFillsTheCells)
{
    const struct {
        uint64_t cells;
        uint64_t bytes8;
        uint64_t bytes16;
    } cases[] = {
        {0, 0, 0}, {1, 1, 2}, {2, 2, 4}, {3, 3, 4}, {4, 3, 4}, {255, 3, 4}, {256, 4, 6}, {257, 5, 8}, {258, 6, 8},
        {510, 6, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rleMinBytes8(c.cells), c.bytes8) << c.cells;
        EXPECT_EQ(rleMinBytes16(c.cells), c.bytes16) << c.cells;
    }
}

}  // namespace
