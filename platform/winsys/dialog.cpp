// Dialogs from templates: creation with their controls, the modal loop, the
// dialog manager's keys and default handling, and the control helpers.
#include "platform/winsys/dialog.h"

#include "platform/winsys/control_state.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/fonts.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>

#include <cstdio>
#include <cstring>

namespace winsys {
namespace {

constexpr const char* kDialogClass = "#Dialog";

// The dialog state is attached only after createWindow() returns, so messages sent during creation
// take the default path. Later the dialog's procedure comes first, and a result of 0 means "not
// handled". WM_INITDIALOG is the exception: its 0 is an answer about the focus and is returned as
// it is. The procedure may have destroyed the dialog, hence the second live() test.
LResult dialogWindowProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    Window* w = live(window);
    if (!w || !w->dialog)
        return defWindowProc(window, message, wParam, lParam);
    LResult handled = w->dialog->proc ? w->dialog->proc(window, message, wParam, lParam) : 0;
    if (message == WM_INITDIALOG || handled != 0 || !live(w))
        return handled;
    return defDialogProc(window, message, wParam, lParam);
}

void ensureDialogClass()
{
    if (findClass(kDialogClass))
        return;
    WindowClass c;
    c.name = kDialogClass;
    c.proc = dialogWindowProc;
    const QColor face = QApplication::palette().color(QPalette::Window);
    // Packed as 0xRRGGBB: red 239, green 240, blue 241 give 0xEFF0F1. The colour is read once,
    // when the first dialog is made, and a later palette change does not reach the class.
    c.background = (static_cast<uint32_t>(face.red()) << 16) | (static_cast<uint32_t>(face.green()) << 8) |
                   static_cast<uint32_t>(face.blue());
    registerClass(c);
}

struct ControlMapping {
    const char* className;
    uint32_t style;
};

ControlMapping mapControl(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PUSHBUTTON: return {BUTTON_CLASS, BS_PUSHBUTTON};
    case ControlKind::DEFPUSHBUTTON: return {BUTTON_CLASS, BS_DEFPUSHBUTTON};
    case ControlKind::CHECKBOX: return {BUTTON_CLASS, BS_AUTOCHECKBOX};
    case ControlKind::RADIOBUTTON: return {BUTTON_CLASS, BS_AUTORADIOBUTTON};
    case ControlKind::GROUPBOX: return {BUTTON_CLASS, BS_GROUPBOX};
    case ControlKind::EDIT: return {EDIT_CLASS, 0};
    case ControlKind::NUMBEREDIT: return {EDIT_CLASS, ES_NUMBER};
    case ControlKind::LTEXT: return {STATIC_CLASS, SS_LEFT};
    case ControlKind::RTEXT: return {STATIC_CLASS, SS_RIGHT};
    case ControlKind::CTEXT: return {STATIC_CLASS, SS_CENTER};
    case ControlKind::HSCROLLBAR: return {SCROLLBAR_CLASS, SBS_HORZ};
    case ControlKind::VSCROLLBAR: return {SCROLLBAR_CLASS, SBS_VERT};
    }
    // Reached only by a value that is none of the enumerators; it becomes a plain static text.
    return {STATIC_CLASS, 0};
}

// Decided by type and enabled state alone; WS_TABSTOP is not looked at.
bool takesFocus(Window* c)
{
    if (!c->control || !c->widget || !c->widget->isEnabled())
        return false;
    switch (c->control->type) {
    case ControlType::GROUPBOX:
    case ControlType::STATIC:
    case ControlType::SCROLLBAR:
        return false;
    default:
        return true;
    }
}

Window* firstFocusable(Window* dialog)
{
    for (Window* c : dialog->children)
        if (takesFocus(c))
            return c;
    return nullptr;
}

// A disabled default button is returned too, so callers have to check that themselves.
Window* defaultButton(Window* dialog)
{
    for (Window* c : dialog->children)
        if (isDefaultButton(c))
            return c;
    return nullptr;
}

bool isInside(Window* w, Window* dialog)
{
    for (; w; w = w->parent)
        if (w == dialog)
            return true;
    return false;
}

// Builds the dialog in a fixed order: window, dialog state, size, controls, WM_INITDIALOG, then
// showing. Returns null for an unknown template or a failed window, and also when the dialog was
// destroyed during WM_INITDIALOG or while being shown. The two output values are set only once
// WM_INITDIALOG has been survived.
Window* createFromTemplate(Hinstance instance, const char* templateName, Window* owner, DlgProc proc,
                           LParam initParam, bool modal, Window** focusOut, bool* setFocusOut)
{
    const DialogTemplate* t = findDialog(templateName);
    if (!t)
        return nullptr;
    ensureDialogClass();
    Hmenu menu = t->menuId ? loadMenu(instance, t->menuId) : nullptr;
    // Dialog units follow the font the dialog really gets, so a wider or
    // taller substitute makes the dialog and its controls grow with it.
    const QFont font = uiFont(t->fontName, t->fontSize);
    const BaseUnits units = baseUnitsOf(font);
    // Horizontal dialog units are quarters of the font's base width, vertical ones eighths of its
    // height. With base units 6 and 16, a control of 50 x 14 units becomes 75 x 28 pixels.
    const auto pxX = [&units](int32_t du) { return mulDiv(du, units.x, 4); };
    const auto pxY = [&units](int32_t du) { return mulDiv(du, units.y, 8); };
    const int32_t clientWidth = pxX(t->width);
    const int32_t clientHeight = pxY(t->height);
    // The template's position is relative to the owner's client area; without an owner it is taken
    // as a screen position.
    Point origin{pxX(t->x), pxY(t->y)};
    if (owner)
        clientToScreen(owner, origin);
    // Visibility is held back so the dialog does not appear before it has its size and controls.
    // It is made a pop-up even if the template says child.
    const uint32_t style = (t->style & ~(WS_VISIBLE | WS_CHILD | WS_DISABLED)) | WS_POPUP;
    Window* w = live(createWindow(kDialogClass, t->caption, style, origin.x, origin.y, clientWidth, clientHeight,
                                  owner, menu, instance, nullptr));
    if (!w)
        return nullptr;
    // From here on dialogWindowProc() forwards to `proc`, so the procedure must be ready for
    // messages that arrive before WM_INITDIALOG.
    w->dialog = std::make_unique<DialogState>();
    w->dialog->proc = proc;
    w->dialog->templateName = t->name;
    w->dialog->modal = modal;
    w->frame->setFont(font);
    // Tab moves between the controls; a click still gives the dialog's own
    // client area the keys.
    w->client->setFocusPolicy(Qt::ClickFocus);

    // The template gives the client size; the frame holds a menu bar and
    // scroll bar besides.
    Rect client, outer;
    // Adds to the outer size whatever the client area lacks. If 200 pixels of client height are
    // wanted and a menu bar leaves 180 of an outer 230, the window grows to 250.
    getClientRect(w, client);
    getWindowRect(w, outer);
    moveWindow(w, outer.left, outer.top, outer.width() + clientWidth - client.width(),
               outer.height() + clientHeight - client.height(), false);

    for (int32_t i = 0; i < t->controlCount; ++i) {
        const DialogControl& c = t->controls[i];
        const ControlMapping m = mapControl(c.kind);
        // Only these three bits are taken from the template; the type bits come from mapControl(),
        // and each control starts visible.
        const uint32_t controlStyle = WS_CHILD | WS_VISIBLE | m.style | (c.style & (WS_DISABLED | WS_GROUP | WS_TABSTOP));
        createControlWindow(w, m.className, c.text, controlStyle, pxX(c.x), pxY(c.y), pxX(c.width),
                            pxY(c.height), c.id, instance);
    }
    // Looked up after the controls exist, since the procedure receives it as wParam. It is null
    // when no control can take the focus.
    Window* focus = firstFocusable(w);
    const LResult init = sendMessage(w, WM_INITDIALOG, reinterpret_cast<WParam>(focus), initParam);
    if (!live(w))
        return nullptr;
    *focusOut = focus;
    *setFocusOut = init != 0;
    // A modal dialog is shown even without WS_VISIBLE in its template, otherwise its loop would
    // wait for a window nobody can see.
    if (t->style & WS_VISIBLE || modal) {
        w->dialog->holdNotification = true;   // told once the focus is set
        showWindow(w, SW_SHOW);
        // A result other than 0 asks for the default focus; 0 means the procedure has chosen one
        // itself and it must not be overridden. The procedure may also have destroyed the control,
        // hence live().
        if (init != 0 && live(focus))
            setFocus(focus);
        // Showing and focusing can run program code that destroys the dialog, so it is checked
        // before its state is touched, and again for the return value.
        if (live(w)) {
            w->dialog->holdNotification = false;
            notifyDialogShown(w);
        }
    }
    return live(w);
}

// Enter and Escape inside our dialogs are the dialog manager's: they become
// key messages of the focused control even where a Qt control would use them.
class DialogKeyFilter : public QObject {
protected:
    // Installed on the application, so it sees the events of all objects. Returning false lets an
    // event go on as usual; true swallows it.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter && key->key() != Qt::Key_Escape)
            return false;
        // An open menu takes its own Enter and Escape.
        if (QApplication::activePopupWidget())
            return false;
        auto* widget = qobject_cast<QWidget*>(object);
        // The object may be an inner part of a control. windowOf() finds the window it belongs to,
        // and the loop below climbs from there to the enclosing dialog. Keys outside any dialog
        // are left alone.
        Window* w = widget ? windowOf(widget) : nullptr;
        Window* dialog = w;
        while (dialog && !dialog->dialog)
            dialog = dialog->parent;
        if (!dialog)
            return false;
        // Only the press is turned into a message. The release is swallowed as well, so the Qt
        // control sees neither half of the key.
        if (event->type() == QEvent::KeyPress) {
            QtEventScope scope;
            queueInput(w, WM_KEYDOWN, enter ? VK_RETURN : VK_ESCAPE, 1,
                       keyStateFrom(key->modifiers()), enter ? '\r' : 0x1B);
        }
        return true;
    }
};

}  // namespace

void installDialogKeyFilter()
{
    static DialogKeyFilter* filter = nullptr;
    // Called again, this does nothing; a second filter is never installed. The application must
    // exist by then.
    if (!filter) {
        filter = new DialogKeyFilter;
        QApplication::instance()->installEventFilter(filter);
    }
}

OwnerDisabler::OwnerDisabler(Window* owner)
{
    // The owner may be a control or a child window, but it is the top-level window around it that
    // gets disabled.
    Window* top = owner;
    while (top && top->kind != WindowKind::TOPLEVEL)
        top = top->parent;
    top_ = top;
    if (top_) {
        // Remembered so that restore() leaves a window disabled if it was so before. When one
        // modal dialog opens over an owner already disabled by another, closing the inner one does
        // not enable the owner too early.
        wasEnabled_ = isWindowEnabled(top_);
        if (wasEnabled_)
            enableWindow(top_, false);
    }
}

void OwnerDisabler::restore()
{
    // The owner may have been destroyed while the dialog ran. Clearing `top_` afterwards makes a
    // second call harmless.
    if (top_ && live(top_) && wasEnabled_) {
        enableWindow(top_, true);
        setForegroundWindow(top_);
    }
    top_ = nullptr;
}

// Blocks until the dialog ends. The result is -1 if the template is unknown or the dialog could
// not be made, 0 if it was destroyed while running, and otherwise the value given to endDialog().
int64_t dialogBoxParam(Hinstance instance, const char* templateName, Hwnd owner, DlgProc proc,
                       LParam initParam)
{
    ensureApp();
    Window* ownerWindow = live(owner);
    // Checked before the owner is disabled, so an unknown template leaves the owner untouched.
    if (!findDialog(templateName))
        return -1;
    OwnerDisabler disabler(ownerWindow);
    Window* focus = nullptr;
    bool setFocusNow = false;
    Window* w = createFromTemplate(instance, templateName, ownerWindow, proc, initParam, true, &focus, &setFocusNow);
    if (!w)
        return -1;
    // live() has to come first: once the dialog is destroyed, `w->dialog` may no longer be read.
    runModalLoop([w]() { return !live(w) || w->dialog->ended; }, w);
    // Must be read before destroyWindow(), which ends the dialog state holding it.
    int64_t result = live(w) ? w->dialog->result : 0;
    if (live(w)) {
        // The owner comes back first, so it is the one that gets activated.
        disabler.restore();
        showWindow(w, SW_HIDE);
        destroyWindow(w);
    }
    return result;
}

// Returns as soon as the dialog is built. It is shown only if its template has WS_VISIBLE, and the
// owner stays enabled.
Hwnd createDialogParam(Hinstance instance, const char* templateName, Hwnd owner, DlgProc proc,
                       LParam initParam)
{
    ensureApp();
    Window* focus = nullptr;
    bool setFocusNow = false;
    return createFromTemplate(instance, templateName, live(owner), proc, initParam, false, &focus, &setFocusNow);
}

// A modal dialog is only marked here; dialogBoxParam() hides and destroys it after the loop ends,
// so a procedure can call this and go on using its window. A modeless dialog is hidden but not
// destroyed, and its handle stays valid.
bool endDialog(Hwnd dialog, int64_t result)
{
    Window* w = live(dialog);
    if (!w || !w->dialog)
        return false;
    w->dialog->result = result;
    if (w->dialog->modal)
        w->dialog->ended = true;
    else
        showWindow(w, SW_HIDE);
    return true;
}

// True means the message has been dealt with and must not be dispatched as well. Only Enter and
// Escape are handled, and only for the dialog or windows inside it.
bool isDialogMessage(Hwnd dialog, const Msg& msg)
{
    Window* d = live(dialog);
    Window* target = live(msg.hwnd);
    if (!d || !target || !isInside(target, d))
        return false;
    const bool isKey = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR;
    if (!isKey || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE && msg.wParam != '\r' && msg.wParam != 0x1B))
        return false;
    if (msg.message != WM_KEYDOWN)
        return true;   // the key's other halves belong to the same action
    if (msg.wParam == VK_RETURN) {
        // A focused push button wins over the default one, so Enter on Cancel cancels. From an
        // edit field the default button is pressed, and without one the command is IDOK with a
        // null lParam.
        Window* button = isPushButton(target) ? target : defaultButton(d);
        // Enter on a disabled button is used up without a command.
        if (button && !button->widget->isEnabled())
            return true;
        const int32_t id = button ? button->id : static_cast<int32_t>(IDOK);
        sendMessage(d, WM_COMMAND, makeLong(static_cast<uint16_t>(id), BN_CLICKED), reinterpret_cast<LParam>(button));
    } else {
        // Escape sends IDCANCEL even if the dialog has no such button; lParam is then null.
        Window* cancel = live(getDlgItem(d, IDCANCEL));
        sendMessage(d, WM_COMMAND, makeLong(IDCANCEL, BN_CLICKED), reinterpret_cast<LParam>(cancel));
    }
    return true;
}

// The table is only stored; translateDialogAccelerator() uses it later. Null switches the
// accelerators off.
bool setDialogAccelerators(Hwnd dialog, Haccel table)
{
    Window* w = live(dialog);
    if (!w || !w->dialog)
        return false;
    w->dialog->accelerators = table;
    return true;
}

bool translateDialogAccelerator(const Msg& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    // The message is addressed to the focused control, so the search climbs to the nearest dialog.
    // That dialog, not the control, is given to translateAccelerator().
    Window* dialog = live(msg.hwnd);
    while (dialog && !dialog->dialog)
        dialog = dialog->parent;
    if (!dialog || !dialog->dialog->accelerators)
        return false;
    return translateAccelerator(dialog, dialog->dialog->accelerators, msg);
}

LResult defDialogProc(Hwnd dialog, uint32_t message, WParam wParam, LParam lParam)
{
    Window* w = live(dialog);
    if (!w)
        return 0;
    switch (message) {
    case WM_CLOSE: {
        // Closing a dialog is cancelling it, unless its procedure says otherwise.
        Window* cancel = live(getDlgItem(w, IDCANCEL));
        sendMessage(w, WM_COMMAND, makeLong(IDCANCEL, BN_CLICKED), reinterpret_cast<LParam>(cancel));
        // The window is not destroyed here. A procedure that ignores IDCANCEL therefore keeps its
        // dialog open.
        return 0;
    }
    case WM_PAINT:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return defWindowProc(dialog, message, wParam, lParam);
    default:
        return 0;
    }
}

Hwnd getDlgItem(Hwnd dialog, int32_t id)
{
    Window* d = live(dialog);
    if (!d)
        return nullptr;
    // Looks at direct children only, in creation order; if several share an identifier, the first
    // one is found.
    for (Window* c : d->children)
        if (c->id == id)
            return c;
    return nullptr;
}

LResult sendDlgItemMessage(Hwnd dialog, int32_t id, uint32_t message, WParam wParam, LParam lParam)
{
    return sendMessage(getDlgItem(dialog, id), message, wParam, lParam);
}

bool setDlgItemText(Hwnd dialog, int32_t id, const char* text)
{
    return setWindowText(getDlgItem(dialog, id), text);
}

int32_t getDlgItemText(Hwnd dialog, int32_t id, char* buffer, int32_t capacity)
{
    return getWindowText(getDlgItem(dialog, id), buffer, capacity);
}

bool setDlgItemInt(Hwnd dialog, int32_t id, uint32_t value)
{
    // The largest value, 4294967295, takes 10 digits and the terminator, so 16 bytes are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return setDlgItemText(dialog, id, text);
}

// Accepts decimal digits with spaces around them and nothing else: " 42 " gives 42, while "",
// "-1", "4x" and "4 2" fail. On failure `out` is 0.
bool parseUnsigned(const char* text, uint32_t& out)
{
    out = 0;
    if (!text)
        return false;
    const char* p = text;
    while (*p == ' ')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        // 4294967295 passes and 4294967296 fails.
        if (value > UINT32_MAX)
            return false;
    }
    while (*p == ' ')
        ++p;
    if (*p != '\0')
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

// A result of 0 can mean the number 0, a missing control or an invalid text; only `ok` tells them
// apart, and it may be null. The longest text read is 63 characters.
uint32_t getDlgItemInt(Hwnd dialog, int32_t id, bool* ok)
{
    char text[64];
    const Hwnd item = getDlgItem(dialog, id);
    uint32_t value = 0;
    bool valid = false;
    // A text too long for 32 bits is no valid number either.
    if (item && getWindowTextLength(item) < static_cast<int32_t>(sizeof text)) {
        getWindowText(item, text, sizeof text);
        valid = parseUnsigned(text, value);
    }
    if (ok)
        *ok = valid;
    return valid ? value : 0;
}

// The result says whether the control exists, not whether it has a check to set.
bool checkDlgButton(Hwnd dialog, int32_t id, uint32_t check)
{
    const Hwnd item = getDlgItem(dialog, id);
    if (!item)
        return false;
    sendMessage(item, BM_SETCHECK, check, 0);
    return true;
}

uint32_t isDlgButtonChecked(Hwnd dialog, int32_t id)
{
    return static_cast<uint32_t>(sendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

// Works on the inclusive identifier range, not on WS_GROUP. With first 10, last 12 and check 11,
// button 11 is checked and 10 and 12 are cleared; a `check` outside the range clears them all.
// Check boxes in the range are set the same way.
bool checkRadioButton(Hwnd dialog, int32_t first, int32_t last, int32_t check)
{
    Window* d = live(dialog);
    if (!d)
        return false;
    for (Window* c : d->children)
        if (c->id >= first && c->id <= last && c->control &&
            (c->control->type == ControlType::RADIO || c->control->type == ControlType::CHECKBOX))
            sendMessage(c, BM_SETCHECK, c->id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return true;
}

}  // namespace winsys
