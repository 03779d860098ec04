// Tilesets whose tiles the display cannot hold, opened in the running editor:
// each tile still gets its place in the tile images (an empty image where
// the display refuses the size), and the view, the tile selector and a save
// go on as with any other tileset.
#include "editor/core/commands.h"
#include "platform/winsys/automation.h"
#include "tests/editor/editor_fixture.h"

#include <memory>
#include <ostream>
#include <string>

namespace editor_test {
namespace {

namespace automation = winsys::automation;

struct TileSize {
    int32_t width;
    int32_t height;
};

void PrintTo(const TileSize& size, std::ostream* os)
{
    *os << size.width << "x" << size.height;
}

class UploadLimits : public EditorTest, public testing::WithParamInterface<TileSize> {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
    }
};

TEST_P(UploadLimits, TilesBeyondTheDisplayOpenAndTheEditorGoesOn)
{
    const auto [w, h] = GetParam();
    {
        auto tileset = std::make_unique<CTileset>();
        ASSERT_TRUE(tileset->resetTiles(4, w, h, 2));
        for (size_t i = 0; i < tileset->pixelBytes(); ++i)
            tileset->pixels()[i] = static_cast<uint8_t>(i % 251);
        ASSERT_TRUE(tileset->save(scratch.file("big.tix")));
        auto map = std::make_unique<CMap>();
        map->resize(10, 10);
        map->setTile(1, 1, 0, 1);
        map->setTilesetName("big.tix");
        ASSERT_TRUE(map->save(scratch.file("big.map").c_str()));
    }
    ASSERT_TRUE(start());
    automation::queueFileDialogAnswer(scratch.file("big.map"));
    command(CMD_OPEN_MAP);
    ASSERT_STREQ(editor->fileName, "big.map");
    EXPECT_EQ(editor->tileset.tileWidth(), w);
    EXPECT_EQ(editor->tileImages.tileCount(), 2);

    paintView();
    command(CMD_TILE_SELECTOR);
    EXPECT_TRUE(editor->tileSelector.visible());
    editor->repaint();
    pump();
    for (const auto& box : automation::messageBoxes())
        ADD_FAILURE() << box.caption << ": " << box.text;

    command(CMD_SAVE_MAP);
    auto reread = std::make_unique<CTileset>();
    ASSERT_TRUE(reread->load(scratch.file("big.tix")));
    EXPECT_EQ(reread->tileWidth(), w);
    EXPECT_EQ(reread->tileHeight(), h);
    EXPECT_FALSE(quitQueued());
}

// Sides beyond the display's 16384, one at it, and a tile of 16 MiB.
INSTANTIATE_TEST_SUITE_P(Sizes, UploadLimits,
                         testing::Values(TileSize{20000, 1}, TileSize{1, 65535}, TileSize{16384, 16},
                                         TileSize{2048, 2048}),
                         [](const testing::TestParamInfo<TileSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

// Tiles beyond the driver's memory for images (8 MiB here) show the
// placeholder, grey with a red frame and cross stretched over the tile, and
// are edited and saved like any other.
TEST_F(EditorTest, TilesBeyondTheImageBudgetShowThePlaceholderAndAreStillSaved)
{
    installDriver();
    setenv("BLITDRV_IMAGE_MEMORY_MB", "8", 1);
    {
        auto tileset = std::make_unique<CTileset>();
        ASSERT_TRUE(tileset->resetTiles(4, 2048, 2048, 2));
        for (size_t i = 0; i < tileset->pixelBytes(); ++i)
            tileset->pixels()[i] = static_cast<uint8_t>(i / tileset->tileBytes() + 1);
        ASSERT_TRUE(tileset->save(scratch.file("big.tix")));
        auto map = std::make_unique<CMap>();
        map->resize(10, 10);
        map->setTilesetName("big.tix");
        ASSERT_TRUE(map->save(scratch.file("big.map").c_str()));
    }
    const bool started = start();
    unsetenv("BLITDRV_IMAGE_MEMORY_MB");
    ASSERT_TRUE(started);
    automation::queueFileDialogAnswer(scratch.file("big.map"));
    command(CMD_OPEN_MAP);
    ASSERT_STREQ(editor->fileName, "big.map");
    ASSERT_EQ(editor->tileImages.tileCount(), 2);
    EXPECT_EQ(editor->tileImages.images()[0], 0u);

    // 2048 / 16: each placeholder pixel covers 128 x 128 of the view.
    paintView();
    EXPECT_EQ(viewPixel(64, 64), 0xD03030u);
    EXPECT_EQ(viewPixel(3 * 128 + 64, 128 + 64), 0x505050u);
    EXPECT_EQ(viewPixel(2 * 128 + 64, 2 * 128 + 64), 0xD03030u);

    CTileBuffer buffer;
    editor->tileset.copyTile(buffer, 0);
    editor->tileset.pasteTile(buffer, 1);
    command(CMD_SAVE_MAP);
    auto reread = std::make_unique<CTileset>();
    ASSERT_TRUE(reread->load(scratch.file("big.tix")));
    ASSERT_EQ(reread->tileCount(), 2);
    EXPECT_EQ(reread->pixels()[reread->tileBytes() + 5], 1);
    for (const auto& box : automation::messageBoxes())
        ADD_FAILURE() << box.caption << ": " << box.text;
}

}  // namespace
}  // namespace editor_test
