// New, Open, Save and Save As through the file-dialog automation.
#include "editor/core/commands.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/file_dialog.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/messages.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
using testing_support::fileExists;

// A three-layer 30 x 20 map naming the tileset, and that tileset of five
// 8 x 8 tiles.
void writeFixture(const std::string& mapPath, const char* tilesetName, const std::string& tilesetPath)
{
    auto map = std::make_unique<CMap>();
    map->resize(30, 20);
    map->setLayerCount(3);
    // Tile 4 is the last index of the five-tile tileset, and the open test reads it back from the
    // same place.
    map->setTile(2, 3, 1, 4);
    map->setTilesetName(tilesetName);
    ASSERT_TRUE(map->save(mapPath.c_str()));
    // An empty path writes the map alone. A failed ASSERT in here leaves only this function, not
    // the calling test.
    if (!tilesetPath.empty()) {
        CTileset tileset;
        ASSERT_TRUE(tileset.resetTiles(4, 8, 8, 5));
        ASSERT_TRUE(tileset.save(tilesetPath));
    }
}

class FileCommandsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        ASSERT_TRUE(start());
        // Made in advance because the fixtures are saved into these folders. The folder "nofolder"
        // is left out on purpose, so that saving into it fails.
        std::filesystem::create_directories("maps/art");
    }
    std::string cwd() const { return std::filesystem::current_path().string(); }
    // Null when no box has been shown, which some tests expect. It points into the automation's
    // own list, so fetch it again after each command.
    const automation::MessageBoxRecord* lastBox() const
    {
        return automation::messageBoxes().empty() ? nullptr : &automation::messageBoxes().back();
    }
};

struct NameCase {
    const char* typed;
    const char* saved;
};

class SaveAsNameTest : public FileCommandsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SaveAsNameTest, AddsTheExtensionUnlessThereIsOne)
{
    // Answers are queued before the command, because the dialog opens and is answered while the
    // command runs.
    automation::queueFileDialogAnswer(GetParam().typed);
    command(CMD_SAVE_MAP_AS);
    EXPECT_TRUE(fileExists(GetParam().saved));
    // Save As writes the tileset next to the map, under the default name of a map that has not
    // been given another.
    EXPECT_TRUE(fileExists("untitled.tix"));
    EXPECT_STREQ(editor->fileName, GetParam().saved);
    EXPECT_EQ(title(), std::string("Tarnix 0.999 - [") + GetParam().saved + "]");
    ASSERT_EQ(automation::fileDialogs().size(), 1u);
    const auto& dialog = automation::fileDialogs()[0];
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.title, "Save Map As...");
    EXPECT_EQ(dialog.filterName, "V2.x Map files");
    EXPECT_EQ(dialog.filterPattern, "*.map");
    EXPECT_EQ(dialog.flags, winsys::OFN_OVERWRITEPROMPT);
}

// The results fit a rule that looks for a dot four characters from the end: "notes.txt" has one
// and is kept, "a.bc" has its dot one place too late and becomes "a.bc.map", and "ab" is too short
// to have one.
INSTANTIATE_TEST_SUITE_P(Names, SaveAsNameTest,
                         ::testing::Values(NameCase{"level", "level.map"}, NameCase{"level.map", "level.map"},
                                           NameCase{"notes.txt", "notes.txt"}, NameCase{"a.bc", "a.bc.map"},
                                           NameCase{"ab", "ab.map"}));

// The dialog only asked about "level"; "level.map" is asked about again.
TEST_F(FileCommandsTest, SaveAsAsksBeforeReplacingTheFileTheExtensionLeadsTo)
{
    testing_support::writeText("level.map", "keep me");
    automation::queueFileDialogAnswer("level");
    automation::queueMessageBoxAnswer(winsys::IDNO);
    command(CMD_SAVE_MAP_AS);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_NE(lastBox()->text.find("level.map"), std::string::npos) << lastBox()->text;
    // Answering No must leave both the file on disk and the editor's empty name as they were.
    EXPECT_EQ(testing_support::readText("level.map"), "keep me");
    EXPECT_STREQ(editor->fileName, "");

    automation::queueFileDialogAnswer("level");
    automation::queueMessageBoxAnswer(winsys::IDYES);
    command(CMD_SAVE_MAP_AS);
    // Yes replaces the content, and only then does the map take the name with the extension added.
    EXPECT_NE(testing_support::readText("level.map"), "keep me");
    EXPECT_STREQ(editor->fileName, "level.map");
}

TEST_F(FileCommandsTest, SaveAsStartsWithTheNameOfTheOpenMap)
{
    automation::queueFileDialogAnswer("level");
    command(CMD_SAVE_MAP_AS);
    ASSERT_STREQ(editor->fileName, "level.map");
    // Only the suggested name of the second dialog matters, so it is cancelled; the cancel must
    // also leave the current name in place.
    automation::queueFileDialogCancel();
    command(CMD_SAVE_MAP_AS);
    ASSERT_EQ(automation::fileDialogs().size(), 2u);
    EXPECT_EQ(automation::fileDialogs()[0].suggestedName, "");   // nothing named yet
    EXPECT_EQ(automation::fileDialogs()[1].suggestedName, "level.map");
    EXPECT_STREQ(editor->fileName, "level.map");
}

TEST_F(FileCommandsTest, SaveWithoutANameAsksForOneAndCancelChangesNothing)
{
    automation::queueFileDialogCancel();
    key('S', winsys::MK_CONTROL);
    ASSERT_EQ(automation::fileDialogs().size(), 1u);
    EXPECT_TRUE(automation::fileDialogs()[0].save);
    // This is still the start-up title. A finished save would have switched it to the form with
    // the file name in brackets.
    EXPECT_EQ(title(), "Tarnix v0.99999");
    EXPECT_FALSE(fileExists("untitled.tix"));
    // F10 is a second key for Save. The map still has no name after the cancel, so the dialog has
    // to open again.
    key(winsys::VK_F10);
    EXPECT_EQ(automation::fileDialogs().size(), 2u);
}

TEST_F(FileCommandsTest, OpenLoadsTheMapAndItsTilesetFromASubfolder)
{
    // The map names the tileset with a backslash and a capital T, while the file on disk is
    // art/tiles.tix. Loading has to bridge both the separator and the letter case.
    writeFixture("maps/world.map", "art\\Tiles.tix", "maps/art/tiles.tix");
    // Plain O enters obstruction mode, so the later check for mode 0 shows that opening a map
    // resets the mode.
    key('O');
    automation::queueFileDialogAnswer("maps/world.map");
    key('O', winsys::MK_CONTROL);
    ASSERT_EQ(automation::fileDialogs().size(), 1u);
    const auto& dialog = automation::fileDialogs()[0];
    EXPECT_FALSE(dialog.save);
    EXPECT_EQ(dialog.title, "Load Map");
    EXPECT_EQ(dialog.filterName, "V2.x Map files");
    EXPECT_EQ(dialog.flags, winsys::OFN_HIDEREADONLY | winsys::OFN_PATHMUSTEXIST | winsys::OFN_FILEMUSTEXIST |
                                winsys::OFN_NOREADONLYRETURN);
    EXPECT_EQ(editor->map.layerCount(), 3);
    EXPECT_EQ(editor->map.tileAt(2, 3, 1), 4);
    EXPECT_EQ(editor->tileset.tileWidth(), 8);
    EXPECT_EQ(editor->tileImages.tileCount(), 5);
    EXPECT_EQ(editor->editMode, 0);
    // Opening moves the working directory to the map's folder and keeps only the bare file name,
    // so a later save by that name lands beside the opened map.
    EXPECT_STREQ(editor->fileName, "world.map");
    EXPECT_EQ(title(), "Tarnix 0.999 - [world.map]");
    EXPECT_EQ(cwd(), scratch.file("maps"));
    EXPECT_FALSE(quitQueued());
}

TEST_F(FileCommandsTest, UnreadableMapIsReportedAndTheOpenMapStays)
{
    testing_support::writeText("maps/broken.map", "this is no map at all");
    // The two layers serve twice: the change makes Open ask about saving first, and the count
    // shows afterwards that the failed load did not replace the map.
    editor->map.setLayerCount(2);
    automation::queueMessageBoxAnswer(winsys::IDNO);   // the change is not to be saved
    automation::queueFileDialogAnswer("maps/broken.map");
    command(CMD_OPEN_MAP);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_NE(lastBox()->text.find("broken.map"), std::string::npos) << lastBox()->text;
    EXPECT_EQ(lastBox()->owner, editor->hwndMain);
    EXPECT_EQ(editor->map.layerCount(), 2);
    EXPECT_EQ(editor->tileset.tileCount(), 100);
    EXPECT_STREQ(editor->fileName, "");
    EXPECT_EQ(title(), "Tarnix 0.999 - [*untitled]");   // the change is still there
    EXPECT_EQ(cwd(), scratch.path());   // a later Save still means the old folder
    EXPECT_FALSE(quitQueued());
}

// A tileset outside the map's folder is read; one that cannot be loaded is
// reported and the program goes on with what was open.
struct OutsideTilesetCase {
    const char* name;   // "ABSOLUTE" for outside.tix by its absolute name
    bool loads;
};

class UnloadableTilesetTest : public FileCommandsTest, public ::testing::WithParamInterface<OutsideTilesetCase> {};

TEST_P(UnloadableTilesetTest, LoadsOrIsReportedAndTheProgramGoesOn)
{
    std::string name = GetParam().name;
    // The scratch folder is known only at run time, so the table holds a marker in place of the
    // absolute name.
    if (name == "ABSOLUTE")
        name = scratch.file("outside.tix");
    // The tileset is written as outside.tix in every case, one folder above the map, so
    // "missing.tix" matches no file.
    writeFixture("maps/world.map", name.c_str(), "outside.tix");
    automation::queueFileDialogAnswer("maps/world.map");
    command(CMD_OPEN_MAP);
    EXPECT_FALSE(quitQueued());
    if (GetParam().loads) {
        EXPECT_EQ(lastBox(), nullptr);
        EXPECT_EQ(editor->tileset.tileWidth(), 8);
        EXPECT_STREQ(editor->fileName, "world.map");
        return;
    }
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_NE(lastBox()->text.find(name), std::string::npos) << lastBox()->text;
    // The error must be an ordinary one: no fatal caption and, as checked above, no quit message
    // in the queue.
    EXPECT_NE(lastBox()->caption, "Fatal Error");
    EXPECT_EQ(editor->tileset.tileWidth(), 16);   // the default tileset stays
    EXPECT_STREQ(editor->fileName, "");
}

// Names are resolved from the map's folder. "art/../../outside.tix" goes from maps into art, back
// to maps, then up to the scratch folder where the file lies; the art folder made by SetUp is part
// of that path.
INSTANTIATE_TEST_SUITE_P(Names, UnloadableTilesetTest,
                         ::testing::Values(OutsideTilesetCase{"missing.tix", false},
                                           OutsideTilesetCase{"..\\outside.tix", true},
                                           OutsideTilesetCase{"art/../../outside.tix", true},
                                           OutsideTilesetCase{"ABSOLUTE", true}));

// Both slashes separate parts, and a part counts as a step up only if it is exactly two dots, so
// "..tiles.tix" and "..x" pass. "art\..\..\tiles.tix" goes one down and two up, ending outside. A
// leading separator or a drive letter also fails. Opening a map still reads tilesets outside its
// folder, as the cases above show; saving refuses them.
TEST(TilesetNameRule, AllowsOnlyNamesInTheMapsFolderOrBelow)
{
    EXPECT_TRUE(tilesetNameStaysInFolder("tiles.tix"));
    EXPECT_TRUE(tilesetNameStaysInFolder("art\\sub/tiles.tix"));
    EXPECT_TRUE(tilesetNameStaysInFolder("..tiles.tix"));
    EXPECT_TRUE(tilesetNameStaysInFolder("art/..x/t.tix"));
    EXPECT_FALSE(tilesetNameStaysInFolder(".."));
    EXPECT_FALSE(tilesetNameStaysInFolder("../tiles.tix"));
    EXPECT_FALSE(tilesetNameStaysInFolder("art\\..\\..\\tiles.tix"));
    EXPECT_FALSE(tilesetNameStaysInFolder("/etc/tiles.tix"));
    EXPECT_FALSE(tilesetNameStaysInFolder("\\tiles.tix"));
    EXPECT_FALSE(tilesetNameStaysInFolder("C:\\tiles.tix"));
}

TEST_F(FileCommandsTest, SaveAfterNewAsksForANameAndLeavesTheFileThatWasOpen)
{
    writeFixture("maps/world.map", "art\\tiles.tix", "maps/art/tiles.tix");
    automation::queueFileDialogAnswer("maps/world.map");
    command(CMD_OPEN_MAP);
    ASSERT_STREQ(editor->fileName, "world.map");
    // The first two numbers are the tile size and the last two the map size, 20 x 10, which the
    // saved file is checked for below.
    editor->applyNewMap({16, 16, 20, 10});
    pump();
    EXPECT_EQ(editor->map.layerCount(), 1);
    EXPECT_EQ(editor->tileset.tileCount(), 100);
    EXPECT_EQ(editor->tileImages.tileCount(), 100);
    EXPECT_EQ(title(), "Tarnix 0.999 - [untitled]");
    // The cleared name is what makes the next Save ask. Had "world.map" stayed, Save would
    // overwrite it with the new map.
    EXPECT_STREQ(editor->fileName, "");
    // Taken after New and before Save, so the comparison below shows that saving left the opened
    // file byte for byte the same.
    const auto opened = testing_support::readBytes(scratch.file("maps/world.map"));
    automation::queueFileDialogAnswer("fresh");
    key(winsys::VK_F10);
    ASSERT_EQ(automation::fileDialogs().size(), 2u);   // Save asked for a name
    EXPECT_TRUE(automation::fileDialogs().back().save);
    EXPECT_EQ(testing_support::readBytes(scratch.file("maps/world.map")), opened);
    auto saved = std::make_unique<CMap>();
    // The typed name has no folder, yet the file is in maps, because opening world.map made that
    // the working directory and New did not change it.
    ASSERT_TRUE(saved->load(scratch.file("maps/fresh.map").c_str()));
    EXPECT_EQ(saved->width(), 20);
    EXPECT_EQ(saved->height(), 10);
    EXPECT_STREQ(saved->tilesetName(), "untitled.tix");
    EXPECT_TRUE(fileExists(scratch.file("maps/untitled.tix")));
}

struct VersionCase {
    int32_t tileSize;
    bool saveV2Tiles;
    int version;   // of the tileset that Save writes
};

class SaveVersionTest : public FileCommandsTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SaveVersionTest, OldStyleOnlyFor16By16Tiles)
{
    const VersionCase& c = GetParam();
    editor->applyNewMap({c.tileSize, c.tileSize, 10, 10});
    editor->saveV2Tiles = c.saveV2Tiles;
    // Save As gives the map a name first, so the plain Save below can write without opening a
    // dialog.
    automation::queueFileDialogAnswer("v");
    command(CMD_SAVE_MAP_AS);
    CTileset written;
    ASSERT_TRUE(written.load("untitled.tix"));
    EXPECT_EQ(written.loadedVersion(), 6);   // Save As always writes the current version
    command(CMD_SAVE_MAP);
    ASSERT_TRUE(written.load("untitled.tix"));
    // With version 5 expected, this also proves that Save rewrote the tileset, since Save As had
    // just left version 6 there.
    EXPECT_EQ(written.loadedVersion(), c.version);
    EXPECT_EQ(written.tileWidth(), c.tileSize);
}

// The old version needs both the option and 16 x 16 tiles: 32 with the option stays at 6, and so
// does 16 without it.
INSTANTIATE_TEST_SUITE_P(Sizes, SaveVersionTest,
                         ::testing::Values(VersionCase{32, true, 6}, VersionCase{16, true, 5},
                                           VersionCase{16, false, 6}));

TEST_F(FileCommandsTest, SaveTellsWhenTheMapCannotBeWritten)
{
    // The name is set directly so that saveMap goes straight to writing, and its folder does not
    // exist.
    std::strcpy(editor->fileName, "nofolder/level.map");
    EXPECT_FALSE(editor->saveMap());
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_NE(lastBox()->text.find("nofolder/level.map"), std::string::npos) << lastBox()->text;
    // When the map fails, its tileset must not be left behind alone.
    EXPECT_FALSE(fileExists("untitled.tix"));
    EXPECT_FALSE(quitQueued());
}

TEST_F(FileCommandsTest, SaveAsTellsWhenTheTilesetCannotBeWrittenAndKeepsRunning)
{
    // The map's own target in maps can be written, so the tileset is the only part that can fail.
    editor->map.setTilesetName("nofolder\\t.tix");
    automation::queueFileDialogAnswer("maps/level.map");
    command(CMD_SAVE_MAP_AS);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_NE(lastBox()->text.find("nofolder\\t.tix"), std::string::npos) << lastBox()->text;
    EXPECT_NE(lastBox()->caption, "Fatal Error");
    EXPECT_FALSE(quitQueued());
    // The pair is written or nothing is: no map without its tileset, and the
    // editor stays with its untitled map in its folder.
    EXPECT_FALSE(fileExists(scratch.file("maps/level.map")));
    EXPECT_STREQ(editor->fileName, "");
    // The working directory may change only once both files are written; otherwise later relative
    // names would point into maps.
    EXPECT_EQ(cwd(), scratch.path());
}

TEST_F(FileCommandsTest, SaveRefusesATilesetNameOutsideTheMapsFolder)
{
    std::strcpy(editor->fileName, "maps/level.map");
    // Seen from maps, this name means up.tix in the scratch folder; seen from the working
    // directory, it means one folder higher. Both places are checked below.
    editor->map.setTilesetName("..\\up.tix");
    editor->history.markModified();   // a changed tileset, which would be written outside
    // saveMap is called directly so that the refusal shows in its result as well as in the message
    // box.
    EXPECT_FALSE(editor->saveMap());
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_NE(lastBox()->text.find("..\\up.tix"), std::string::npos);
    EXPECT_FALSE(fileExists(scratch.file("up.tix")));
    EXPECT_FALSE(fileExists(scratch.file("../up.tix")));
}

}  // namespace
}  // namespace editor_test
