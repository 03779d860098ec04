// Hooks for tests: scripted answers for message boxes, file dialogs and pop-up
// menus, a callback for opened dialogs, synthetic user input through the Qt
// input path, and a pump that runs the queue until it is empty.
#include "platform/winsys/automation.h"

#include "platform/winsys/control_state.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <deque>
#include <optional>

namespace winsys {

// Declared by hand, so the name and parameters must match the definition exactly for the program
// to link.
bool clickToolbarCommand(Window* w, int32_t command);

namespace {

// Answers are used up from the front in the order they were queued, while the records grow until
// reset. Both sides of the hooks, the functions the window code calls and those a test calls, meet
// in this one object.
struct AutomationState {
    std::deque<int32_t> messageBoxAnswers;
    std::vector<automation::MessageBoxRecord> messageBoxes;
    std::deque<std::string> fileAnswers;   // empty string: cancel
    std::vector<automation::FileDialogRecord> fileDialogs;
    std::deque<uint32_t> popupAnswers;
    automation::DialogCallback dialogCallback;
    bool headless = false;
};

AutomationState& state()
{
    // Built on first use, so it is ready even when called while other static objects are being set
    // up.
    static AutomationState s;
    return s;
}

Qt::KeyboardModifiers modifiersFrom(uint32_t keyState)
{
    Qt::KeyboardModifiers m;
    if (keyState & MK_SHIFT)
        m |= Qt::ShiftModifier;
    if (keyState & MK_CONTROL)
        m |= Qt::ControlModifier;
    if (keyState & KS_ALT)
        m |= Qt::AltModifier;
    return m;
}

Qt::MouseButtons buttonsFrom(uint32_t keyState)
{
    Qt::MouseButtons b;
    if (keyState & MK_LBUTTON)
        b |= Qt::LeftButton;
    if (keyState & MK_RBUTTON)
        b |= Qt::RightButton;
    if (keyState & MK_MBUTTON)
        b |= Qt::MiddleButton;
    return b;
}

// Indexed by the digit itself: 0 gives ")", 1 gives "!" and 9 gives "(".
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// The Qt key and text a US keyboard gives for a virtual key, the way Qt
// reports them under X11 (Shift+1 is Key_Exclam with "!").
void qtKeyFor(uint16_t vk, uint32_t keyState, int& key, QString& text)
{
    const bool shift = (keyState & MK_SHIFT) != 0;
    const bool ctrl = (keyState & MK_CONTROL) != 0;
    key = 0;
    text.clear();
    if (vk >= '0' && vk <= '9') {
        const char c = shift ? kShiftedDigits[vk - '0'] : static_cast<char>(vk);
        // Qt numbers printable ASCII keys by their character code, so Shift+2 yields "@" as text
        // and its code 0x40 as the key.
        key = static_cast<unsigned char>(c);
        text = QString(QChar(c));
    } else if (vk >= 'A' && vk <= 'Z') {
        key = vk;
        // Control wins over Shift and turns the letter into a control character: Ctrl+C gives 'C'
        // - 'A' + 1 = 3. The key itself stays the capital letter in each case.
        if (ctrl)
            text = QString(QChar(vk - 'A' + 1));
        else
            text = QString(QChar(shift ? vk : vk - 'A' + 'a'));
    } else if (vk >= VK_F1 && vk < VK_F1 + 24) {
        // Both systems number the function keys in one run, so the offset carries over: VK_F1 + 4
        // becomes Key_F5. These keys have no text.
        key = Qt::Key_F1 + (vk - VK_F1);
    } else {
        switch (vk) {
        case VK_RETURN: key = Qt::Key_Return; text = "\r"; break;
        case VK_ESCAPE: key = Qt::Key_Escape; text = QString(QChar(0x1B)); break;
        case VK_TAB: key = Qt::Key_Tab; text = "\t"; break;
        case VK_BACK: key = Qt::Key_Backspace; text = QString(QChar(8)); break;
        case VK_SPACE: key = Qt::Key_Space; text = " "; break;
        case VK_LEFT: key = Qt::Key_Left; break;
        case VK_RIGHT: key = Qt::Key_Right; break;
        case VK_UP: key = Qt::Key_Up; break;
        case VK_DOWN: key = Qt::Key_Down; break;
        case VK_DELETE: key = Qt::Key_Delete; break;
        case VK_PRIOR: key = Qt::Key_PageUp; break;
        case VK_NEXT: key = Qt::Key_PageDown; break;
        case VK_HOME: key = Qt::Key_Home; break;
        case VK_END: key = Qt::Key_End; break;
        // An unknown key leaves key at 0, which keyInput reports as a failure.
        default: break;
        }
    }
}

QWidget* inputTarget(Window* w)
{
    // Input goes to the client area where there is one, otherwise to the window's own widget. That
    // can be null, so callers check the result.
    return w->client ? static_cast<QWidget*>(w->client) : w->widget.data();
}

Window* findChildById(Window* parent, int32_t id)
{
    // Looks at direct children alone, not at their children. With duplicate ids the first in the
    // list wins.
    for (Window* child : parent->children)
        if (child->id == id)
            return child;
    return nullptr;
}

}  // namespace

bool automationHeadless()
{
    return state().headless;
}

bool takeMessageBoxAnswer(int32_t& answer)
{
    auto& q = state().messageBoxAnswers;
    // False means that nothing was scripted, and answer is left untouched.
    if (q.empty())
        return false;
    answer = q.front();
    q.pop_front();
    return true;
}

void recordMessageBox(const char* text, const char* caption, uint32_t flags, Hwnd owner, int32_t answer)
{
    // Null strings are recorded as empty ones, so a test can compare the fields without a null
    // check.
    state().messageBoxes.push_back({text ? text : "", caption ? caption : "", flags, owner, answer});
}

bool takeFileDialogAnswer(std::string& path)
{
    auto& q = state().fileAnswers;
    if (q.empty())
        return false;
    // True with an empty path means a scripted cancel, which differs from false, where no answer
    // was queued.
    path = q.front();
    q.pop_front();
    return true;
}

void recordFileDialog(bool save, const char* title, const char* filterName, const char* filterPattern,
                      uint32_t flags, bool accepted, const char* suggestedName)
{
    state().fileDialogs.push_back({save, title ? title : "", filterName ? filterName : "",
                                   filterPattern ? filterPattern : "", flags, accepted,
                                   suggestedName ? suggestedName : ""});
}

void notifyDialogShown(Window* dialog)
{
    // Windows without dialog data are passed over, because the callback also gets the template
    // name, by which a test can tell dialogs apart.
    if (state().dialogCallback && dialog && dialog->dialog)
        state().dialogCallback(dialog, dialog->dialog->templateName);
}

bool takePopupAnswer(uint32_t& command)
{
    auto& q = state().popupAnswers;
    if (q.empty())
        return false;
    command = q.front();
    q.pop_front();
    return true;
}

namespace automation {

void queueMessageBoxAnswer(int32_t button)
{
    state().messageBoxAnswers.push_back(button);
}

const std::vector<MessageBoxRecord>& messageBoxes()
{
    // This is the live list, not a copy. Recording another box can move its elements, so a
    // reference to a single record should not be kept across one.
    return state().messageBoxes;
}

void queueFileDialogAnswer(const std::string& path)
{
    // An empty answer would read as a cancel; it names no file anyway.
    state().fileAnswers.push_back(path.empty() ? std::string(".") : path);
}

void queueFileDialogCancel()
{
    state().fileAnswers.push_back(std::string());
}

const std::vector<FileDialogRecord>& fileDialogs()
{
    return state().fileDialogs;
}

void setHeadless(bool headless)
{
    state().headless = headless;
}

void setDialogCallback(DialogCallback callback)
{
    // An empty callback switches the notification off, since notifyDialogShown tests it before
    // calling.
    state().dialogCallback = std::move(callback);
}

bool clickCloseBox(Hwnd window)
{
    Window* w = live(window);
    // A hidden or disabled frame is refused, as a user could not click its close box either.
    if (!w || !w->frame || !w->frame->isVisible() || !w->frame->isEnabled())
        return false;
    w->frame->close();
    // True says that the close was requested, not that the window went away: its close handler may
    // refuse.
    return true;
}

bool clickControl(Hwnd control)
{
    return performClick(live(control));
}

bool clickDlgItem(Hwnd dialog, int32_t id)
{
    Window* d = live(dialog);
    return d && performClick(findChildById(d, id));
}

bool clickToolbarButton(Hwnd toolbar, int32_t command)
{
    return clickToolbarCommand(live(toolbar), command);
}

bool chooseMenuCommand(Hwnd window, uint32_t command)
{
    Window* w = live(window);
    if (!w || !w->menuBar || !w->menuBar->isEnabled() || !w->frame->isEnabled())
        return false;
    // The search goes through nested objects too, so a command in a submenu is found without
    // opening any menu.
    for (QAction* action : w->menuBar->findChildren<QAction*>()) {
        // Entries that open a submenu and separators are skipped before the number counts. Without
        // that, one with no data would read as 0 and match command 0.
        if (action->menu() || action->isSeparator() || action->data().toUInt() != command)
            continue;
        // The first entry with this number decides. A disabled one ends the search and nothing is
        // triggered.
        if (!action->isEnabled())
            return false;
        action->trigger();
        return true;
    }
    return false;
}

bool menuBarItemRect(Hwnd window, int32_t index, Rect& screen)
{
    Window* w = live(window);
    if (!w || !w->menuBar || index < 0)
        return false;
    const QList<QAction*> actions = w->menuBar->actions();
    if (index >= actions.size())
        return false;
    const QRect local = w->menuBar->actionGeometry(actions[index]);
    const QPoint topLeft = w->menuBar->mapToGlobal(local.topLeft());
    // The right and bottom edges lie just past the item: a width of 40 at x = 100 gives 140.
    // QRect::right() would give 139, so the edges are computed from the size.
    screen = Rect{topLeft.x(), topLeft.y(), topLeft.x() + local.width(), topLeft.y() + local.height()};
    return true;
}

void queuePopupMenuAnswer(uint32_t command)
{
    state().popupAnswers.push_back(command);
}

bool scrollBarAction(Hwnd window, int32_t bar, uint16_t request, int32_t pos)
{
    Window* w = live(window);
    if (!w)
        return false;
    // Any value other than the two standard bars means that the window is itself a scroll bar. If
    // its widget is of another type, the cast gives null and the call fails below.
    QScrollBar* qbar = bar == SB_HORZ ? w->hbar.data()
                       : bar == SB_VERT ? w->vbar.data()
                                        : qobject_cast<QScrollBar*>(w->widget.data());
    if (!qbar || !qbar->isEnabled())
        return false;
    switch (request) {
    // Going through triggerAction rather than setting the value makes the bar emit its action
    // signal, as it does for a user's click.
    case SB_LINEUP: qbar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: qbar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: qbar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: qbar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_TOP: qbar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case SB_BOTTOM: qbar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // A whole drag: the thumb is pressed, moved and let go.
        qbar->setSliderDown(true);
        // Qt reports sliderMoved just while the slider is down, so the press must come first. The
        // position is limited to the bar's range.
        qbar->setSliderPosition(pos);
        qbar->setSliderDown(false);
        break;
    default: return false;
    }
    return true;
}

bool mouseInput(Hwnd window, MouseAction action, MouseButton button, int32_t x, int32_t y,
                uint32_t keyState, int32_t wheelDelta)
{
    Window* w = live(window);
    QWidget* target = w ? inputTarget(w) : nullptr;
    if (!target)
        return false;
    const QPointF local(x, y);
    const QPointF global = target->mapToGlobal(local.toPoint());
    // The held buttons come from keyState alone, and the button argument is not added to them. A
    // caller who wants a press to show its button as held must set that bit too.
    const Qt::MouseButtons held = buttonsFrom(keyState);
    const Qt::KeyboardModifiers modifiers = modifiersFrom(keyState);
    Qt::MouseButton which = Qt::NoButton;
    switch (button) {
    case MouseButton::LEFT: which = Qt::LeftButton; break;
    case MouseButton::RIGHT: which = Qt::RightButton; break;
    case MouseButton::MIDDLE: which = Qt::MiddleButton; break;
    default: break;
    }
    if (action == MouseAction::WHEEL) {
        // Qt passes a real wheel event that a widget leaves on to its parents,
        // but not a synthetic one; do as it does for the user's.
        for (QWidget* to = target; to; to = to->parentWidget()) {
            // Each widget on the way up needs the position in its own coordinates, so the event is
            // built anew from the global point. The delta is passed as an angle, where 120 is one
            // notch of a common wheel.
            QWheelEvent event(to->mapFromGlobal(global), global, QPoint(), QPoint(0, wheelDelta), held, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(to, &event);
            // The climb ends at the first widget that accepts the event, or at the window, so a
            // dialog's wheel events do not reach its parent window.
            if (event.isAccepted() || to->isWindow())
                break;
        }
        return true;
    }
    QEvent::Type type = action == MouseAction::PRESS     ? QEvent::MouseButtonPress
                        : action == MouseAction::RELEASE ? QEvent::MouseButtonRelease
                                                         : QEvent::MouseMove;
    // Qt expects no causing button on a move. Buttons held during a drag are still passed through
    // held.
    if (type == QEvent::MouseMove)
        which = Qt::NoButton;
    QMouseEvent event(type, local, global, which, held, modifiers);
    QApplication::sendEvent(target, &event);
    return true;
}

bool keyInput(Hwnd window, uint16_t virtualKey, uint32_t keyState)
{
    Window* w = live(window);
    QWidget* target = w ? inputTarget(w) : nullptr;
    if (!target)
        return false;
    int key = 0;
    QString text;
    qtKeyFor(virtualKey, keyState, key, text);
    if (key == 0)
        return false;
    const Qt::KeyboardModifiers modifiers = modifiersFrom(keyState);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    // Sent straight to the chosen widget, whichever one has the focus. True means that both events
    // were delivered, not that the widget used them.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
    return true;
}

bool typeText(Hwnd control, const char* text)
{
    Window* w = live(control);
    auto* edit = w ? qobject_cast<QLineEdit*>(w->widget.data()) : nullptr;
    if (!edit || !text || !edit->isEnabled())
        return false;
    for (const char* p = text; *p; ++p) {
        // Each byte becomes one character with the same code, as in Latin-1, so UTF-8 sequences
        // are not joined. The cast keeps bytes from 0x80 up from turning negative.
        const QString ch = QString(QChar(static_cast<unsigned char>(*p)));
        // The key code is 0 because the line edit inserts from the event's text. The characters
        // thus pass through its usual input handling, such as a length limit, instead of replacing
        // the content in one go.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(edit, &release);
    }
    return true;
}

int32_t pumpMessages(Haccel accelerators)
{
    constexpr int32_t kLimit = 1000000;   // a program that posts forever must not hang its test
    int32_t dispatched = 0;
    for (;;) {
        Msg msg;
        // Messages posted by a handler during the loop are picked up as well, so the pump ends
        // when the queue has run dry and not after the messages it started with.
        if (!peekMessage(msg, nullptr, true))
            break;
        if (msg.message == WM_QUIT) {
            // The peek has already removed it, so it goes back to the front, ahead of anything
            // still waiting. It is not counted in the result.
            core().queue.push_front(msg);   // left for the program's own loop
            break;
        }
        // A dialog holding the window may have the key for one of its commands.
        const bool taken = translateDialogAccelerator(msg) ||
                           (accelerators && translateAccelerator(msg.hwnd, accelerators, msg));
        // A key taken as a command is neither translated nor dispatched, so the window does not
        // also see it as typing. It still counts as handled.
        if (!taken) {
            translateMessage(msg);
            dispatchMessage(msg);
        }
        if (++dispatched >= kLimit)
            break;
    }
    return dispatched;
}

void reset()
{
    core().queue.clear();
    // The flags are cleared while the list still names the windows. Emptying the list first would
    // leave windows marked as pending without an entry in it.
    for (Window* w : core().paintOrder)
        w->paintPending = false;
    core().paintOrder.clear();
    // Replaces everything at once: unused answers, records and the callback go, and headless mode
    // is off again.
    state() = AutomationState{};
}

bool grabClient(Hwnd window, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height)
{
    Window* w = live(window);
    if (!w || !w->client)
        return false;
    const QImage shown = screenImage(w, w->client->rect());
    width = shown.width();
    height = shown.height();
    // One value per pixel, row after row from the top, so the pixel at x, y is at y * width + x.
    // The casts make the product in size_t rather than in 32 bits.
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        // Fetched per row because image rows may be padded. Reading them as uint32_t relies on
        // screenImage returning 32-bit pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(shown.constScanLine(y));
        // The mask drops the top byte, so 0xFF112233 is stored as 0x112233 and tests can compare
        // plain colours.
        for (int32_t x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = row[x] & 0xFFFFFF;
    }
    return true;
}

}  // namespace automation
}  // namespace winsys
