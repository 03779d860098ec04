// A map named on the command line: opened once start-up is done, from an
// absolute or a relative path, with its folder made current so its tileset
// is found beside it; a map that cannot be read is reported and the default
// map, its name and the current folder stay.
#include "tests/editor/editor_fixture.h"

#include "common/log.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
namespace fs = std::filesystem;

// maps/art/level.map, 30 x 20 with a tile set, naming level.tix beside it
// (five 8 x 8 tiles).
void writeLevel(const std::string& tilesetName = "level.tix", bool withTileset = true)
{
    fs::create_directories("maps/art");
    auto map = std::make_unique<CMap>();
    map->resize(30, 20);
    map->setTile(2, 3, 0, 4);
    map->setTilesetName(tilesetName.c_str());
    ASSERT_TRUE(map->save("maps/art/level.map"));
    if (withTileset) {
        CTileset tileset;
        ASSERT_TRUE(tileset.resetTiles(4, 8, 8, 5));
        ASSERT_TRUE(tileset.save("maps/art/" + tilesetName));
    }
}

class StartupOpenTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        ASSERT_TRUE(start());
        startFolder = fs::current_path().string();
    }
    void expectOpenedLevel()
    {
        EXPECT_STREQ(editor->fileName, "level.map");
        EXPECT_EQ(editor->map.width(), 30);
        EXPECT_EQ(editor->map.tileAt(2, 3, 0), 4);
        EXPECT_EQ(editor->tileset.tileCount(), 5);
        EXPECT_EQ(editor->tileset.tileWidth(), 8);
        EXPECT_EQ(title(), "Tarnix 0.999 - [level.map]");
        EXPECT_EQ(fs::current_path(), fs::path(startFolder) / "maps/art");
        EXPECT_TRUE(automation::messageBoxes().empty());
    }
    std::string startFolder;
};

TEST_F(StartupOpenTest, OpensAnAbsolutePath)
{
    writeLevel();
    EXPECT_TRUE(editor->openMapFile((fs::current_path() / "maps/art/level.map").c_str()));
    expectOpenedLevel();
}

TEST_F(StartupOpenTest, OpensARelativePathAndFindsTheTilesetBesideTheMap)
{
    writeLevel();
    // A tileset of the same name in the start folder must not be the one read.
    CTileset decoy;
    ASSERT_TRUE(decoy.resetTiles(4, 16, 16, 9));
    ASSERT_TRUE(decoy.save("level.tix"));
    EXPECT_TRUE(editor->openMapFile("maps/./art/../art/level.map"));
    expectOpenedLevel();
}

TEST_F(StartupOpenTest, RunOpensTheMapAfterStartUp)
{
    writeLevel();
    const std::string path = (fs::current_path() / "maps/art/level.map").string();
    editor->shutdown();
    editor = std::make_unique<CEditor>();
    logResetForTest();
    winsys::postQuitMessage(0);
    EXPECT_EQ(editor->run(winsys::currentInstance(), winsys::SW_SHOW, path.c_str()), 1);
    EXPECT_STREQ(editor->fileName, "level.map");
    EXPECT_EQ(editor->map.width(), 30);
    EXPECT_EQ(editor->tileset.tileCount(), 5);
}

// Changes made before the map is opened (work recovered at start-up) are
// asked about: Cancel keeps them, Don't Save lets the map replace them.
TEST_F(StartupOpenTest, AsksBeforeUnsavedChangesGo)
{
    writeLevel();
    const std::string path = (fs::current_path() / "maps/art/level.map").string();
    editor->history.markModified();
    automation::queueMessageBoxAnswer(winsys::IDCANCEL);
    EXPECT_FALSE(editor->openMapFile(path.c_str()));
    ASSERT_EQ(automation::messageBoxes().size(), 1u);
    EXPECT_EQ(automation::messageBoxes()[0].text, "Save changes to untitled?");
    EXPECT_EQ(editor->map.width(), 100);
    EXPECT_TRUE(editor->history.modified());
    EXPECT_EQ(fs::current_path(), fs::path(startFolder));

    automation::queueMessageBoxAnswer(winsys::IDNO);
    EXPECT_TRUE(editor->openMapFile(path.c_str()));
    EXPECT_EQ(automation::messageBoxes().size(), 2u);
    EXPECT_EQ(editor->map.width(), 30);
    EXPECT_FALSE(editor->history.modified());
}

struct UnreadableCase {
    const char* name;
    const char* path;
    const char* boxMentions;   // part of the message box text
};

void PrintTo(const UnreadableCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnreadableMapTest : public StartupOpenTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableMapTest, IsReportedAndTheDefaultMapStays)
{
    writeLevel("level.tix", false);   // a map whose tileset is missing
    testing_support::writeText("junk.map", "this is no map at all");
    const UnreadableCase& c = GetParam();
    EXPECT_FALSE(editor->openMapFile(c.path));
    ASSERT_EQ(automation::messageBoxes().size(), 1u);
    const auto& box = automation::messageBoxes()[0];
    EXPECT_EQ(box.caption, "Load Map");
    EXPECT_NE(box.text.find(c.boxMentions), std::string::npos) << box.text;
    EXPECT_EQ(box.owner, editor->hwndMain);
    EXPECT_STREQ(editor->fileName, "");
    EXPECT_EQ(editor->map.width(), 100);
    EXPECT_EQ(editor->tileset.tileCount(), 100);
    EXPECT_EQ(title(), "Tarnix v0.99999");
    EXPECT_EQ(fs::current_path(), fs::path(startFolder));
    // The editor is still up and takes the next command.
    EXPECT_TRUE(winsys::isWindow(editor->hwndMain));
    EXPECT_FALSE(quitQueued());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableMapTest,
    ::testing::Values(UnreadableCase{"Missing", "no-such.map", "no-such.map"},
                      UnreadableCase{"MissingFolder", "nowhere/level.map", "nowhere/level.map"},
                      UnreadableCase{"Folder", "maps", "maps"},
                      UnreadableCase{"NotAMap", "junk.map", "junk.map"},
                      UnreadableCase{"TilesetMissing", "maps/art/level.map", "level.tix"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace editor_test
