// The question before unsaved work is dropped: the close box, File/Exit,
// Alt+F4, File/Open and File/New, each without changes, and with changes answered
// Save, Don't Save, Cancel and Save with a save that fails. Also the title
// that shows the change mark, and what File/New leaves behind.
#include "editor/core/commands.h"
#include "editor/dialogs/dialog_ids.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
using automation::MouseAction;
using automation::MouseButton;
using testing_support::readBytes;

// Compared with the whole text of a box, so it fits only while world.map, the map SetUp opens, is
// the current document.
constexpr const char* kQuestion = "Save changes to world.map?";

// A 20 x 10 map of one layer, all tile 0, naming tiles.tix beside it.
void writeMap(const std::string& path, const char* tilesetName, int32_t width)
{
    auto map = std::make_unique<CMap>();
    // The width tells the maps apart in later checks: 20 for world.map, 33 for other.map.
    map->resize(width, 10);
    map->setTilesetName(tilesetName);
    ASSERT_TRUE(map->save(path.c_str()));
}

void writeTileset(const std::string& path, int32_t tileSize)
{
    auto tileset = std::make_unique<CTileset>();
    ASSERT_TRUE(tileset->resetTiles(4, tileSize, tileSize, 8));
    ASSERT_TRUE(tileset->save(path));
}

// Counts exact matches among all boxes recorded so far, so the report of a failed save is not
// taken for a second question.
size_t boxesWith(const std::string& text)
{
    size_t n = 0;
    for (const auto& box : automation::messageBoxes())
        n += box.text == text;
    return n;
}

// Opens world.map through the File/Open command itself, so a test begins with a named, unchanged
// document. The files are written before the editor starts, and the answer is queued before the
// command because the dialog takes it while the command runs.
class QuestionFixture : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        std::filesystem::create_directories("maps");
        writeMap("maps/world.map", "tiles.tix", 20);
        writeTileset("maps/tiles.tix", 8);
        writeMap("maps/other.map", "tiles.tix", 33);
        ASSERT_TRUE(start());
        automation::queueFileDialogAnswer("maps/world.map");
        command(CMD_OPEN_MAP);
        ASSERT_STREQ(editor->fileName, "world.map");
        saved_ = readBytes(scratch.file("maps/world.map"));
    }

    // A paint stroke as the user makes it: the wheel picks the next tile, a
    // click in the view puts it into the first cell of layer 1.
    void paint()
    {
        // Three pixels in from the view's corner is inside the first cell, as the tiles are 8
        // pixels wide.
        const winsys::Rect& v = editor->viewRect;
        automation::mouseInput(editor->hwndMain, MouseAction::WHEEL, MouseButton::NONE, v.left + 3, v.top + 3, 0,
                               winsys::WHEEL_DELTA);
        automation::mouseInput(editor->hwndMain, MouseAction::PRESS, MouseButton::LEFT, v.left + 3, v.top + 3,
                               winsys::MK_LBUTTON);
        automation::mouseInput(editor->hwndMain, MouseAction::RELEASE, MouseButton::LEFT, v.left + 3, v.top + 3, 0);
        pump();
        // With tile 0 the stroke would put down what is there already, and the checks for a change
        // would prove nothing.
        ASSERT_NE(editor->leftTile, 0);
        ASSERT_EQ(editor->map.tileAt(0, 0, 0), editor->leftTile);
        ASSERT_TRUE(editor->history.mapModified());
    }

    // The bytes of world.map as SetUp opened it; a file still equal to them has not received the
    // stroke.
    std::vector<uint8_t> saved_;
};

enum class Action { kCloseBox, kExit, kAltF4, kOpen, kNew };
// kNotAsked stands for a run without changes, where no question is to appear. kSaveFails answers
// Save as kSave does, but with the file's place blocked.
enum class Answer { kNotAsked, kSave, kDontSave, kCancel, kSaveFails };

struct QuestionCase {
    const char* name;
    Action action;
    Answer answer;
};

class QuestionTest : public QuestionFixture, public ::testing::WithParamInterface<QuestionCase> {};

// One run makes a stroke if the case needs changes, queues the answers, triggers the action and
// then checks the question, the file on disk, whether the action went on, and the change mark.
// Answers are queued first because the boxes and dialogs take them while the action is handled.
TEST_P(QuestionTest, AsksOnlyWithChangesAndDoesWhatTheAnswerSays)
{
    const QuestionCase& c = GetParam();
    const bool changed = c.answer != Answer::kNotAsked;
    if (changed)
        paint();
    // Done after the stroke, when the editor already holds the map in memory, so only the save
    // meets the folder.
    if (c.answer == Answer::kSaveFails) {
        // A folder where the map file was: the save cannot put the file there.
        std::filesystem::remove(scratch.file("maps/world.map"));
        std::filesystem::create_directory(scratch.file("maps/world.map"));
    }
    switch (c.answer) {
    case Answer::kSave:
    case Answer::kSaveFails: automation::queueMessageBoxAnswer(winsys::IDYES); break;
    case Answer::kDontSave: automation::queueMessageBoxAnswer(winsys::IDNO); break;
    case Answer::kCancel: automation::queueMessageBoxAnswer(winsys::IDCANCEL); break;
    case Answer::kNotAsked: break;
    }
    int newDialogs = 0;
    // New opens a dialog that needs input; the name check lets other dialogs pass. A width of 44
    // belongs to neither map on disk, so it can only come from here.
    automation::setDialogCallback([&](winsys::Hwnd dialog, const std::string& name) {
        if (name != dlg::kNewMapTemplate)
            return;
        ++newDialogs;
        winsys::setDlgItemText(dialog, dlg::kNewMapWidth, "44");
        automation::clickDlgItem(dialog, dlg::kOk);
    });
    // SetUp's own File/Open is already in the list, so the later check counts from here.
    const size_t dialogsBefore = automation::fileDialogs().size();
    // Queued for every action, though it is meant for Open alone. The name has no folder: it is to
    // be found in maps, next to world.map.
    automation::queueFileDialogAnswer("other.map");

    switch (c.action) {
    case Action::kCloseBox: ASSERT_TRUE(automation::clickCloseBox(editor->hwndMain)); break;
    case Action::kExit: ASSERT_TRUE(automation::chooseMenuCommand(editor->hwndMain, CMD_EXIT)); break;
    // Where no window manager takes the key, the program's own table has it.
    case Action::kAltF4: ASSERT_TRUE(automation::keyInput(editor->hwndMain, winsys::VK_F4, winsys::KS_ALT)); break;
    case Action::kOpen: ASSERT_TRUE(automation::chooseMenuCommand(editor->hwndMain, CMD_OPEN_MAP)); break;
    case Action::kNew: ASSERT_TRUE(automation::chooseMenuCommand(editor->hwndMain, CMD_NEW_MAP)); break;
    }
    pump();
    automation::setDialogCallback(nullptr);

    ASSERT_EQ(boxesWith(kQuestion), changed ? 1u : 0u) << c.name;
    if (changed) {
        for (const auto& box : automation::messageBoxes())
            if (box.text == kQuestion) {
                EXPECT_EQ(box.flags & winsys::MB_TYPEMASK, winsys::MB_YESNOCANCEL);
                EXPECT_EQ(box.owner, editor->hwndMain);
            }
    }
    if (c.answer == Answer::kSave) {
        auto written = std::make_unique<CMap>();
        // The file is loaded again, so the stroke is proved on disk and not just in the editor.
        // Tile 1 is what one wheel step from tile 0 picks.
        ASSERT_TRUE(written->load(scratch.file("maps/world.map").c_str()));
        EXPECT_EQ(written->tileAt(0, 0, 0), 1) << c.name;
    } else if (c.answer != Answer::kSaveFails) {
        // Not asked, Don't Save and Cancel leave the file byte for byte as it was. A failing save
        // is kept out, since a folder now has that path.
        EXPECT_EQ(readBytes(scratch.file("maps/world.map")), saved_) << c.name;
    }
    if (c.answer == Answer::kSaveFails) {
        const auto& told = automation::messageBoxes().back();
        EXPECT_NE(told.text.find("world.map"), std::string::npos) << told.text;
        EXPECT_NE(told.text.find("is a directory"), std::string::npos) << told.text;
    }

    // A failed save stops the action just as Cancel does, so the unsaved work is not lost.
    const bool goesOn = c.answer == Answer::kNotAsked || c.answer == Answer::kSave || c.answer == Answer::kDontSave;
    switch (c.action) {
    case Action::kCloseBox:
    case Action::kExit:
    case Action::kAltF4:
        EXPECT_EQ(quitQueued(), goesOn) << c.name;
        break;
    case Action::kOpen:
        // When the action is stopped, the file dialog is not even shown: the difference is 0 and
        // other.map is not opened.
        EXPECT_EQ(automation::fileDialogs().size() - dialogsBefore, goesOn ? 1u : 0u) << c.name;
        EXPECT_STREQ(editor->fileName, goesOn ? "other.map" : "world.map") << c.name;
        EXPECT_EQ(editor->map.width(), goesOn ? 33 : 20) << c.name;
        break;
    case Action::kNew:
        EXPECT_EQ(newDialogs, goesOn ? 1 : 0) << c.name;
        EXPECT_STREQ(editor->fileName, goesOn ? "" : "world.map") << c.name;
        EXPECT_EQ(editor->map.width(), goesOn ? 44 : 20) << c.name;
        break;
    }
    const bool ends = c.action == Action::kCloseBox || c.action == Action::kExit || c.action == Action::kAltF4;
    if (goesOn) {
        // Saved, or replaced by another document; a program that ends
        // without saving keeps its changes to the last.
        EXPECT_EQ(editor->history.modified(), ends && c.answer == Answer::kDontSave) << c.name;
    } else {
        // Everything as it was: the stroke, the name, the change mark.
        EXPECT_EQ(editor->map.tileAt(0, 0, 0), 1) << c.name;
        EXPECT_TRUE(editor->history.modified()) << c.name;
        EXPECT_EQ(title(), "Tarnix 0.999 - [*world.map]") << c.name;
        EXPECT_TRUE(winsys::isWindow(editor->hwndMain));
    }
}

// Each action meets each answer, except that Alt+F4 has no failing save. The names must differ in
// their letters and digits, since these become the test names.
QuestionCase cases[] = {
    {"close box, no changes", Action::kCloseBox, Answer::kNotAsked},
    {"close box, Save", Action::kCloseBox, Answer::kSave},
    {"close box, Don't Save", Action::kCloseBox, Answer::kDontSave},
    {"close box, Cancel", Action::kCloseBox, Answer::kCancel},
    {"close box, Save fails", Action::kCloseBox, Answer::kSaveFails},
    {"Exit, no changes", Action::kExit, Answer::kNotAsked},
    {"Exit, Save", Action::kExit, Answer::kSave},
    {"Exit, Don't Save", Action::kExit, Answer::kDontSave},
    {"Exit, Cancel", Action::kExit, Answer::kCancel},
    {"Exit, Save fails", Action::kExit, Answer::kSaveFails},
    {"Alt+F4, no changes", Action::kAltF4, Answer::kNotAsked},
    {"Alt+F4, Save", Action::kAltF4, Answer::kSave},
    {"Alt+F4, Don't Save", Action::kAltF4, Answer::kDontSave},
    {"Alt+F4, Cancel", Action::kAltF4, Answer::kCancel},
    {"Open, no changes", Action::kOpen, Answer::kNotAsked},
    {"Open, Save", Action::kOpen, Answer::kSave},
    {"Open, Don't Save", Action::kOpen, Answer::kDontSave},
    {"Open, Cancel", Action::kOpen, Answer::kCancel},
    {"Open, Save fails", Action::kOpen, Answer::kSaveFails},
    {"New, no changes", Action::kNew, Answer::kNotAsked},
    {"New, Save", Action::kNew, Answer::kSave},
    {"New, Don't Save", Action::kNew, Answer::kDontSave},
    {"New, Cancel", Action::kNew, Answer::kCancel},
    {"New, Save fails", Action::kNew, Answer::kSaveFails},
};

INSTANTIATE_TEST_SUITE_P(Actions, QuestionTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<QuestionCase>& info) {
                             // GoogleTest takes only letters, digits and underscores here: "Open,
                             // Don't Save" becomes OpenDontSave. The cast keeps negative char
                             // values away from isalnum, where they are undefined.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

TEST_F(QuestionFixture, TitleMarksChangesAndNewIsUntitledUntilSaved)
{
    EXPECT_EQ(title(), "Tarnix 0.999 - [world.map]");
    paint();
    EXPECT_EQ(title(), "Tarnix 0.999 - [*world.map]");
    key(winsys::VK_F10);
    EXPECT_EQ(title(), "Tarnix 0.999 - [world.map]");
    EXPECT_FALSE(editor->history.modified());

    editor->applyNewMap({16, 16, 30, 30});
    pump();
    EXPECT_EQ(title(), "Tarnix 0.999 - [untitled]");
    paint();
    EXPECT_EQ(title(), "Tarnix 0.999 - [*untitled]");
    // Without a name Save asks for one, and the old file stays as it was.
    const auto before = readBytes(scratch.file("maps/world.map"));
    automation::queueFileDialogCancel();
    key('S', winsys::MK_CONTROL);
    ASSERT_FALSE(automation::fileDialogs().empty());
    EXPECT_TRUE(automation::fileDialogs().back().save);
    EXPECT_EQ(readBytes(scratch.file("maps/world.map")), before);
    EXPECT_EQ(title(), "Tarnix 0.999 - [*untitled]");
    automation::queueFileDialogAnswer("fresh");
    key('S', winsys::MK_CONTROL);
    EXPECT_EQ(title(), "Tarnix 0.999 - [fresh.map]");
}

// Uses EditorTest itself, because QuestionFixture would have opened world.map and so named the
// document.
TEST_F(EditorTest, StartTitleStaysUntilADocumentIsNamedOrChanged)
{
    installDriver();
    ASSERT_TRUE(start());
    EXPECT_EQ(title(), "Tarnix v0.99999");
    editor->history.markModified();
    EXPECT_EQ(title(), "Tarnix 0.999 - [*untitled]");
    editor->history.markSaved(true, true);
    EXPECT_EQ(title(), "Tarnix v0.99999");
}

// New starts from the map the program starts with: nothing of the previous
// map's records remains, and its file is not the new map's.
TEST_F(QuestionFixture, NewKeepsNothingOfThePreviousMap)
{
    // Refers to the editor's own map, so after applyNewMap the same name reads the new one.
    CMap& map = editor->map;
    ASSERT_GE(map.addEntity(3, 4), 0);
    ZoneInfo zone{};
    std::snprintf(zone.description, sizeof zone.description, "Water");
    map.setZoneInfo(zone, 3);
    map.setZone(1, 1, 3);
    map.setChrName("hero.chr", 2);
    map.setMoveScript("L1R1", 4);
    map.setMusicName("song.mod");
    ASSERT_TRUE(map.setLayerCount(4));
    editor->history.markSaved(true, true);

    editor->applyNewMap({16, 16, 12, 9});
    pump();
    EXPECT_EQ(map.entityCount(), 0);
    ZoneInfo after{};
    map.getZoneInfo(after, 3);
    EXPECT_STREQ(after.description, "");
    // Cell (1, 1) lies inside 12 x 9 as well, so a zone left over would be seen here.
    EXPECT_EQ(map.zoneAt(1, 1), 0);
    EXPECT_STREQ(map.chrName(2), "");
    EXPECT_STREQ(map.moveScript(4), "");
    EXPECT_STREQ(map.musicName(), "");
    EXPECT_STREQ(map.tilesetName(), "untitled.tix");
    EXPECT_EQ(map.layerCount(), 1);
    EXPECT_EQ(map.width(), 12);
    EXPECT_EQ(map.height(), 9);
    EXPECT_STREQ(editor->fileName, "");
    EXPECT_FALSE(editor->history.modified());
}

TEST_F(QuestionFixture, NewThatDoesNotFitInMemoryIsToldAndChangesNothing)
{
    const size_t before = automation::messageBoxes().size();
    // A single tile of 1048576 x 1048576 has 2^40 pixels, while a map of 30 x 30 cells is small,
    // so it is the tiles that cannot be held.
    EXPECT_FALSE(editor->applyNewMap({1 << 20, 1 << 20, 30, 30}));
    pump();
    ASSERT_EQ(automation::messageBoxes().size(), before + 1);
    EXPECT_NE(automation::messageBoxes().back().text.find("not enough memory"), std::string::npos);
    // The old sizes, 20 cells and 8-pixel tiles, show that neither the map nor the tileset was
    // replaced before the failure.
    EXPECT_EQ(editor->map.width(), 20);
    EXPECT_EQ(editor->tileset.tileWidth(), 8);
    EXPECT_STREQ(editor->fileName, "world.map");
    EXPECT_FALSE(editor->history.modified());
}

// Six layers of 65535 x 65535 cells need 56 GiB.
TEST_F(QuestionFixture, ResizeThatDoesNotFitInMemoryIsTold)
{
    // Physical memory only, swap left out. Both factors are widened first, so the product is made
    // in 64 bits.
    const uint64_t memory = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    // 56 GiB is about 14 bytes for each of the 65535 x 65535 = 4294836225 positions, all six
    // layers together.
    if (memory >= (uint64_t{56} << 30))
        GTEST_SKIP() << "this machine could hold the map";
    // The layers are added while the map is 20 x 10 and cheap, so the resize has to find room for
    // all six.
    ASSERT_TRUE(editor->map.setLayerCount(6));
    const size_t before = automation::messageBoxes().size();
    automation::setDialogCallback([](winsys::Hwnd dialog, const std::string& name) {
        if (name != dlg::kMapTemplate)
            return;
        winsys::setDlgItemText(dialog, dlg::kMapWidth, "65535");
        winsys::setDlgItemText(dialog, dlg::kMapHeight, "65535");
        automation::clickDlgItem(dialog, dlg::kMapResize);
        // The failed resize leaves the dialog open, so Cancel has to end it before the command can
        // return.
        automation::clickDlgItem(dialog, dlg::kCancel);
    });
    command(CMD_MAP_PROPERTIES);
    automation::setDialogCallback(nullptr);
    ASSERT_EQ(automation::messageBoxes().size(), before + 1);
    EXPECT_NE(automation::messageBoxes().back().text.find("not enough memory to resize the map to 65535 x 65535"),
              std::string::npos)
        << automation::messageBoxes().back().text;
    EXPECT_EQ(editor->map.width(), 20);
    EXPECT_EQ(editor->map.height(), 10);
}

}  // namespace
}  // namespace editor_test
