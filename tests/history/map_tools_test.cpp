// The map tools on small maps drawn as pictures, one character a cell:
// each case is checked for the cells it leaves, the count it gives, and an
// undo and redo of the one step it makes giving back the map file's bytes
// before and after it.
#include "editor/history/edit_history.h"
#include "editor/map/map.h"
#include "editor/map/map_tools.h"
#include "editor/tileset/tileset.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::ScratchDir;
using Picture = std::vector<std::string>;

constexpr int32_t kW = 5;
constexpr int32_t kH = 4;

struct Documents {
    CMap map;
    CTileset tileset;
    CEditHistory history;
};

// Cells of a plane as digits (tiles, zones) or '#' and '.' (obstructions).
Picture picture(const CMap& map, int32_t plane)
{
    Picture out;
    for (int32_t y = 0; y < kH; ++y) {
        std::string row;
        for (int32_t x = 0; x < kW; ++x) {
            if (plane == 6)
                row += map.isObstructed(x, y) ? '#' : '.';
            else if (plane == 7)
                row += static_cast<char>('0' + map.zoneAt(x, y));
            else
                row += static_cast<char>('0' + map.tileAt(x, y, plane));
        }
        out.push_back(row);
    }
    return out;
}

void draw(CMap& map, int32_t plane, const Picture& cells)
{
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const char c = cells[y][x];
            if (plane == 6)
                map.setObstructed(x, y, c == '#' ? 1 : 0);
            else if (plane == 7)
                map.setZone(x, y, static_cast<uint8_t>(c - '0'));
            else
                map.setTile(x, y, plane, static_cast<uint16_t>(c - '0'));
        }
}

class MapToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(d_.map.resize(kW, kH));
        ASSERT_TRUE(d_.map.setLayerCount(3));
        // A parallax layer: the tools work in its own cells all the same.
        LayerInfo info{};
        d_.map.getLayerInfo(info, 2);
        info.parallaxMultX = 1;
        info.parallaxDivX = 2;
        d_.map.setLayerInfo(info, 2);
        ASSERT_TRUE(d_.tileset.resetTiles(4, 4, 4, 10));
    }

    std::vector<uint8_t> mapBytes()
    {
        const std::string name = dir_.file("probe.map");
        EXPECT_TRUE(d_.map.save(name.c_str()));
        return testing_support::readBytes(name);
    }

    // Runs the tool as one step and checks the step against the file bytes.
    void checkOneStep(const std::function<int64_t(CMap&)>& tool, int64_t expectCount, bool expectStep)
    {
        d_.history.attach(d_.map, d_.tileset);
        const std::vector<uint8_t> before = mapBytes();
        int64_t count = 0;
        {
            const CEditStep step(d_.history);
            count = tool(d_.map);
        }
        EXPECT_EQ(count, expectCount);
        const std::vector<uint8_t> after = mapBytes();
        ASSERT_EQ(d_.history.stepCount(), expectStep ? 1u : 0u);
        if (!expectStep) {
            EXPECT_EQ(after, before);
            return;
        }
        uint32_t changed = 0;
        ASSERT_TRUE(d_.history.undo(changed));
        EXPECT_EQ(changed, kChangeCells);
        EXPECT_EQ(mapBytes(), before);
        ASSERT_TRUE(d_.history.redo(changed));
        EXPECT_EQ(mapBytes(), after);
        EXPECT_FALSE(d_.history.canRedo());
    }

    ScratchDir dir_;
    Documents d_;
};

struct ToolCase {
    const char* name;
    int32_t plane;
    Picture start;
    std::function<int64_t(CMap&, int32_t plane)> tool;
    int64_t count;
    Picture end;
};

const Picture kSnake = {"01000", "01010", "01010", "00010"};
const Picture kBlocks = {"11122", "10122", "11133", "44444"};
const Picture kDiagonal = {"10000", "01000", "00100", "00010"};

std::function<int64_t(CMap&, int32_t)> fillAt(int32_t x, int32_t y, uint16_t value)
{
    return [=](CMap& m, int32_t plane) { return fillRegion(m, plane, x, y, value); };
}

std::function<int64_t(CMap&, int32_t)> rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t value)
{
    return [=](CMap& m, int32_t plane) { return fillRectangle(m, plane, x0, y0, x1, y1, value); };
}

const ToolCase kCases[] = {
    {"fill touching two edges around an enclosed cell", 0, kBlocks, fillAt(0, 0, 7), 8,
     {"77722", "70722", "77733", "44444"}},
    {"fill of a snake that turns back up", 1, kSnake, fillAt(0, 0, 2), 14, {"21222", "21212", "21212", "22212"}},
    {"fill joins through edges, not corners", 0, kDiagonal, fillAt(1, 0, 5), 10,
     {"15555", "01555", "00155", "00015"}},
    {"fill of the bottom-right corner cell", 0, kBlocks, fillAt(4, 3, 9), 5, {"11122", "10122", "11133", "99999"}},
    {"fill of the parallax layer", 2, kBlocks, fillAt(3, 2, 6), 2, {"11122", "10122", "11166", "44444"}},
    {"fill onto the same tile does nothing", 0, kBlocks, fillAt(2, 1, 1), 0, kBlocks},
    {"fill outside the map does nothing", 0, kBlocks, fillAt(5, 0, 3), 0, kBlocks},
    {"fill of the whole layer", 0, Picture(kH, "33333"), fillAt(2, 2, 4), 20, Picture(kH, "44444")},
    {"obstructions set in the clear region", 6, {"#....", "#.###", "##...", "....#"}, fillAt(1, 0, 1), 5,
     {"#####", "#####", "##...", "....#"}},
    {"obstructions cleared from the edge", 6, {"#....", "#.###", "##...", "....#"}, fillAt(0, 0, 0), 4,
     {".....", "..###", ".....", "....#"}},
    {"zones filled with the current zone", 7, kSnake, fillAt(4, 3, 3), 14, {"31333", "31313", "31313", "33313"}},
    {"rectangle dragged right-to-left and bottom-to-top", 0, kBlocks, rectangle(3, 2, 1, 1, 8), 6,
     {"11122", "18882", "18883", "44444"}},
    {"rectangle past the map's edges is cut", 1, kBlocks, rectangle(-2, 2, 9, 7, 0), 10,
     {"11122", "10122", "00000", "00000"}},
    {"rectangle of one cell in the top-left corner", 2, kBlocks, rectangle(0, 0, 0, 0, 5), 1,
     {"51122", "10122", "11133", "44444"}},
    {"rectangle of obstructions set", 6, Picture(kH, "....."), rectangle(4, 3, 3, 0, 1), 8,
     {"...##", "...##", "...##", "...##"}},
    {"rectangle of zones over the same zone changes no cell", 7, Picture(kH, "22222"), rectangle(0, 0, 4, 3, 2),
     20, Picture(kH, "22222")},
    {"replace on the edited layer", 1, kBlocks, [](CMap& m, int32_t plane) { return replaceTile(m, 1, 6, plane); },
     8, {"66622", "60622", "66633", "44444"}},
};

TEST_F(MapToolsTest, EachToolIsOneStepThatUndoesAndRedoesToTheBytes)
{
    for (const ToolCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        draw(d_.map, c.plane, c.start);
        const bool changes = c.start != c.end;
        checkOneStep([&](CMap& m) { return c.tool(m, c.plane); }, c.count, changes);
        EXPECT_EQ(picture(d_.map, c.plane), c.end);
        d_.history.detach();
    }
}

TEST_F(MapToolsTest, ReplaceOnEveryLayerCountsAndLeavesOtherPlanesAlone)
{
    draw(d_.map, 0, kBlocks);
    draw(d_.map, 1, kSnake);
    draw(d_.map, 2, kDiagonal);
    draw(d_.map, 7, kBlocks);
    checkOneStep([](CMap& m) { return replaceTile(m, 1, 3, -1); }, 8 + 6 + 4, true);
    EXPECT_EQ(picture(d_.map, 0), (Picture{"33322", "30322", "33333", "44444"}));
    EXPECT_EQ(picture(d_.map, 1), (Picture{"03000", "03030", "03030", "00030"}));
    EXPECT_EQ(picture(d_.map, 2), (Picture{"30000", "03000", "00300", "00030"}));
    EXPECT_EQ(picture(d_.map, 7), kBlocks);
    EXPECT_EQ(countTileUses(d_.map, 3), 20);
}

struct RenumberCase {
    const char* name;
    bool insert;
    int32_t index;
    Picture end0;
    Picture end1;
};

// Layer 0 uses tiles 0-4, layer 1 tiles 0, 1 and 9 (the last of ten).
const RenumberCase kRenumbering[] = {
    {"insert before the first tile", true, 0, {"22233", "21233", "22244", "55555"}, {"12111", "12121", "12121", "111:1"}},
    {"insert in the middle", true, 2, {"11133", "10133", "11144", "55555"}, {"01000", "01010", "01010", "000:0"}},
    {"insert after the last tile used", true, 9, kBlocks, {"01000", "01010", "01010", "000:0"}},
    {"insert past every tile used", true, 10, kBlocks, {"01000", "01010", "01010", "00090"}},
    {"delete the first tile", false, 0, {"00011", "00011", "00022", "33333"}, {"00000", "00000", "00000", "00080"}},
    {"delete a middle tile in use", false, 2, {"11100", "10100", "11122", "33333"}, {"01000", "01010", "01010", "00080"}},
    {"delete an unused tile", false, 5, kBlocks, {"01000", "01010", "01010", "00080"}},
    {"delete the last tile", false, 9, kBlocks, {"01000", "01010", "01010", "00000"}},
};

TEST_F(MapToolsTest, RenumberingKeepsEveryCellOnItsPicture)
{
    Picture snakeWithLast = kSnake;
    snakeWithLast[3][3] = '9';
    for (const RenumberCase& c : kRenumbering) {
        SCOPED_TRACE(c.name);
        SetUp();
        draw(d_.map, 0, kBlocks);
        draw(d_.map, 1, snakeWithLast);
        const bool changes = picture(d_.map, 0) != c.end0 || picture(d_.map, 1) != c.end1;
        d_.history.attach(d_.map, d_.tileset);
        const std::vector<uint8_t> before = mapBytes();
        {
            const CEditStep step(d_.history);
            if (c.insert)
                renumberForInsert(d_.map, c.index);
            else
                renumberForDelete(d_.map, c.index);
        }
        EXPECT_EQ(picture(d_.map, 0), c.end0);
        EXPECT_EQ(picture(d_.map, 1), c.end1);
        EXPECT_EQ(d_.history.stepCount(), changes ? 1u : 0u);
        if (changes) {
            uint32_t changed = 0;
            ASSERT_TRUE(d_.history.undo(changed));
            EXPECT_EQ(mapBytes(), before);
        }
        d_.history.detach();
    }
}

TEST_F(MapToolsTest, LayersDrawnOverOthersKeepTheirEmptyCellsEmpty)
{
    // Layer 2 is drawn over layer 1 and leaves tile 0 out; layer 3 is not drawn.
    d_.map.setRenderString("12");
    draw(d_.map, 0, kSnake);
    draw(d_.map, 1, kSnake);
    draw(d_.map, 2, kSnake);
    EXPECT_TRUE(layerShowsTileZero(d_.map, 0));
    EXPECT_FALSE(layerShowsTileZero(d_.map, 1));
    EXPECT_TRUE(layerShowsTileZero(d_.map, 2));
    EXPECT_EQ(countTileUses(d_.map, 0), 2 * 14);
    renumberForInsert(d_.map, 0);
    EXPECT_EQ(picture(d_.map, 0), (Picture{"12111", "12121", "12121", "11121"}));
    EXPECT_EQ(picture(d_.map, 1), (Picture{"02000", "02020", "02020", "00020"}));
    EXPECT_EQ(picture(d_.map, 2), picture(d_.map, 0));
    renumberForDelete(d_.map, 0);
    EXPECT_EQ(picture(d_.map, 0), kSnake);
    EXPECT_EQ(picture(d_.map, 1), kSnake);
}

TEST_F(MapToolsTest, TheHighestNumberStaysWhereNothingCanMoveIt)
{
    d_.map.setTile(0, 0, 0, 65535);
    d_.map.setTile(1, 0, 0, 65534);
    renumberForInsert(d_.map, 100);
    EXPECT_EQ(d_.map.tileAt(0, 0, 0), 65535);
    EXPECT_EQ(d_.map.tileAt(1, 0, 0), 65535);
    EXPECT_EQ(countTileUses(d_.map, 65535), 2);
}

}  // namespace
