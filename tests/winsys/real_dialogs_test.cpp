// Message boxes and file dialogs shown for real (no scripted answer), answered
// through Qt the way a person would click them.
#include "platform/winsys/dialog.h"
#include "platform/winsys/file_dialog.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/message_box.h"
#include "tests/support/scratch_dir.h"
#include "tests/winsys/recorder.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <filesystem>

using namespace winsys;
using namespace winsys_test;

namespace {

// Gives the first visible top-level widget of type T, or null. Hidden ones are passed over, so a
// dialog that exists but is not open yet is not answered.
template <class T>
T* shownTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

// Calls `answer` with the Qt dialog of type T as soon as it is shown, and
// again while the dialog stays open (a file dialog may still be reading the
// folder it was sent to); after two seconds the test fails instead of hanging.
template <class T, class Answer>
void answerWhenShown(Answer answer, int triesLeft = 200)
{
    // The call under test blocks until its dialog closes, so the answer has to be scheduled before
    // it and runs from the dialog's own event loop. By then this function has returned, which is
    // why the lambda copies its values. What `answer` itself refers to must live until the dialog
    // is closed. The 200 tries are 10 ms apart.
    QTimer::singleShot(10, [answer, triesLeft]() {
        if (T* dialog = shownTopLevel<T>()) {
            answer(dialog);
            if (!dialog->isVisible() || triesLeft <= 0)
                return;
        }
        if (triesLeft > 0) {
            answerWhenShown<T>(answer, triesLeft - 1);
            return;
        }
        ADD_FAILURE() << "the dialog was never shown";
        // Rejecting the open dialogs lets the blocked call return, so that the test can finish
        // with its failure.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
    });
}

class RealDialogsTest : public WinsysTest {
protected:
    void SetUp() override
    {
        WinsysTest::SetUp();
        // Comes after the base set-up, so that the tests start with real dialogs whatever that
        // set-up chose.
        automation::setHeadless(false);
    }
};

TEST_F(RealDialogsTest, MessageBoxKeepsTheQueueRunningAndDisablesOnlyItsOwner)
{
    Hwnd owner = makeTopLevel();
    Hwnd other = makeTopLevel();
    showWindow(owner, SW_SHOW);
    showWindow(other, SW_SHOW);
    automation::pumpMessages();
    clearReceived();
    // Nothing pumps between this post and the box, so the message can only arrive through the loop
    // that the box runs.
    postMessage(other, WM_USER + 5, 0, 0);
    bool ownerDisabled = false, otherEnabled = false, answered = false;
    QString shownText;
    // The owner is disabled only while the box is open, so its state is noted here and checked
    // after the call. Capturing by reference works because messageBox does not return before the
    // click.
    answerWhenShown<QMessageBox>([&](QMessageBox* box) {
        shownText = box->text();
        ownerDisabled = !isWindowEnabled(owner);
        otherEnabled = isWindowEnabled(other);
        // MB_DEFBUTTON2 picks the second button of Yes and No.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
        answered = true;
    });
    EXPECT_EQ(messageBox(owner, "Careful!\r\nAnything outside will be GONE.", "Careful!",
                         MB_YESNO | MB_DEFBUTTON2),
              static_cast<int32_t>(IDNO));
    EXPECT_TRUE(answered);
    // Qt text breaks lines with a plain newline, so the carriage return must be gone.
    EXPECT_EQ(shownText, QString("Careful!\nAnything outside will be GONE."));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(otherEnabled);
    EXPECT_TRUE(isWindowEnabled(owner));
    EXPECT_EQ(receivedOf(WM_USER + 5).size(), 1u);   // dispatched while the box was open
    // A box shown for real is logged as well, with the answer that was clicked.
    ASSERT_EQ(automation::messageBoxes().size(), 1u);
    EXPECT_EQ(automation::messageBoxes()[0].answer, static_cast<int32_t>(IDNO));
}

TEST_F(RealDialogsTest, MessageBoxIsWideEnoughForItsCaption)
{
    // A short text under its caption: the title bar has to hold the caption
    // in a bold face beside the frame's icon and its three buttons.
    for (const char* caption : {"Fatal Error", "Do you wish to save the changes to this map?"}) {
        int width = 0, needed = 0;
        answerWhenShown<QMessageBox>([&](QMessageBox* box) {
            QFont title = box->font();
            title.setBold(true);
            // The parts beside the caption are taken as about square, so the icon and three
            // buttons add four title bar heights to the text's width.
            needed = QFontMetrics(title).horizontalAdvance(box->windowTitle()) +
                     4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
            width = box->width();
            box->button(QMessageBox::Ok)->click();
        });
        messageBox(nullptr, "Error loading tix", caption, MB_OK | MB_ICONSTOP);
        EXPECT_GE(width, needed) << caption;
        // Shows that the callback ran; if it had not, both widths would be 0 and the comparison
        // above would pass.
        EXPECT_GT(needed, 0);
    }
}

TEST_F(RealDialogsTest, FileDialogChoiceEntersItsFolder)
{
    testing_support::ScratchDir scratch;
    std::filesystem::create_directories("Maps");
    testing_support::writeText("Maps/town.map", "x");
    char name[256] = "";
    FileDialogParams p;
    p.filterName = "V2.x Map files";
    p.filterPattern = "*.map";
    p.title = "Load Map";
    p.flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    p.fileName = name;
    p.fileNameCapacity = sizeof name;
    QString title;
    // The callback may run several times while the dialog reads the folder, so it does only what
    // can be repeated. QFileDialog's accept is protected, hence the call by name through the
    // meta-object.
    answerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        dialog->selectFile(QString::fromStdString(scratch.path() + "/Maps/town.map"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(getOpenFileName(p));
    EXPECT_EQ(title, QString("Load Map"));
    // The buffer gets the bare name without its folder. That name still opens the file, because
    // the current directory has moved to Maps with the choice.
    EXPECT_STREQ(name, "town.map");
    EXPECT_EQ(std::filesystem::current_path().string(), scratch.path() + "/Maps");

    // A cancelled dialog gives false and leaves the current directory where the first choice put
    // it.
    answerWhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(getOpenFileName(p));
    EXPECT_EQ(std::filesystem::current_path().string(), scratch.path() + "/Maps");
}

LResult ignoringDialogProc(Hwnd, uint32_t, WParam, LParam)
{
    return 0;
}

// The only control is disabled, so nothing in the dialog can hold the keyboard focus. Both dialog
// templates below use this table.
const DialogControl kSelectorControls[] = {
    {ControlKind::PUSHBUTTON, 1005, "&Tile animation...", 3, 3, 50, 14, WS_DISABLED},
};

TEST_F(RealDialogsTest, KeysReachADialogWhoseControlsCannotTakeTheFocus)
{
    // The 0 after the font name is the place of the menu identifier, so this dialog has no menu;
    // the template with a menu has 108 there.
    const DialogTemplate selector = {"KeySelDlg", 0, 0, 200, 100, "TIX...",
                                     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VSCROLL | WS_VISIBLE, 8,
                                     "MS Sans Serif", 0, kSelectorControls, 1};
    ASSERT_TRUE(registerDialog(selector));
    Hwnd dialog = createDialogParam(currentInstance(), "KeySelDlg", nullptr, ignoringDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    made.push_back(dialog);
    // With no focus widget the key goes to the active window, so the dialog has to be made active
    // first.
    setForegroundWindow(dialog);
    automation::pumpMessages();
    // Where Qt delivers a key: the focus widget, else the active window.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    // The event is built for Qt itself and not passed through automation::keyInput, so that the
    // way from the receiving widget to the dialog's handle is tested too.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
    QApplication::sendEvent(target, &press);
    Msg msg;
    // Read without pumping first, since a pump would dispatch the key and leave nothing to look
    // at.
    ASSERT_TRUE(peekMessage(msg, nullptr, true));
    EXPECT_EQ(msg.hwnd, dialog);
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, static_cast<WParam>('1'));
}

// A dialog procedure is a plain function and cannot capture, so the commands are gathered at
// namespace scope. The list outlives a test and has to be cleared before use.
std::vector<uint32_t> dialogCommands;

LResult commandRecordingProc(Hwnd, uint32_t message, WParam wParam, LParam)
{
    if (message == WM_COMMAND)
        dialogCommands.push_back(loWord(wParam));
    return 0;
}

const MenuEntry kDialogMenu[] = {
    {MenuEntry::POPUP, "&Pixmend"},
        {MenuEntry::ITEM, "E&xit", 40014},
    {MenuEntry::END},
};

TEST_F(RealDialogsTest, EscapeInAnOpenMenuOfADialogOnlyClosesTheMenu)
{
    ASSERT_TRUE(registerMenu(108, kDialogMenu, static_cast<int32_t>(std::size(kDialogMenu))));
    const DialogTemplate withMenu = {"MenuDlg", 0, 0, 200, 100, "With menu", WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                     8, "MS Sans Serif", 108, kSelectorControls, 1};
    ASSERT_TRUE(registerDialog(withMenu));
    dialogCommands.clear();
    Hwnd dialog = createDialogParam(currentInstance(), "MenuDlg", nullptr, commandRecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    made.push_back(dialog);
    QMenuBar* bar = nullptr;
    // The dialog's Qt widget is found by its caption, which must stay the same as in the template
    // above.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String("With menu"))
            bar = w->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* menu = bar->actions().value(0)->menu();
    ASSERT_NE(menu, nullptr);
    // popup() returns at once, where exec() would block the test until the menu closed.
    menu->popup(QPoint(10, 10));
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(menu, &escape);
    // A command queued by the key would be delivered here, so the empty list below means that none
    // was sent. In a dialog Escape normally gives a cancel command, which must not happen while a
    // menu is open.
    automation::pumpMessages();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(dialogCommands.empty());
}

}  // namespace
