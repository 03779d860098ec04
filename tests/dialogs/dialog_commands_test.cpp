// The main window's dialog commands and File/New on the running editor.
#include "editor/core/commands.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/dialogs/zone_dlg.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/scroll.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace automation = winsys::automation;
using winsys::Hwnd;

// Starts a real editor for each test and drives its dialogs through a callback. A test first sets
// an action with onDialog, then sends a command; the action runs while that command is being
// handled and has to close the dialog itself, since the checks after command() count on it being
// gone.
class DialogCommandsTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        editor_test::installDriver();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use `editor`
        // without checking it.
        ASSERT_TRUE(start());
    }
    void TearDown() override {
        // Cleared before the editor goes down: the callback holds this fixture and often
        // references to locals of a test that has already returned.
        automation::setDialogCallback(nullptr);
        EditorTest::TearDown();
    }
    // Runs `action` in the next dialog shown and records its name and owner.
    void onDialog(std::function<void(Hwnd)> action) {
        // The callback stays in place until another replaces it, so one call can serve several
        // commands. Name and owner are recorded before the action runs, because the action may
        // close the dialog.
        automation::setDialogCallback([this, action](Hwnd dialog, const std::string& name) {
            shown.push_back(name);
            owner = winsys::getParent(dialog);
            action(dialog);
        });
    }
    static std::string text(Hwnd dialog, int32_t id) {
        // Zeroed, so that the result is an empty string if the call writes nothing.
        char buffer[256] = {};
        winsys::getDlgItemText(dialog, id, buffer, sizeof buffer);
        return buffer;
    }
    std::vector<std::string> shown;
    Hwnd owner = nullptr;
};

TEST_F(DialogCommandsTest, EachCommandOpensItsDialogOverTheMainWindow) {
    const std::pair<uint32_t, const char*> cases[] = {
        {CMD_CHR_LIST, "CHRListDlg"},          {CMD_MOVE_SCRIPTS, "MoveScriptDlg"},
        {CMD_MAP_PROPERTIES, "MapDlg"},        {CMD_LAYER_PROPERTIES, "LayerDlg"},
        {CMD_OBSTRUCTION_THINGIE, "ObstructionThingieDlg"}, {CMD_OPTIONS, "CONFIGDLG"},
        {CMD_ZONE_PROPERTIES, "ZoneDlg"},      {CMD_NEW_MAP, "NEWMAPDLG"},
    };
    onDialog([](Hwnd dialog) { winsys::endDialog(dialog, winsys::IDCANCEL); });
    for (const auto& [command, name] : cases) {
        // Cleared for each command, so the comparison below also proves that exactly one dialog
        // was shown, and an owner from the round before cannot pass for this one.
        shown.clear();
        owner = nullptr;
        // Needs `this->` because the loop variable of the same name hides the member function.
        this->command(command);
        EXPECT_EQ(shown, std::vector<std::string>{name}) << command;
        EXPECT_EQ(owner, editor->hwndMain) << command;
    }
}

TEST_F(DialogCommandsTest, ZonePropertiesOpensOnTheCurrentZoneAndReleasesTheInstance) {
    editor->currentZone = 12;
    onDialog([](Hwnd dialog) {
        EXPECT_NE(CZoneDlg::instance(), nullptr);
        EXPECT_EQ(text(dialog, dlg::kRecordLabel), "Zone: 12");
        winsys::setDlgItemText(dialog, dlg::kZoneDescription, "bridge");
        automation::clickDlgItem(dialog, dlg::kOk);
    });
    command(CMD_ZONE_PROPERTIES);
    // The instance existed while the dialog was open; both it and its count must be gone once the
    // command returns.
    EXPECT_EQ(CZoneDlg::instance(), nullptr);
    EXPECT_EQ(CZoneDlg::refCount(), 0);
    // Read back from the map and not from the dialog, to show that OK stored the typed text in
    // zone 12.
    ZoneInfo info{};
    editor->map.getZoneInfo(info, 12);
    EXPECT_STREQ(info.description, "bridge");
}

TEST_F(DialogCommandsTest, OptionsSetTheSaveFlag) {
    onDialog([](Hwnd dialog) {
        automation::clickDlgItem(dialog, dlg::kConfigSaveV2);
        automation::clickDlgItem(dialog, dlg::kOk);
    });
    command(CMD_OPTIONS);
    EXPECT_TRUE(editor->saveV2Tiles);
}

TEST_F(DialogCommandsTest, NewMapStartsWithTheOpenSizesAndUsesTheTypedOnes) {
    // Nothing opened, named or changed yet: 64 x 64 cells of 16 x 16 pixels.
    std::vector<std::string> fields;
    // The order matters: the expected lists below give tile width, tile height, map width and map
    // height in this same sequence.
    const int32_t ids[] = {dlg::kNewTileWidth, dlg::kNewTileHeight, dlg::kNewMapWidth, dlg::kNewMapHeight};
    // Captures `fields` and `ids` by reference, which is fine since both outlive the commands sent
    // in this test.
    onDialog([&](Hwnd dialog) {
        fields.clear();
        for (int32_t id : ids) fields.push_back(text(dialog, id));
        automation::clickDlgItem(dialog, dlg::kOk);
    });
    command(CMD_NEW_MAP);
    EXPECT_EQ(fields, (std::vector<std::string>{"16", "16", "64", "64"}));
    EXPECT_EQ(editor->map.width(), 64);
    EXPECT_EQ(editor->map.height(), 64);
    EXPECT_EQ(editor->tileset.tileWidth(), 16);

    // Four different numbers, so a mix-up of width and height or of tile and map would show.
    onDialog([](Hwnd dialog) {
        winsys::setDlgItemText(dialog, dlg::kNewTileWidth, "8");
        winsys::setDlgItemText(dialog, dlg::kNewTileHeight, "12");
        winsys::setDlgItemText(dialog, dlg::kNewMapWidth, "30");
        winsys::setDlgItemText(dialog, dlg::kNewMapHeight, "20");
        automation::clickDlgItem(dialog, dlg::kOk);
    });
    command(CMD_NEW_MAP);
    EXPECT_EQ(editor->map.width(), 30);
    EXPECT_EQ(editor->map.height(), 20);
    EXPECT_EQ(editor->tileset.tileWidth(), 8);
    EXPECT_EQ(editor->tileset.tileHeight(), 12);

    // The next New starts with the sizes of the map now open.
    onDialog([&](Hwnd dialog) {
        fields.clear();
        for (int32_t id : ids) fields.push_back(text(dialog, id));
        automation::clickDlgItem(dialog, dlg::kCancel);
    });
    command(CMD_NEW_MAP);
    EXPECT_EQ(fields, (std::vector<std::string>{"8", "12", "30", "20"}));
    // Cancel leaves the map alone.
    EXPECT_EQ(editor->map.width(), 30);
}

// A notch of the wheel, over a row or over the dialog, moves three entries,
// and the rows stop at the ends the scroll bar's arrows stop at.
TEST_F(DialogCommandsTest, ListDialogsScrollThreeEntriesANotchAndStopAtTheEnds) {
    struct Case {
        uint32_t command;
        const char* firstLabel;   // formatted with the first row's entry
    };
    // Both list dialogs share the row and label identifiers and differ in the label's text: with
    // entry 3 first, one shows "CHR 3" and the other "3".
    for (const Case& c : {Case{CMD_CHR_LIST, "CHR %d"}, Case{CMD_MOVE_SCRIPTS, "%d"}}) {
        std::vector<std::pair<std::string, int32_t>> seen;
        onDialog([&](Hwnd dialog) {
            const auto notch = [&](Hwnd where, int32_t notches) {
                // The sign is turned round so that a positive count scrolls down: one notch sends
                // -WHEEL_DELTA and moves the first entry from 0 to 3.
                automation::mouseInput(where, automation::MouseAction::WHEEL, automation::MouseButton::NONE, 4, 4, 0,
                                       -notches * winsys::WHEEL_DELTA);
                // Lets the window system handle the wheel input before the label and the scroll
                // position are read.
                automation::pumpMessages();
                // Recorded as a pair, so the rows and the scroll bar have to agree after each
                // step.
                seen.emplace_back(text(dialog, dlg::kListLabelFirst), winsys::getScrollPos(dialog, winsys::SB_VERT));
            };
            notch(dialog, 1);                                          // 3
            notch(winsys::getDlgItem(dialog, dlg::kListEditFirst + 2), 1);   // 6, over a row
            notch(dialog, -1);                                         // 3
            // From 3, forty notches would lead to 3 + 120 = 123, but the list stops with entry 89
            // in its first row. The hundred notches back would go far below zero and stop at 0.
            notch(dialog, 40);                                         // the last first row
            notch(dialog, -100);                                       // the top
            winsys::endDialog(dialog, dlg::kCancel);
        });
        command(c.command);
        const auto row = [&](int32_t first) {
            char label[32];
            std::snprintf(label, sizeof label, c.firstLabel, first);
            return std::make_pair(std::string(label), first);
        };
        EXPECT_EQ(seen, (std::vector<std::pair<std::string, int32_t>>{row(3), row(6), row(3), row(89), row(0)}))
            << c.firstLabel;
    }
}

// OK with an empty or zero size says which field and keeps the dialog open
// with what was typed; the map stays until the sizes are right.
TEST_F(DialogCommandsTest, NewMapRefusesAnEmptyOrZeroSizeNamingTheField) {
    struct Case {
        int32_t id;
        const char* typed;
        const char* told;
    };
    // Each case spoils one field and leaves the other three at their valid opening values, so
    // exactly one message is expected.
    const Case cases[] = {
        {dlg::kNewTileWidth, "", "Enter a tile width of 1 or more."},
        {dlg::kNewTileHeight, "0", "Enter a tile height of 1 or more."},
        {dlg::kNewMapWidth, "", "Enter a map width of 1 or more."},
        {dlg::kNewMapHeight, "0", "Enter a map height of 1 or more."},
    };
    for (const Case& c : cases) {
        const int32_t widthBefore = editor->map.width();
        std::vector<std::string> told;
        bool stayedOpen = false;
        onDialog([&](Hwnd dialog) {
            winsys::setDlgItemText(dialog, c.id, c.typed);
            // The list of message boxes also holds those of earlier cases, so only entries from
            // this index on belong to this click.
            const size_t before = automation::messageBoxes().size();
            // Queued before the click, because the box comes up while OK is being handled and
            // needs its answer ready by then.
            automation::queueMessageBoxAnswer(winsys::IDOK);
            automation::clickDlgItem(dialog, dlg::kOk);
            automation::pumpMessages();
            for (size_t i = before; i < automation::messageBoxes().size(); ++i)
                told.push_back(automation::messageBoxes()[i].text);
            // The window is tested first, so the field is read only from a dialog that still
            // exists. The text must still be what was typed, not a corrected value.
            stayedOpen = winsys::isWindow(dialog) && text(dialog, c.id) == c.typed;
            // Closes the dialog that OK left open, so that the command can finish; the map must
            // then have its old width.
            automation::clickDlgItem(dialog, dlg::kCancel);
        });
        command(CMD_NEW_MAP);
        EXPECT_EQ(told, std::vector<std::string>{c.told}) << c.told;
        EXPECT_TRUE(stayedOpen) << c.told;
        EXPECT_EQ(editor->map.width(), widthBefore) << c.told;
    }
}

}  // namespace
