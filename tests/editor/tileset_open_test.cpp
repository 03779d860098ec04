// File/Open of a map whose tileset is elsewhere or cannot be loaded: a
// shared tileset one folder up and an absolute name load; a missing, refused
// or unreadable one is reported by name and reason, and the open map,
// tileset, name and folder stay. Saving such a map keeps the tileset's
// writes inside the map's folder.
#include "editor/core/commands.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/keys.h"

#include <filesystem>
#include <memory>
#include <string>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
using testing_support::readBytes;

void writeMap(const std::string& path, const std::string& tilesetName, int32_t width)
{
    auto map = std::make_unique<CMap>();
    map->resize(width, 10);
    map->setTilesetName(tilesetName.c_str());
    ASSERT_TRUE(map->save(path.c_str()));
}

void writeTileset(const std::string& path, int32_t tileSize)
{
    auto tileset = std::make_unique<CTileset>();
    ASSERT_TRUE(tileset->resetTiles(4, tileSize, tileSize, 6));
    ASSERT_TRUE(tileset->save(path));
}

std::string cwd()
{
    return std::filesystem::current_path().string();
}

// The map and tileset of the last good open: maps/world.map (20 wide) on
// maps/tiles.tix (8 x 8 tiles), with maps current. maps/shared.tix holds
// 12 x 12 tiles; the maps under test are in maps/level.
class TilesetOpenTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        std::filesystem::create_directories("maps/level/art");
        writeMap("maps/world.map", "tiles.tix", 20);
        writeTileset("maps/tiles.tix", 8);
        writeTileset("maps/shared.tix", 12);
        ASSERT_TRUE(start());
        automation::queueFileDialogAnswer("maps/world.map");
        command(CMD_OPEN_MAP);
        ASSERT_STREQ(editor->fileName, "world.map");
        boxes_ = automation::messageBoxes().size();
    }

    // Opens maps/level/next.map, 33 wide, naming the tileset.
    void openNext(const std::string& tilesetName)
    {
        writeMap(scratch.file("maps/level/next.map"), tilesetName, 33);
        automation::queueFileDialogAnswer(scratch.file("maps/level/next.map"));
        command(CMD_OPEN_MAP);
    }

    size_t boxes_ = 0;
};

struct OpenCase {
    const char* name;
    std::string tileset;    // as the map records it; "ABS" for maps/shared.tix by its absolute name
    const char* reason;     // null: it loads
};

class TilesetOpenCaseTest : public TilesetOpenTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(TilesetOpenCaseTest, LoadsOrKeepsWhatWasOpen)
{
    const OpenCase& c = GetParam();
    std::string name = c.tileset == "ABS" ? scratch.file("maps/shared.tix") : c.tileset;
    testing_support::writeBytes(scratch.file("maps/level/broken.tix"), {7, 0, 'n', 'o', 'p', 'e'});
    std::filesystem::create_directories(scratch.file("maps/level/folder.tix"));
    openNext(name);
    const auto& boxes = automation::messageBoxes();
    EXPECT_FALSE(quitQueued()) << c.name;
    if (!c.reason) {
        EXPECT_EQ(boxes.size(), boxes_) << c.name << ": " << (boxes.empty() ? "" : boxes.back().text);
        EXPECT_STREQ(editor->fileName, "next.map");
        EXPECT_EQ(editor->map.width(), 33);
        EXPECT_EQ(editor->tileset.tileWidth(), 12);
        EXPECT_EQ(editor->tileImages.tileCount(), 6);
        EXPECT_EQ(cwd(), scratch.file("maps/level"));
        EXPECT_EQ(title(), "Tarnix 0.999 - [next.map]");
        EXPECT_FALSE(editor->history.modified());
        return;
    }
    ASSERT_EQ(boxes.size(), boxes_ + 1) << c.name;
    EXPECT_EQ(boxes.back().caption, "Load Map");
    EXPECT_NE(boxes.back().caption, "Fatal Error");
    EXPECT_NE(boxes.back().text.find("tileset " + name), std::string::npos) << boxes.back().text;
    EXPECT_NE(boxes.back().text.find(c.reason), std::string::npos) << boxes.back().text;
    // Everything of the open map stays, its folder too, so Save still
    // writes where it did.
    EXPECT_STREQ(editor->fileName, "world.map");
    EXPECT_EQ(editor->map.width(), 20);
    EXPECT_STREQ(editor->map.tilesetName(), "tiles.tix");
    EXPECT_EQ(editor->tileset.tileWidth(), 8);
    EXPECT_EQ(editor->tileset.tileCount(), 6);
    EXPECT_EQ(cwd(), scratch.file("maps"));
    EXPECT_EQ(title(), "Tarnix 0.999 - [world.map]");
    key(winsys::VK_F10);
    EXPECT_EQ(automation::messageBoxes().size(), boxes_ + 1);
    auto saved = std::make_unique<CMap>();
    ASSERT_TRUE(saved->load(scratch.file("maps/world.map").c_str()));
    EXPECT_EQ(saved->width(), 20);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TilesetOpenCaseTest,
    ::testing::Values(OpenCase{"shared one folder up", "..\\shared.tix", nullptr},
                      OpenCase{"up through a subfolder", "art/../../shared.tix", nullptr},
                      OpenCase{"absolute", "ABS", nullptr},
                      OpenCase{"missing", "missing.tix", "no such file or directory"},
                      OpenCase{"missing one folder up", "../missing.tix", "no such file or directory"},
                      OpenCase{"refused", "broken.tix", "unknown tileset version 7"},
                      OpenCase{"a folder", "folder.tix", "is a directory"}),
    [](const ::testing::TestParamInfo<OpenCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            if (*p != ' ')
                name += *p;
        return name;
    });

TEST_F(TilesetOpenTest, UnreadableMapIsReportedWithTheReason)
{
    // The steps after the dialog, which would not offer a file that is gone.
    EXPECT_FALSE(editor->loadMapNamed("level/gone.map"));
    ASSERT_EQ(automation::messageBoxes().size(), boxes_ + 1);
    EXPECT_NE(automation::messageBoxes().back().text.find("map level/gone.map"), std::string::npos);
    EXPECT_NE(automation::messageBoxes().back().text.find("no such file or directory"), std::string::npos);
    EXPECT_STREQ(editor->fileName, "world.map");
    EXPECT_EQ(cwd(), scratch.file("maps"));
}

// A tileset outside the map's folder is read but never written: Save of the
// map alone goes through, a changed tileset is refused with a message.
TEST_F(TilesetOpenTest, SavingKeepsTheTilesetInsideTheMapsFolder)
{
    for (const std::string& name : {std::string("..\\shared.tix"), scratch.file("maps/shared.tix")}) {
        SCOPED_TRACE(name);
        openNext(name);
        ASSERT_STREQ(editor->fileName, "next.map");
        const auto shared = readBytes(scratch.file("maps/shared.tix"));
        boxes_ = automation::messageBoxes().size();

        // Only the map changed: it is written, the shared tileset needs nothing.
        editor->map.setTile(1, 1, 0, 3);
        ASSERT_TRUE(editor->history.mapModified());
        ASSERT_FALSE(editor->history.tilesetModified());
        key(winsys::VK_F10);
        EXPECT_EQ(automation::messageBoxes().size(), boxes_);
        EXPECT_FALSE(editor->history.modified());
        auto written = std::make_unique<CMap>();
        ASSERT_TRUE(written->load(scratch.file("maps/level/next.map").c_str()));
        EXPECT_EQ(written->tileAt(1, 1, 0), 3);

        // A changed tileset would be written outside: refused, and still a
        // change to save.
        editor->tileset.insertTile(0);
        ASSERT_TRUE(editor->history.tilesetModified());
        key(winsys::VK_F10);
        ASSERT_EQ(automation::messageBoxes().size(), boxes_ + 1);
        EXPECT_NE(automation::messageBoxes().back().text.find("outside the map's folder"), std::string::npos);
        EXPECT_NE(automation::messageBoxes().back().text.find(name), std::string::npos);
        EXPECT_EQ(readBytes(scratch.file("maps/shared.tix")), shared);
        EXPECT_FALSE(editor->history.mapModified());
        EXPECT_TRUE(editor->history.tilesetModified());
        EXPECT_EQ(title(), "Tarnix 0.999 - [*next.map]");
        editor->history.clear();
        boxes_ = automation::messageBoxes().size();
    }
}

}  // namespace
}  // namespace editor_test
