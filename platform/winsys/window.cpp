// Window classes, creation and destruction, showing, focus, titles, user data,
// enabling and the default window procedure.
#include "platform/winsys/internal.h"
#include "platform/winsys/menu.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QMenuBar>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <cstring>

namespace winsys {
namespace {

constexpr int32_t kDefaultWidth = 640;
constexpr int32_t kDefaultHeight = 480;

// Stores the window's address on the widget. destroyTree clears it again, so a widget that waits
// for its deferred deletion no longer leads to a dead window.
void tagWidget(QWidget* widget, Window* w)
{
    widget->setProperty("winsysWindow", QVariant::fromValue(static_cast<void*>(w)));
}

// core().windows owns the object, while liveWindows only lists its address. destroyTree removes
// just the address, so the object can still be read while the destruction runs.
Window* newWindow()
{
    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    core().windows.push_back(std::move(owned));
    core().liveWindows.insert(w);
    return w;
}

Qt::WindowFlags frameFlags(uint32_t style, bool owned)
{
    Qt::WindowFlags flags = owned ? Qt::Dialog : Qt::Window;
    // CustomizeWindowHint turns off Qt's default title bar buttons, so only those the style asks
    // for appear.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

void raiseAndActivate(QWidget* top)
{
    // The offscreen platform has no stacking order and says so on every raise.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        top->raise();
    top->activateWindow();
}

// The window manager's frame around a top-level window: its own when it has
// been shown, else that of a shown window of the program (the same manager
// draws them all alike), else none.
QMargins frameMargins(const Window* w)
{
    // Differences of the outer and inner edges: with the outer left at 100 and the inner at 104
    // the margin is 4. QRect's right and bottom are inclusive in both rectangles, so that offset
    // cancels out.
    const auto marginsOf = [](const QWidget* frame) {
        const QRect outer = frame->frameGeometry();
        const QRect inner = frame->geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    if (w->frame && w->frame->isVisible())
        return marginsOf(w->frame);
    if (w->owner && w->owner->frame && w->owner->frame->isVisible())
        return marginsOf(w->owner->frame);
    // Full-screen windows have no frame and would give margins of zero.
    for (const Window* other : core().liveWindows)
        if (other->frame && other->frame->isVisible() && !other->frame->isFullScreen())
            return marginsOf(other->frame);
    return QMargins();
}

// Destroys in a fixed order: owned windows first, then WM_DESTROY while the window is still live
// and has its children, then the children, and last its own resources. The alive check makes a
// second visit harmless, for example when a handler has already destroyed a window that is still
// in one of the lists copied below.
void destroyTree(Window* w)
{
    if (!w->alive)
        return;
    // Owned top-level windows and children go with their owner or parent.
    std::vector<Window*> owned;
    // Collected first, because each destroyTree erases from liveWindows and would invalidate this
    // iteration.
    for (Window* other : core().liveWindows)
        if (other->owner == w)
            owned.push_back(other);
    for (Window* o : owned)
        destroyTree(o);

    sendMessage(w, WM_DESTROY, 0, 0);
    // A copy, as each child erases itself from w->children while it is destroyed.
    std::vector<Window*> children = w->children;
    for (Window* child : children)
        destroyTree(child);

    // Handlers have run by now. From here live() rejects the window, and its waiting messages and
    // timers are removed so that nothing more is delivered to it.
    w->alive = false;
    core().liveWindows.erase(w);
    dropMessagesFor(w);
    killTimersOf(w);
    if (w->parent)
        std::erase(w->parent->children, w);
    // The window owns its menu, including one passed to createWindow; the handle is void
    // afterwards.
    if (w->menu) {
        destroyMenuObject(w->menu);
        w->menu = nullptr;
    }
    w->control.reset();
    // Frees the pixels now, since the Window object itself stays in core().windows.
    w->surface = QImage();
    if (QWidget* widget = w->widget) {
        widget->setProperty("winsysWindow", QVariant());
        widget->hide();
        // A Qt handler of ours may be running for this very widget.
        if (core().qtEventDepth > 0)
            widget->deleteLater();
        else
            delete widget;
    }
}

// A window placed by the program is shown wholly inside the work area, frame
// and title bar included, as far as it fits; where it is too large its top
// left corner is kept on the screen. Before it is shown the frame is guessed
// from the program's other windows; right after, where the platform frames
// windows at once, it is put right with the real frame. Windows left to the
// window manager are its to place.
void keepInsideWorkArea(Window* w, bool shown)
{
    FrameWidget* frame = w->frame;
    // Qt sets WA_Moved when move() is called. createWindow does so only if both coordinates are
    // given.
    if (!frame || !frame->testAttribute(Qt::WA_Moved))
        return;
    const QMargins margins = frameMargins(w);
    if (shown && margins.isNull())
        return;   // framed later by a window manager, around the guess
    const QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    // Not shown yet, a window moved by its frame's corner reports that corner.
    const QRect outer = shown ? frame->frameGeometry() : QRect(frame->pos(), frame->size().grownBy(margins));
    // QRect::right() is inclusive, hence the + 1. On a work area from 0 to 1919 a 648 wide window
    // may start at 1920 - 648 = 1272 at most. A 2000 wide one would give -80; std::max lifts that
    // to 0, since std::clamp needs its bounds in order and the left edge is the one to keep
    // visible.
    const int x = std::clamp(outer.left(), work.left(), std::max(work.left(), work.right() + 1 - outer.width()));
    const int y = std::clamp(outer.top(), work.top(), std::max(work.top(), work.bottom() + 1 - outer.height()));
    if (x != outer.left() || y != outer.top())
        frame->move(x, y);
}

}  // namespace

// Refuses a class without a name or procedure, and a name that is already registered.
bool registerClass(const WindowClass& windowClass)
{
    ensureApp();
    if (!windowClass.name || !*windowClass.name || !windowClass.proc || findClass(windowClass.name))
        return false;
    auto entry = std::make_unique<WindowClassEntry>();
    entry->cls = windowClass;
    entry->name = windowClass.name;
    entry->cls.name = nullptr;   // the entry's own copy of the name is used
    core().classes.push_back(std::move(entry));
    return true;
}

bool unregisterClass(const char* name)
{
    WindowClassEntry* entry = findClass(name);
    if (!entry || entry->builtIn)
        return false;
    // Only live windows count, and names are compared without regard to case. Destroyed windows do
    // not hold a class back.
    for (Window* w : core().liveWindows)
        if (qstricmp(w->className.c_str(), name) == 0)
            return false;   // still in use
    std::erase_if(core().classes, [&](const auto& c) { return c.get() == entry; });
    return true;
}

// Creates a window in stages: checks, widgets, WM_CREATE, first size, then enabling and showing. A
// built-in class goes to createControlWindow instead. For a child, the menu argument is the
// control id; for a top-level window, the parent becomes its owner. From WM_CREATE on the
// program's code runs at each stage and may destroy the window, so the result can be null even
// when all arguments were good.
Hwnd createWindow(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                  int32_t width, int32_t height, Hwnd parent, Hmenu menu, Hinstance instance,
                  void* createParam)
{
    ensureApp();
    WindowClassEntry* entry = findClass(className);
    if (!entry)
        return nullptr;
    Window* parentWindow = parent ? live(parent) : nullptr;
    // A parent that is no longer live is an error, not a request for a window without one.
    if (parent && !parentWindow)
        return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    if (child && (!parentWindow || !parentWindow->client))
        return nullptr;

    if (entry->builtIn) {
        if (!child)
            return nullptr;
        return createControlWindow(parentWindow, entry->name.c_str(), title, style, x, y, width,
                                   height, static_cast<int32_t>(reinterpret_cast<intptr_t>(menu)),
                                   instance);
    }

    Window* w = newWindow();
    w->className = entry->name;
    w->proc = entry->cls.proc;
    w->classStyle = entry->cls.style;
    w->style = style;
    // The class's instance stands in for a missing one. It has to be settled here, as loadMenu
    // below looks the class menu up through it.
    w->instance = instance ? instance : entry->cls.instance;
    w->title = title ? title : "";
    w->background = entry->cls.background;

    if (child) {
        w->kind = WindowKind::CHILD;
        w->parent = parentWindow;
        w->id = static_cast<int32_t>(reinterpret_cast<intptr_t>(menu));
        parentWindow->children.push_back(w);
        auto* client = new ClientWidget(w, parentWindow->client);
        tagWidget(client, w);
        w->client = client;
        w->widget = client;
        // A child has no window manager to place it, so a default position means 0. Negative sizes
        // become 0, while a top-level frame below is at least 1 by 1.
        client->setGeometry(x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y,
                            std::max(0, width == CW_USEDEFAULT ? kDefaultWidth : width),
                            std::max(0, height == CW_USEDEFAULT ? kDefaultHeight : height));
    } else {
        w->kind = WindowKind::TOPLEVEL;
        w->owner = parentWindow;
        auto* frame = new FrameWidget(w);
        tagWidget(frame, w);
        frame->setWindowFlags(frameFlags(style, parentWindow != nullptr));
        frame->setWindowTitle(fromSystem(w->title.c_str()));
        w->frame = frame;
        w->widget = frame;
        if (const BitmapResource* icon = findIcon(entry->cls.iconId))
            frame->setWindowIcon(QIcon(QPixmap::fromImage(bitmapImage(*icon))));
        auto* client = new ClientWidget(w, frame);
        tagWidget(client, w);
        w->client = client;
        // A menu passed by the caller takes precedence over the class's own.
        if (!menu && entry->cls.menuId)
            menu = loadMenu(w->instance, entry->cls.menuId);
        w->menu = menu;
        if (menu)
            buildMenuBar(w);
        if (style & WS_VSCROLL)
            attachScrollBar(w, new QScrollBar(Qt::Vertical, frame), SB_VERT);
        if (style & WS_HSCROLL)
            attachScrollBar(w, new QScrollBar(Qt::Horizontal, frame), SB_HORZ);
        frame->resize(std::max(1, width == CW_USEDEFAULT ? kDefaultWidth : width),
                      std::max(1, height == CW_USEDEFAULT ? kDefaultHeight : height));
        // Pins the size that resize() has just set, so it has to come after that call.
        if (!(style & WS_THICKFRAME))
            frame->setFixedSize(frame->size());
        // If either coordinate is the default, the other is ignored too and the window manager
        // chooses the place. keepInsideWorkArea then leaves the window alone.
        if (x != CW_USEDEFAULT && y != CW_USEDEFAULT)
            frame->move(x, y);
        // Comes last, when the menu bar, the scroll bars and the frame's size are in place.
        layoutFrame(w);
    }
    if (entry->cls.cursor == IDC_CROSS)
        w->client->setCursor(Qt::CrossCursor);
    resetSurface(w);

    // Lives on the stack and points into the window's own strings, so a WM_CREATE handler must
    // copy what it wants to keep. Position and size are the caller's values and may still be
    // CW_USEDEFAULT.
    CreateParams params;
    params.createParam = createParam;
    params.instance = w->instance;
    params.parent = parentWindow;
    params.x = x;
    params.y = y;
    params.width = width;
    params.height = height;
    params.style = style;
    params.title = w->title.c_str();
    params.className = w->className.c_str();
    w->created = true;
    if (sendMessage(w, WM_CREATE, 0, reinterpret_cast<LParam>(&params)) == -1) {
        destroyTree(w);
        return nullptr;
    }
    // The handler may have destroyed the window without returning -1.
    if (!live(w))
        return nullptr;
    notifySize(w);
    // Disabled before it is shown, so it takes no input in between.
    if (style & WS_DISABLED)
        enableWindow(w, false);
    if (style & WS_VISIBLE)
        showWindow(w, SW_SHOW);
    // The size, enable and show steps above send messages too, and any of those handlers may have
    // destroyed the window.
    return live(w);
}

bool destroyWindow(Hwnd window)
{
    Window* w = live(window);
    if (!w)
        return false;
    destroyTree(w);
    return true;
}

// Returns whether the window was shown before, not whether the call worked; false also stands for
// no window. Each sent message may destroy the window, so it is looked up again after each
// WM_SHOWWINDOW.
bool showWindow(Hwnd window, int32_t showCommand)
{
    Window* w = live(window);
    if (!w || !w->widget)
        return false;
    QWidget* widget = w->widget;
    // isHidden() is the window's own state: a child that was shown inside a hidden parent counts
    // as visible here, though not for isWindowVisible.
    const bool wasVisible = !widget->isHidden();
    if (showCommand == SW_HIDE) {
        if (wasVisible) {
            sendMessage(w, WM_SHOWWINDOW, 0, 0);
            if (live(w) && w->widget)
                w->widget->hide();
        }
        return wasVisible;
    }
    if (!wasVisible)
        sendMessage(w, WM_SHOWWINDOW, 1, 0);
    if (!live(w) || !w->widget)
        return wasVisible;
    if (w->kind == WindowKind::TOPLEVEL) {
        FrameWidget* frame = w->frame;
        // Moved before the platform window exists, the window is placed by
        // its frame's corner as moveWindow places it.
        const bool firstShowing = !frame->isVisible();
        // Placed with guessed margins before showing and, at the second call below, corrected with
        // the real ones. Doing only the latter would let the window appear in the wrong place and
        // jump.
        if (firstShowing)
            keepInsideWorkArea(w, false);
        if (w->owner && w->owner->frame && !frame->isVisible()) {
            // winId() forces the platform window into being; without it windowHandle() could be
            // null. The owner link is set before the frame is shown, so the window manager knows
            // from the start to keep it above its owner.
            frame->winId();
            w->owner->frame->winId();
            if (frame->windowHandle() && w->owner->frame->windowHandle())
                frame->windowHandle()->setTransientParent(w->owner->frame->windowHandle());
        }
        switch (showCommand) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE: frame->showMinimized(); break;
        case SW_SHOWMAXIMIZED: frame->showMaximized(); break;
        case SW_RESTORE: frame->showNormal(); break;
        default: frame->show(); break;
        }
        if (firstShowing)
            keepInsideWorkArea(w, true);
        // Minimized windows and SW_SHOWNOACTIVATE must not take the activation from the current
        // window.
        if (showCommand != SW_SHOWNOACTIVATE && showCommand != SW_MINIMIZE &&
            showCommand != SW_SHOWMINIMIZED) {
            raiseAndActivate(frame);
        }
        layoutFrame(w);
    } else {
        widget->show();
    }
    // Showing can activate the frame, and the WM_ACTIVATE handler may have destroyed the window.
    if (live(w)) {
        w->shownOnce = true;
        requestPaint(w);
        // Only a change from hidden to shown notifies the dialog, and not while holdNotification
        // is set.
        if (!wasVisible && w->dialog && !w->dialog->holdNotification)
            notifyDialogShown(w);
    }
    return wasVisible;
}

bool isWindowVisible(Hwnd window)
{
    Window* w = live(window);
    return w && w->widget && w->widget->isVisible();
}

bool isIconic(Hwnd window)
{
    Window* w = live(window);
    return w && w->frame && w->frame->isMinimized();
}

Hwnd getFocus()
{
    ensureApp();
    return windowOf(QApplication::focusWidget());
}

// Returns the window that had the focus before, even when the given window is not live and nothing
// changes.
Hwnd setFocus(Hwnd window)
{
    Window* w = live(window);
    Hwnd previous = getFocus();
    if (!w || !w->widget)
        return previous;
    // The client area takes the focus for a window that has one, since ClientWidget is what turns
    // keys and focus changes into messages. Controls without a client use their own widget.
    QWidget* target = w->client ? static_cast<QWidget*>(w->client) : w->widget.data();
    // The top-level window is activated first, because Qt gives a widget the keyboard focus only
    // within the active window.
    if (QWidget* top = target->window())
        raiseAndActivate(top);
    target->setFocus(Qt::OtherFocusReason);
    return previous;
}

Hwnd getActiveWindow()
{
    ensureApp();
    return windowOf(QApplication::activeWindow());
}

bool setForegroundWindow(Hwnd window)
{
    Window* w = live(window);
    if (!w || !w->widget)
        return false;
    // For a child or a control this activates the top-level window around it.
    raiseAndActivate(w->widget->window());
    return true;
}

// Returns the earlier state, not success. WM_ENABLE is sent only when the state differs, and after
// the widget has changed, so a handler that asks sees the new state.
bool enableWindow(Hwnd window, bool enable)
{
    Window* w = live(window);
    if (!w || !w->widget)
        return false;
    const bool wasEnabled = w->widget->isEnabled();
    if (wasEnabled != enable) {
        w->widget->setEnabled(enable);
        sendMessage(w, WM_ENABLE, enable ? 1 : 0, 0);
    }
    return wasEnabled;
}

bool isWindowEnabled(Hwnd window)
{
    Window* w = live(window);
    return w && w->widget && w->widget->isEnabled();
}

// Goes through WM_SETTEXT, so the window procedure decides what the text means; defWindowProc
// stores it as the title. A null text becomes an empty one. True says that the message was sent,
// not that it was handled.
bool setWindowText(Hwnd window, const char* text)
{
    if (!live(window))
        return false;
    sendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LParam>(text ? text : ""));
    return true;
}

int32_t getWindowText(Hwnd window, char* buffer, int32_t capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    // Terminated first, so the caller has a valid empty string even if the window is gone or its
    // procedure writes nothing.
    buffer[0] = '\0';
    if (!live(window))
        return 0;
    return static_cast<int32_t>(
        sendMessage(window, WM_GETTEXT, static_cast<WParam>(capacity), reinterpret_cast<LParam>(buffer)));
}

int32_t getWindowTextLength(Hwnd window)
{
    return live(window) ? static_cast<int32_t>(sendMessage(window, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

// A result of 0 means either no window or an earlier value of 0.
int64_t setWindowUserData(Hwnd window, int64_t value)
{
    Window* w = live(window);
    if (!w)
        return 0;
    int64_t previous = w->userData;
    w->userData = value;
    return previous;
}

int64_t getWindowUserData(Hwnd window)
{
    Window* w = live(window);
    return w ? w->userData : 0;
}

Hwnd getParent(Hwnd window)
{
    Window* w = live(window);
    if (!w)
        return nullptr;
    // A top-level window gives its owner, a child its parent. A dead one comes back as null, not
    // as a stale handle.
    return w->kind == WindowKind::TOPLEVEL ? live(w->owner) : live(w->parent);
}

int32_t getControlId(Hwnd window)
{
    Window* w = live(window);
    return w ? w->id : 0;
}

Hinstance getWindowInstance(Hwnd window)
{
    Window* w = live(window);
    return w ? w->instance : nullptr;
}

const char* getClassName(Hwnd window)
{
    Window* w = live(window);
    return w ? w->className.c_str() : "";
}

// The capacity includes the terminator, and longer text is cut: "Save Map" with a capacity of 5
// stores "Save" and returns 4. With no buffer or a capacity of 0 nothing is written, which also
// keeps the subtraction below from wrapping around.
int32_t copyText(const std::string& text, WParam capacity, LParam buffer)
{
    char* out = reinterpret_cast<char*>(buffer);
    if (!out || capacity == 0)
        return 0;
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int32_t>(n);
}

LResult defWindowProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    Window* w = live(window);
    if (!w)
        return 0;
    switch (message) {
    // The end of the path that FrameWidget::closeEvent starts. A window procedure that handles
    // WM_CLOSE without passing it here keeps its window open.
    case WM_CLOSE:
        destroyWindow(w);
        return 0;
    case WM_PAINT:
        // A window that does not paint counts as painted; otherwise updateWindow would go on
        // sending it WM_PAINT.
        w->paintPending = false;
        return 0;
    case WM_SETTEXT:
        w->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // Children have no frame and only store the text.
        if (w->frame)
            w->frame->setWindowTitle(fromSystem(w->title.c_str()));
        return 1;
    case WM_GETTEXT:
        return copyText(w->title, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LResult>(w->title.size());
    default:
        return 0;
    }
}

// Takes the window off the waiting paints and reports the whole client area, as invalidateRect
// keeps no smaller rectangle. The output is cleared even when the call fails.
bool beginPaint(Hwnd window, PaintInfo& out)
{
    Window* w = live(window);
    out = PaintInfo{};
    if (!w)
        return false;
    w->paintPending = false;
    std::erase(core().paintOrder, w);
    if (w->client)
        out.area = Rect{0, 0, w->client->width(), w->client->height()};
    return true;
}

// Nothing is left to do here, as beginPaint has already cleared the pending paint.
void endPaint(Hwnd, const PaintInfo&) {}

// Rectangle and erase flag are ignored: each call requests a paint of the whole window.
bool invalidateRect(Hwnd window, const Rect*, bool)
{
    Window* w = live(window);
    if (!w)
        return false;
    requestPaint(w);
    return true;
}

bool updateWindow(Hwnd window)
{
    Window* w = live(window);
    if (!w)
        return false;
    if (w->paintPending && w->widget && w->widget->isVisible()) {
        // Cleared before sending, so an invalidateRect made by the WM_PAINT handler counts as a
        // new request and is not lost.
        w->paintPending = false;
        std::erase(core().paintOrder, w);
        sendMessage(w, WM_PAINT, 0, 0);
    }
    return true;
}

bool getScreenRect(Rect& out)
{
    ensureApp();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRect r = screen->geometry();
    // Adds the width instead of using QRect::right(), which is inclusive: a 1920 wide screen at 0
    // has to give 1920, not 1919.
    out = Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    return true;
}

// Uses the screen the window is on, or the primary screen when there is no live window. Unlike
// getScreenRect, it leaves out what the desktop reserves for panels.
bool getWorkArea(Hwnd window, Rect& out)
{
    ensureApp();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (Window* w = live(window)) {
        QWidget* top = w->frame ? static_cast<QWidget*>(w->frame) : w->widget.data();
        if (top && top->screen())
            screen = top->screen();
    }
    if (!screen)
        return false;
    const QRect r = screen->availableGeometry();
    out = Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    return true;
}

Hwnd windowFromPoint(Point screenPoint)
{
    ensureApp();
    return windowOf(QApplication::widgetAt(QPoint(screenPoint.x, screenPoint.y)));
}

}  // namespace winsys
