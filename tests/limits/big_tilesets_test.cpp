// Tilesets far beyond the usual, opened in the running editor under a 3 GiB
// address-space limit: one tile of 16384 x 16384 and a million tiles of
// 16 x 16, each 1 GiB of pixels. Every case runs in a child of this program
// started under prlimit; the child writes the tileset and a map beside it,
// opens the map, draws the view and the tile selector, and checks that the
// driver's images stay within its budget.
#include "editor/core/commands.h"
#include "platform/winsys/automation.h"
#include "tests/editor/editor_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace editor_test {
namespace {

namespace automation = winsys::automation;

constexpr unsigned long long kAddressSpace = 3221225472ull;  // 3 GiB

struct BigCase {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t count;
};

const BigCase kCases[] = {
    {"GiantTile", 16384, 16384, 1},
    {"MillionTiles", 16, 16, 1000000},
};

// The driver's budget as it states it: a quarter of the physical memory, at
// most half the address space.
int64_t imageBudget()
{
    int64_t budget = int64_t(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 4;
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        budget = std::min<int64_t>(budget, int64_t(space.rlim_cur / 2));
    return budget;
}

std::string statusField(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return line;
    return field;
}

// The child: BIG_TILESET_CASE names the case.
TEST_F(EditorTest, DISABLED_BigTilesetOpens)
{
    const char* name = std::getenv("BIG_TILESET_CASE");
    ASSERT_NE(name, nullptr);
    const BigCase* c = std::find_if(std::begin(kCases), std::end(kCases),
                                    [&](const BigCase& k) { return std::string(k.name) == name; });
    ASSERT_NE(c, std::end(kCases));
    installDriver();
    {
        // Tiles of a few colours, so the file stays small.
        auto tileset = std::make_unique<CTileset>();
        ASSERT_TRUE(tileset->resetTiles(4, c->width, c->height, c->count));
        uint8_t* pixels = tileset->pixels();
        for (int32_t t = 0; t < c->count; ++t) {
            uint8_t* tile = pixels + size_t(t) * tileset->tileBytes();
            const uint8_t shade = uint8_t(40 + t % 200);
            for (size_t i = 0; i < tileset->tileBytes(); i += 4) {
                tile[i] = shade;
                tile[i + 1] = 90;
                tile[i + 2] = 200;
                tile[i + 3] = 255;
            }
        }
        ASSERT_TRUE(tileset->save(scratch.file("big.tix")));
        auto map = std::make_unique<CMap>();
        map->resize(64, 64);
        for (int32_t i = 0; i < 64; ++i)
            map->setTile(i, i, 0, uint16_t(std::min(i, c->count - 1)));
        map->setTilesetName("big.tix");
        ASSERT_TRUE(map->save(scratch.file("big.map").c_str()));
    }
    ASSERT_TRUE(start());
    automation::queueFileDialogAnswer(scratch.file("big.map"));
    command(CMD_OPEN_MAP);
    ASSERT_STREQ(editor->fileName, "big.map");
    ASSERT_EQ(editor->tileset.tileCount(), c->count);
    ASSERT_EQ(editor->tileImages.tileCount(), c->count);
    paintView();
    command(CMD_TILE_SELECTOR);
    editor->repaint();
    pump();
    for (const auto& box : automation::messageBoxes())
        ADD_FAILURE() << box.caption << ": " << box.text;

    // The images the driver made, each the surface of one tile, lie within
    // its budget; the others show the placeholder.
    int64_t made = 0;
    for (int32_t i = 0; i < c->count; ++i)
        made += editor->tileImages.images()[i] != 0;
    const int64_t surfaceBytes = int64_t(c->width) * 4 * c->height;
    EXPECT_LE(made * surfaceBytes, imageBudget());
    std::printf("%s: %lld of %d tiles with an image, budget %lld MiB, %s, %s\n", c->name,
                static_cast<long long>(made), c->count, static_cast<long long>(imageBudget() >> 20),
                statusField("VmPeak").c_str(), statusField("VmHWM").c_str());
}

// The parent: each case in a child under the limit, which must end normally
// with its checks passed.
TEST(BigTilesets, OpenUnderAThreeGiBAddressSpace)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves far more address space than the limit allows";
#else
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    for (const BigCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string command = std::string("BIG_TILESET_CASE=") + c.name + " prlimit --as=" +
                                    std::to_string(kAddressSpace) + " '" + self +
                                    "' --gtest_also_run_disabled_tests --gtest_filter=EditorTest.DISABLED_BigTilesetOpens";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
#endif
}

}  // namespace
}  // namespace editor_test
