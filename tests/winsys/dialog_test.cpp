/*
 * Tests modal and modeless dialogs built from registered templates. A callback set through
 * automation runs when a dialog is shown; for modal dialogs it is the place to inject input,
 * because dialogBoxParam does not return until the dialog ends. That input reaches testDialogProc
 * through the dialog's own loop, and the procedure notes the commands and decides the result. Its
 * notes are file-level variables that SetUp resets, so tests can read them after the dialog is
 * gone.
 */
#include "platform/winsys/controls.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/text.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"
#include "tests/winsys/recorder.h"

#include <algorithm>
#include <string>

using namespace winsys;
using namespace winsys_test;

namespace {

// The dialog procedure is a plain function and cannot capture a test's locals, so tests steer it
// and read its notes through these variables.
bool handleClose = false;
LParam initValue = 0;
std::vector<uint32_t> commandsSeen;

// Ends on the buttons' commands with their identifier as result; with
// handleClose it takes WM_CLOSE itself and ends with 99.
LResult testDialogProc(Hwnd dialog, uint32_t message, WParam wParam, LParam lParam)
{
    // Returning 1 says the message was handled; 0 leaves it to the dialog manager.
    switch (message) {
    case WM_INITDIALOG:
        initValue = lParam;
        return 1;
    case WM_CLOSE:
        // Left unhandled, the close ends as a cancel, and the dialog's result is IDCANCEL.
        if (!handleClose)
            return 0;
        endDialog(dialog, 99);
        return 1;
    case WM_COMMAND:
        // Noted before the check below, so commands that do not end the dialog are recorded too,
        // in order of arrival.
        commandsSeen.push_back(loWord(wParam));
        if (loWord(wParam) == IDOK || loWord(wParam) == IDCANCEL || loWord(wParam) == 10)
            endDialog(dialog, loWord(wParam));
        return 1;
    default:
        return 0;
    }
}

// Columns are kind, identifier, text, position, size in dialog units, and style. Button 10 is the
// default, so Enter in the edit gives command 10.
const DialogControl kWithDefault[] = {
    {ControlKind::EDIT, 401, "", 10, 16, 60, 12, WS_TABSTOP},
    {ControlKind::DEFPUSHBUTTON, 10, "Go", 10, 40, 50, 14, WS_TABSTOP},
    {ControlKind::PUSHBUTTON, IDCANCEL, "Cancel", 70, 40, 50, 14, WS_TABSTOP},
};
// No button here is the default one, and none is called IDOK or IDCANCEL, so those results have to
// come from the dialog manager itself.
const DialogControl kWithoutDefault[] = {
    {ControlKind::EDIT, 401, "", 10, 16, 60, 12, WS_TABSTOP},
    {ControlKind::PUSHBUTTON, 11, "Other", 10, 40, 50, 14, WS_TABSTOP},
};
// WS_GROUP starts a new group that runs up to the next control with that style: 101 to 103, then
// 201 and 202, then the rest from 301 on. The radio button tests depend on this order.
const DialogControl kFields[] = {
    {ControlKind::RADIOBUTTON, 101, "One", 10, 10, 40, 10, WS_GROUP},
    {ControlKind::RADIOBUTTON, 102, "Two", 10, 20, 40, 10, 0},
    {ControlKind::RADIOBUTTON, 103, "Three", 10, 30, 40, 10, 0},
    {ControlKind::RADIOBUTTON, 201, "Yes", 60, 10, 40, 10, WS_GROUP},
    {ControlKind::RADIOBUTTON, 202, "No", 60, 20, 40, 10, 0},
    {ControlKind::CHECKBOX, 301, "Flag", 10, 50, 60, 10, WS_GROUP},
    {ControlKind::EDIT, 401, "", 10, 16, 60, 12, 0},
    {ControlKind::NUMBEREDIT, 402, "", 10, 70, 60, 12, 0},
    {ControlKind::PUSHBUTTON, 1005, "&Tile animation...", 3, 3, 50, 14, WS_DISABLED},
    {ControlKind::RTEXT, 1008, "255", 340, 97, 15, 9, 0},
};

// The last number of each entry is the length of its control array and must change with it. The
// layout test picks FieldsDlg by its position, index 2.
const DialogTemplate kTemplates[] = {
    {"WithDefaultDlg", 0, 0, 200, 80, "With default", WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 8, "MS Sans Serif", 0,
     kWithDefault, 3},
    {"WithoutDefaultDlg", 0, 0, 200, 80, "Without default", WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 8,
     "MS Sans Serif", 0, kWithoutDefault, 2},
    {"FieldsDlg", 0, 0, 330, 222, "Fields", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VSCROLL, 8,
     "MS Sans Serif", 0, kFields, 10},
};

class DialogTest : public WinsysTest {
protected:
    void SetUp() override
    {
        WinsysTest::SetUp();
        // The layout test registers FieldsDlg again at other font sizes; registering the originals
        // here gives each test the 8-point one back.
        for (const DialogTemplate& t : kTemplates)
            ASSERT_TRUE(registerDialog(t));
        handleClose = false;
        initValue = 0;
        commandsSeen.clear();
    }
};

enum class Action { ENTER_IN_EDIT, ESCAPE, CLOSE_BOX };

// One run of a modal dialog: the template, what the user does, whether testDialogProc takes
// WM_CLOSE, and the value dialogBoxParam should return.
struct ModalCase {
    const char* name;
    Action action;
    bool handleClose;
    int64_t result;
};

TEST_F(DialogTest, ModalDialogManagerKeysAndCloseBox)
{
    Hwnd owner = makeTopLevel();
    showWindow(owner, SW_SHOW);
    const ModalCase cases[] = {
        {"WithDefaultDlg", Action::ENTER_IN_EDIT, false, 10},   // the default button's command
        {"WithoutDefaultDlg", Action::ENTER_IN_EDIT, false, IDOK},
        {"WithDefaultDlg", Action::ESCAPE, false, IDCANCEL},
        {"WithoutDefaultDlg", Action::CLOSE_BOX, false, IDCANCEL},   // unhandled WM_CLOSE is cancel
        {"WithoutDefaultDlg", Action::CLOSE_BOX, true, 99},
    };
    for (const ModalCase& c : cases) {
        handleClose = c.handleClose;
        bool ownerWasDisabled = false;
        // Runs inside dialogBoxParam, which is the time to sample the owner's state: it is enabled
        // again once the call returns. Both templates used here have an edit with identifier 401.
        automation::setDialogCallback([&](Hwnd dialog, const std::string& name) {
            EXPECT_EQ(name, c.name);
            ownerWasDisabled = !isWindowEnabled(owner);
            Hwnd edit = getDlgItem(dialog, 401);
            switch (c.action) {
            case Action::ENTER_IN_EDIT: automation::keyInput(edit, VK_RETURN, 0); break;
            case Action::ESCAPE: automation::keyInput(edit, VK_ESCAPE, 0); break;
            case Action::CLOSE_BOX: automation::clickCloseBox(dialog); break;
            }
        });
        // The 77 reaches testDialogProc as the lParam of WM_INITDIALOG. In the first case Enter
        // becomes command 10, which the procedure passes to endDialog and which comes back here as
        // the result.
        EXPECT_EQ(dialogBoxParam(currentInstance(), c.name, owner, testDialogProc, 77), c.result) << c.name;
        EXPECT_EQ(initValue, 77);
        EXPECT_TRUE(ownerWasDisabled);
        EXPECT_TRUE(isWindowEnabled(owner));
        automation::pumpMessages();
        EXPECT_EQ(getActiveWindow(), owner) << "the owner is active again";
    }
    // An unknown template gives -1, which differs from the results of the cases above.
    EXPECT_EQ(dialogBoxParam(currentInstance(), "NoSuchDlg", owner, testDialogProc, 0), -1);
}

// A dialog's own keys reach it from the control with the focus, in its
// modal loop; other keys go on to the control.
TEST_F(DialogTest, DialogAcceleratorsGiveTheirCommandsFromAnyControl)
{
    Hwnd owner = makeTopLevel();
    showWindow(owner, SW_SHOW);
    const AccelEntry keys[] = {{ACC_CONTROL, 'K', 55}};
    Haccel table = createAcceleratorTable(keys, 1);
    ASSERT_NE(table, nullptr);
    std::string typed;
    // Ctrl+K gives 55, which does not end the dialog, so the plain K still finds it open. Escape
    // comes last to end the loop; without it dialogBoxParam would not return.
    automation::setDialogCallback([&](Hwnd dialog, const std::string&) {
        EXPECT_TRUE(setDialogAccelerators(dialog, table));
        Hwnd edit = getDlgItem(dialog, 401);
        automation::keyInput(edit, 'K', MK_CONTROL);
        automation::keyInput(edit, 'K', 0);
        automation::keyInput(edit, VK_ESCAPE, 0);
    });
    EXPECT_EQ(dialogBoxParam(currentInstance(), "WithDefaultDlg", owner, testDialogProc, 0), IDCANCEL);
    // Once for Ctrl+K; the plain K went to the edit.
    EXPECT_EQ(std::count(commandsSeen.begin(), commandsSeen.end(), 55u), 1);
    ASSERT_FALSE(commandsSeen.empty());
    EXPECT_EQ(commandsSeen.back(), static_cast<uint32_t>(IDCANCEL));
    EXPECT_FALSE(setDialogAccelerators(owner, table));   // not a dialog
    destroyAcceleratorTable(table);
}

TEST_F(DialogTest, ModalLoopServesOtherWindowsAndDisablesOnlyTheOwner)
{
    Hwnd owner = makeTopLevel();
    Hwnd other = makeTopLevel();
    showWindow(owner, SW_SHOW);
    showWindow(other, SW_SHOW);
    automation::pumpMessages();
    clearReceived();
    bool otherEnabled = false;
    automation::setDialogCallback([&](Hwnd dialog, const std::string&) {
        otherEnabled = isWindowEnabled(other);
        // This is posted ahead of the command that ends the dialog, so the loop reaches it first.
        postMessage(other, WM_USER + 9, 0, 0);
        // testDialogProc ends on IDOK whatever its source, so this works although the template has
        // no such button.
        postMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dialogBoxParam(currentInstance(), "WithDefaultDlg", owner, testDialogProc, 0), IDOK);
    EXPECT_TRUE(otherEnabled);
    // No pumpMessages was called after the dialog, so the message can only have been dispatched by
    // the modal loop.
    EXPECT_EQ(receivedOf(WM_USER + 9).size(), 1u);   // handled inside the dialog's loop
}

TEST_F(DialogTest, QuitEndsAModalDialogAndIsPassedOn)
{
    automation::setDialogCallback([](Hwnd, const std::string&) { postQuitMessage(5); });
    // The quit ends the dialog with result 0 and not with its exit code 5. It has to stay in the
    // queue, or the program's main loop would never learn of it.
    EXPECT_EQ(dialogBoxParam(currentInstance(), "WithDefaultDlg", nullptr, testDialogProc, 0), 0);
    Msg msg;
    ASSERT_TRUE(peekMessage(msg, nullptr, false));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(DialogTest, RadioAndCheckHelpersFollowGroups)
{
    // The template is registered as FieldsDlg; finding it in capitals shows that names are matched
    // without regard to case.
    Hwnd dialog = createDialogParam(currentInstance(), "FIELDSDLG", nullptr, testDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    made.push_back(dialog);
    EXPECT_FALSE(isWindowVisible(dialog));   // the template does not ask to be shown
    // The second group is set first, so the later call on 101 to 103 would reveal it if checking
    // reached beyond its own range.
    ASSERT_TRUE(checkRadioButton(dialog, 201, 202, 201));
    ASSERT_TRUE(checkRadioButton(dialog, 101, 103, 102));
    EXPECT_EQ(isDlgButtonChecked(dialog, 101), BST_UNCHECKED);
    EXPECT_EQ(isDlgButtonChecked(dialog, 102), BST_CHECKED);
    EXPECT_EQ(isDlgButtonChecked(dialog, 201), BST_CHECKED);

    // A click checks the button and unchecks the rest of its group only.
    ASSERT_TRUE(automation::clickDlgItem(dialog, 103));
    EXPECT_EQ(isDlgButtonChecked(dialog, 102), BST_UNCHECKED);
    EXPECT_EQ(isDlgButtonChecked(dialog, 103), BST_CHECKED);
    EXPECT_EQ(isDlgButtonChecked(dialog, 201), BST_CHECKED);
    ASSERT_TRUE(automation::clickDlgItem(dialog, 103));
    EXPECT_EQ(isDlgButtonChecked(dialog, 103), BST_CHECKED);   // radio buttons do not uncheck themselves

    EXPECT_EQ(isDlgButtonChecked(dialog, 301), BST_UNCHECKED);
    checkDlgButton(dialog, 301, BST_CHECKED);
    EXPECT_EQ(isDlgButtonChecked(dialog, 301), BST_CHECKED);
    // Unlike a radio button, a check box turns over on each click: it was set just above and is
    // now cleared.
    ASSERT_TRUE(automation::clickDlgItem(dialog, 301));
    EXPECT_EQ(isDlgButtonChecked(dialog, 301), BST_UNCHECKED);

    EXPECT_FALSE(automation::clickDlgItem(dialog, 1005));   // disabled
    automation::pumpMessages();
    // Clicks send commands, even on a radio button that is already checked. Setting a button from
    // code sends none, nor does the click on the disabled 1005.
    EXPECT_EQ(commandsSeen, (std::vector<uint32_t>{103, 103, 301}));
}

// A text for the number field, with the value and the success flag expected when it is read;
// refused texts read as 0.
struct NumberCase {
    const char* text;
    uint32_t value;
    bool ok;
};

TEST_F(DialogTest, NumbersAndTextsOfFields)
{
    Hwnd dialog = createDialogParam(currentInstance(), "FieldsDlg", nullptr, testDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    made.push_back(dialog);
    // 4294967295 is the largest 32-bit value; one more is refused and does not wrap to 0 with
    // success. The long run of zeros is refused too, although it ends in 7.
    const NumberCase cases[] = {
        {"", 0, false},         {"-5", 0, false},          {"abc", 0, false},
        {"12abc", 0, false},    {"42", 42, true},          {"1000", 1000, true},
        {"4294967295", 4294967295u, true}, {"4294967296", 0, false}, {"00000000000000000000000000000000000000000000000000000000000000000007", 0, false},
    };
    for (const NumberCase& c : cases) {
        ASSERT_TRUE(setDlgItemText(dialog, 402, c.text));
        // Starting from the opposite of the expected flag makes the check fail if the call leaves
        // it untouched.
        bool ok = !c.ok;
        EXPECT_EQ(getDlgItemInt(dialog, 402, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    setDlgItemInt(dialog, 402, 65535);
    char text[32];
    getDlgItemText(dialog, 402, text, sizeof text);
    EXPECT_STREQ(text, "65535");

    setDlgItemText(dialog, 401, "Hello world");
    // A size of 6 leaves room for 5 characters and the terminator; the text is cut to fit and the
    // returned length leaves the terminator out.
    EXPECT_EQ(getDlgItemText(dialog, 401, text, 6), 5);
    EXPECT_STREQ(text, "Hello");

    // Typing into a number field takes digits only.
    setDlgItemText(dialog, 402, "");
    // The letter is dropped while typing, leaving 123. Text set from code is not filtered, which
    // is how the loop above could put abc into the same field.
    ASSERT_TRUE(automation::typeText(getDlgItem(dialog, 402), "12a3"));
    EXPECT_EQ(getDlgItemInt(dialog, 402), 123u);
    EXPECT_EQ(getDlgItemText(dialog, 1008, text, sizeof text), 3);
    EXPECT_STREQ(text, "255");
}

TEST_F(DialogTest, TemplatesAreLaidOutInDialogUnitsOfTheirFont)
{
    // The classic 8-point face is missing here; its substitute keeps the
    // classic base units, and a larger font makes everything larger with it.
    const auto rounded = [](int32_t du, int32_t base, int32_t per) { return (du * base + per / 2) / per; };
    for (int32_t points : {8, 16}) {
        DialogTemplate sized = kTemplates[2];
        // Changes a copy and registers it under the same name, so the dialog created next uses
        // this font size.
        sized.fontSize = points;
        ASSERT_TRUE(registerDialog(sized));
        Hwnd dialog = createDialogParam(currentInstance(), "FieldsDlg", nullptr, testDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        made.push_back(dialog);
        TextSize letters;
        ASSERT_TRUE(getTextExtent(dialog, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", letters));
        // The string has 52 letters, so dividing by 26 gives twice the average width, and adding 1
        // before halving rounds it. A width of 312 gives 12, then 13 / 2 = 6.
        const int32_t baseX = (letters.width / 26 + 1) / 2;
        const int32_t baseY = letters.height;
        if (points == 8) {
            EXPECT_EQ(baseX, 6);
            EXPECT_EQ(baseY, 13);
        } else {
            // The larger size is given lower bounds only; the layout below is checked against the
            // measured base units in both cases.
            EXPECT_GE(baseX, 11);
            EXPECT_GE(baseY, 24);
        }
        Rect client;
        getClientRect(dialog, client);
        // Horizontal units are quarters of baseX and vertical ones eighths of baseY, rounded to
        // nearest. At 8 points the width is (330 * 6 + 2) / 4 = 495 and the height (222 * 13 + 4)
        // / 8 = 361.
        EXPECT_EQ(client.width(), rounded(330, baseX, 4)) << points;
        EXPECT_EQ(client.height(), rounded(222, baseY, 8)) << points;
        Rect item;
        ASSERT_TRUE(getWindowRect(getDlgItem(dialog, 1008), item));
        // The item's rectangle is in screen coordinates, while the template places controls
        // relative to the dialog's client area.
        Point corner{item.left, item.top};
        screenToClient(dialog, corner);
        EXPECT_EQ(corner.x, rounded(340, baseX, 4)) << points;
        EXPECT_EQ(corner.y, rounded(97, baseY, 8)) << points;
        EXPECT_EQ(item.width(), rounded(15, baseX, 4)) << points;
        EXPECT_EQ(item.height(), rounded(9, baseY, 8)) << points;
        EXPECT_FALSE(isWindowEnabled(getDlgItem(dialog, 1005)));
        EXPECT_EQ(getControlId(getDlgItem(dialog, 1005)), 1005);
    }
}

TEST_F(DialogTest, ModelessDialogsEndByHidingAndRunThroughTheMainLoop)
{
    int shown = 0;
    automation::setDialogCallback([&](Hwnd, const std::string& name) {
        EXPECT_EQ(name, "WithDefaultDlg");
        ++shown;
    });
    Hwnd dialog = createDialogParam(currentInstance(), "WithDefaultDlg", nullptr, testDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    made.push_back(dialog);
    EXPECT_EQ(shown, 0);   // created hidden
    showWindow(dialog, SW_SHOW);
    // The dialog is already visible, so the second call does not run the callback again and the
    // count stays at 1.
    showWindow(dialog, SW_SHOW);
    EXPECT_EQ(shown, 1);
    // Command 10 makes testDialogProc call endDialog, which hides a modeless dialog but leaves the
    // window in existence, so it can be shown again.
    ASSERT_TRUE(automation::clickDlgItem(dialog, 10));
    automation::pumpMessages();
    EXPECT_EQ(commandsSeen, (std::vector<uint32_t>{10}));
    EXPECT_TRUE(isWindow(dialog));
    EXPECT_FALSE(isWindowVisible(dialog));
    showWindow(dialog, SW_SHOW);   // shown again, told again
    EXPECT_EQ(shown, 2);
}

}  // namespace
