/*
 * Runs CModalDialog against a small template registered in memory, with the window system
 * headless. A probe subclass records what reaches its virtual handlers. The tests drive it either
 * through runModal, where an automation callback clicks the buttons, or by calling dialogProc
 * directly on a window made without an object. Between them they fix how the object is attached to
 * the window and which return values come back.
 */
#include "editor/dialogs/modal_dialog.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/resources.h"
#include "platform/winsys/window_class.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace winsys;

const DialogControl kControls[] = {
    {ControlKind::DEFPUSHBUTTON, 1, "OK", 10, 10, 40, 14, WS_TABSTOP},
    {ControlKind::PUSHBUTTON, 7, "Other", 60, 10, 40, 14, WS_TABSTOP},
};
const DialogTemplate kTemplate = {"ModalProbe", 0, 0, 120, 40, "Probe", WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                  8, "MS Sans Serif", 0, kControls, 2};

// Keeps a log of the calls it receives, so a test can check both the routing and the order of
// attachment.
class ProbeDialog : public CModalDialog {
public:
    bool focusFlag = true;
    int initCalls = 0;
    bool slotHeldThis = false;
    std::vector<uint32_t> seen;

    bool onInitDialog(Hwnd window) override {
        ++initCalls;
        // Read inside the handler to show that the window's user data already points to the object
        // when initialisation runs, not only afterwards.
        slotHeldThis = getWindowUserData(window) == reinterpret_cast<int64_t>(this);
        return focusFlag;
    }
    int32_t msgHandler(Hwnd window, uint32_t message, WParam wParam, LParam) override {
        seen.push_back(message);
        if (message == WM_COMMAND && loWord(wParam) == 7) return 1;
        if (message == WM_COMMAND && loWord(wParam) == IDOK) {
            // The value given here is what runModal returns, so 42 shows that the result came from
            // this handler.
            endDialog(window, 42);
            return 1;
        }
        return 0;
    }
};

class ModalDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        automation::reset();
        automation::setHeadless(true);
        ASSERT_TRUE(registerDialog(kTemplate));
    }
    void TearDown() override { automation::setDialogCallback(nullptr); }
};

TEST_F(ModalDialogTest, RunsTemplateAndRoutesMessagesToTheObject) {
    ProbeDialog dialog;
    // The callback has to be set before runModal, which returns only once the dialog ends. Button
    // 7 is handled without closing it, then OK ends it, which makes the two WM_COMMAND messages
    // counted below.
    automation::setDialogCallback([](Hwnd window, const std::string& name) {
        EXPECT_EQ(name, "ModalProbe");
        automation::clickDlgItem(window, 7);
        automation::clickDlgItem(window, IDOK);
    });
    EXPECT_EQ(dialog.runModal(nullptr, "ModalProbe", nullptr), 42);
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_TRUE(dialog.slotHeldThis);
    for (uint32_t m : dialog.seen) EXPECT_NE(m, WM_INITDIALOG);
    int commands = 0;
    for (uint32_t m : dialog.seen) commands += m == WM_COMMAND;
    EXPECT_EQ(commands, 2);
}

TEST_F(ModalDialogTest, ProcedureGivesTheInitialisationFlagAndZeroWithoutObject) {
    ProbeDialog dialog;
    dialog.focusFlag = false;
    Hwnd window = createDialogParam(nullptr, "ModalProbe", nullptr, &CModalDialog::dialogProc, 0);
    ASSERT_NE(window, nullptr);
    // Created without an object: nothing reaches any handler.
    EXPECT_EQ(CModalDialog::dialogProc(window, WM_COMMAND, 7, 0), 0);
    // Empties the slot, so that the WM_INITDIALOG below must attach the object from its LParam.
    // The later WM_COMMAND calls pass 0 there and can find the object only through the window.
    setWindowUserData(window, 0);
    EXPECT_EQ(CModalDialog::dialogProc(window, WM_INITDIALOG, 0, reinterpret_cast<LParam>(&dialog)), 0);
    dialog.focusFlag = true;
    EXPECT_EQ(CModalDialog::dialogProc(window, WM_INITDIALOG, 0, reinterpret_cast<LParam>(&dialog)), 1);
    // The handler's own result comes back: 1 for the button it knows, 0 for identifier 9.
    EXPECT_EQ(CModalDialog::dialogProc(window, WM_COMMAND, 7, 0), 1);
    EXPECT_EQ(CModalDialog::dialogProc(window, WM_COMMAND, 9, 0), 0);
    destroyWindow(window);
}

TEST_F(ModalDialogTest, MissingTemplateGivesMinusOne) {
    ProbeDialog dialog;
    EXPECT_EQ(dialog.runModal(nullptr, "NoSuchTemplate", nullptr), -1);
    EXPECT_EQ(dialog.initCalls, 0);
}

}  // namespace
