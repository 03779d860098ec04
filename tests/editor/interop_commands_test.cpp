// File/Import TMX..., Export TMX... and Export Picture... through the menu's
// commands, the file-dialog automation and the message boxes.
#include "editor/core/commands.h"
#include "editor/interop/png_rows.h"
#include "editor/interop/tmx_export.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/message_box.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
using testing_support::fileExists;

// Runs the import and export commands in a started editor and checks what they leave behind.
// Answers for file dialogs and message boxes are queued before a command is issued, since the
// command takes them while it runs; afterwards the automation's records show which dialogs and
// boxes came up. The import tests get their input from a TMX file written on the spot, or from one
// the editor has just exported, and then compare the editor's map, tileset, file name and history
// with it.
class InteropCommandsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        ASSERT_TRUE(start());
    }
    const automation::MessageBoxRecord* lastBox() const
    {
        // Null stands for no box so far, so a test asserts on the pointer before it reads the
        // caption or text.
        return automation::messageBoxes().empty() ? nullptr : &automation::messageBoxes().back();
    }
    // A 12 x 9 map of two layers over five 8 x 8 tiles, exported as TMX.
    void writeTmx(const std::string& path)
    {
        // The map and tiles are built apart from the editor's own, so that what the editor shows
        // after the import can only come from the file. A failed ASSERT here leaves this helper
        // only; the calling test goes on.
        auto map = std::make_unique<CMap>();
        ASSERT_TRUE(map->resize(12, 9));
        ASSERT_TRUE(map->setLayerCount(2));
        map->setTile(3, 4, 1, 2);
        map->setTile(11, 8, 0, 4);
        map->setMusicName("theme.mod");
        map->addEntity(5, 6);
        CTileset tiles;
        ASSERT_TRUE(tiles.resetTiles(4, 8, 8, 5));
        tiles.tilePixels(2)[3] = 255;
        InteropError error;
        ASSERT_TRUE(exportTmx(*map, tiles, path, error)) << error.text(path);
    }
};

TEST_F(InteropCommandsTest, TheFileMenuHasTheThreeItems)
{
    // The File menu is found by its position, the first submenu of the menu bar.
    const winsys::Hmenu file = winsys::getSubMenu(winsys::getMenu(editor->hwndMain), 0);
    std::vector<std::pair<int32_t, std::string>> items;
    for (int32_t i = 0; i < winsys::getMenuItemCount(file); ++i) {
        char text[64] = {};
        winsys::getMenuItemText(file, i, text, sizeof text);
        items.emplace_back(winsys::getMenuItemId(file, i), text);
    }
    // The id and the text must belong to the same item, so a right label on a wrong command does
    // not pass.
    auto has = [&](int32_t id, const char* text) {
        for (const auto& item : items)
            if (item.first == id && item.second == text)
                return true;
        return false;
    };
    EXPECT_TRUE(has(CMD_IMPORT_TMX, "&Import TMX..."));
    EXPECT_TRUE(has(CMD_EXPORT_TMX, "Export &TMX..."));
    EXPECT_TRUE(has(CMD_EXPORT_PICTURE, "Export &Picture..."));
}

TEST_F(InteropCommandsTest, ImportReplacesTheDocumentsAsAnUntitledChangedMap)
{
    writeTmx("world.tmx");
    automation::queueFileDialogAnswer("world.tmx");
    command(CMD_IMPORT_TMX);
    // The size is asserted, not just expected, because the next lines index the record.
    ASSERT_EQ(automation::fileDialogs().size(), 1u);
    EXPECT_FALSE(automation::fileDialogs()[0].save);
    EXPECT_EQ(automation::fileDialogs()[0].title, "Import TMX");
    EXPECT_EQ(automation::fileDialogs()[0].filterPattern, "*.tmx");
    EXPECT_TRUE(automation::messageBoxes().empty());
    EXPECT_EQ(editor->map.width(), 12);
    EXPECT_EQ(editor->map.layerCount(), 2);
    EXPECT_EQ(editor->map.tileAt(3, 4, 1), 2);
    EXPECT_EQ(editor->map.tileAt(11, 8, 0), 4);
    EXPECT_STREQ(editor->map.musicName(), "theme.mod");
    EXPECT_EQ(editor->map.entityCount(), 1);
    EXPECT_EQ(editor->tileset.tileWidth(), 8);
    EXPECT_EQ(editor->tileImages.tileCount(), 5);
    // An import has no map file of its own yet: the name is empty and there is no step to undo,
    // but the history still counts as modified. The modified state is thus more than the number of
    // steps.
    EXPECT_STREQ(editor->fileName, "");
    EXPECT_EQ(editor->history.stepCount(), 0u);
    EXPECT_TRUE(editor->history.modified());
}

TEST_F(InteropCommandsTest, ImportAsksBeforeDroppingChangesAndCancelKeepsThem)
{
    writeTmx("world.tmx");
    // Marks the map as changed without editing it, which is enough to bring up the question.
    editor->history.markModified();
    automation::queueMessageBoxAnswer(winsys::IDCANCEL);
    command(CMD_IMPORT_TMX);
    ASSERT_EQ(automation::messageBoxes().size(), 1u);
    // The question comes before the file dialog, so cancelling it means that no file is asked for.
    EXPECT_TRUE(automation::fileDialogs().empty());
    EXPECT_EQ(editor->map.width(), 100);
}

TEST_F(InteropCommandsTest, ARefusedImportIsReportedAsTheToolReportsIt)
{
    testing_support::writeText(
        "iso.tmx", "<?xml version=\"1.0\"?><map orientation=\"isometric\" width=\"2\" height=\"2\" tilewidth=\"8\" "
                   "tileheight=\"8\"/>");
    // Three layers serve as a mark on the open map: they would be lost if the refused file
    // replaced it.
    editor->map.setLayerCount(3);
    editor->history.clear();  // as if just opened
    automation::queueFileDialogAnswer("iso.tmx");
    command(CMD_IMPORT_TMX);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_EQ(lastBox()->caption, "Import TMX");
    EXPECT_EQ(lastBox()->text, "iso.tmx: the map is isometric; only orthogonal maps become engine maps");
    EXPECT_EQ(editor->map.layerCount(), 3);
    EXPECT_FALSE(editor->history.modified());
}

TEST_F(InteropCommandsTest, ExportTmxWritesTheMapThatImportReadsBack)
{
    editor->map.setTile(7, 7, 0, 3);
    // The answer has no extension; the export adds .tmx and puts the .tsx and .png of the same
    // name beside it.
    automation::queueFileDialogAnswer("out");
    command(CMD_EXPORT_TMX);
    ASSERT_EQ(automation::fileDialogs().size(), 1u);
    EXPECT_TRUE(automation::fileDialogs()[0].save);
    EXPECT_TRUE(automation::messageBoxes().empty());
    EXPECT_TRUE(fileExists("out.tmx") && fileExists("out.tsx") && fileExists("out.png"));
    // Clears the cell again, so that the 3 expected below has to come from the file.
    editor->map.setTile(7, 7, 0, 0);
    automation::queueMessageBoxAnswer(winsys::IDNO);  // save the change first?
    automation::queueFileDialogAnswer("out.tmx");
    command(CMD_IMPORT_TMX);
    EXPECT_EQ(editor->map.tileAt(7, 7, 0), 3);
}

TEST_F(InteropCommandsTest, ExportPictureDrawsTheMapAndReportsAPictureThatCannotBeWritten)
{
    automation::queueFileDialogAnswer("view.png");
    command(CMD_EXPORT_PICTURE);
    RgbaImage picture;
    std::string error;
    ASSERT_TRUE(readPngFile("view.png", picture, error)) << error;
    // The started editor's map is 100 x 100 cells, and the picture holds one pixel for each tile
    // pixel, beyond what the view shows.
    EXPECT_EQ(picture.width, 100u * editor->tileset.tileWidth());
    EXPECT_EQ(picture.height, 100u * editor->tileset.tileHeight());

    // A folder where the picture would go: the replacement fails.
    std::filesystem::create_directory("taken.png");
    automation::queueFileDialogAnswer("taken");
    automation::queueMessageBoxAnswer(winsys::IDYES);  // replace "taken.png"?
    command(CMD_EXPORT_PICTURE);
    // The first box is the question about replacing, the second the report of the failure.
    ASSERT_EQ(automation::messageBoxes().size(), 2u);
    EXPECT_EQ(lastBox()->caption, "Export Picture");
    // Only part of the text is looked for, because a folder stands before the file name.
    EXPECT_NE(lastBox()->text.find("/taken.png: cannot write the file: is a directory"), std::string::npos)
        << lastBox()->text;
}

}  // namespace
}  // namespace editor_test
