// Private to winsys: the window record, the program-wide state and the Qt
// widgets underneath. Only winsys's own .cpp files include this header.
#pragma once

#include "platform/winsys/messages.h"
#include "platform/winsys/resources.h"
#include "platform/winsys/scroll.h"
#include "platform/winsys/window_class.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <unordered_set>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenuBar;
class QScrollBar;
class QMenu;

namespace winsys {

class ClientWidget;
class FrameWidget;

enum class WindowKind { TOPLEVEL, CHILD, CONTROL };

// State of one scroll bar, the window system's own view of it: the Qt bar only
// shows it.
struct ScrollState {
    int32_t min = 0;
    int32_t max = 100;
    uint32_t page = 0;
    int32_t pos = 0;
    int32_t trackPos = 0;
    bool tracking = false;
    // A thumb position was reported that the owner has not set yet: the
    // queued request still reads it as the track position.
    bool thumbReported = false;
};

struct DialogState {
    DlgProc proc = nullptr;
    std::string templateName;
    bool modal = false;
    bool ended = false;
    int64_t result = 0;
    bool holdNotification = false;   // being shown by the dialog manager itself
    Haccel accelerators = nullptr;   // keys of the dialog's own menu, not owned
};

struct ControlState;   // controls.cpp

struct WindowClassEntry {
    WindowClass cls;
    std::string name;
    bool builtIn = false;
};

struct Window {
    bool alive = true;
    bool created = false;   // WM_CREATE has been sent
    WindowKind kind = WindowKind::TOPLEVEL;
    std::string className;
    WndProc proc = nullptr;
    uint32_t classStyle = 0;
    uint32_t style = 0;
    int32_t id = 0;
    Hinstance instance = nullptr;
    Window* parent = nullptr;   // child windows and controls
    Window* owner = nullptr;    // top-level windows
    std::vector<Window*> children;
    int64_t userData = 0;
    std::string title;
    Brush background = LTGRAY_BRUSH;

    QPointer<QWidget> widget;        // outermost widget of this window
    QPointer<FrameWidget> frame;     // top-level windows
    QPointer<ClientWidget> client;   // the client area (not for native controls)
    QPointer<QMenuBar> menuBar;
    QPointer<QScrollBar> hbar;
    QPointer<QScrollBar> vbar;
    MenuObject* menu = nullptr;      // owned menu bar
    ScrollState hscroll;
    ScrollState vscroll;

    QImage surface;                  // the client surface
    bool paintPending = false;
    bool shownOnce = false;
    QSize lastClientSize{-1, -1};
    uint32_t lastSizeType = 0;

    std::unique_ptr<DialogState> dialog;
    std::unique_ptr<ControlState, void (*)(ControlState*)> control{nullptr, nullptr};
};

// Program-wide state of the window system (one instance per process; the
// library is shared so the editor and the driver see the same one).
struct Core {
    std::vector<std::unique_ptr<WindowClassEntry>> classes;
    std::vector<std::unique_ptr<Window>> windows;   // every window ever made; dead ones stay as tombstones
    std::unordered_set<Window*> liveWindows;
    std::deque<Msg> queue;
    std::vector<Window*> paintOrder;                // windows with a pending system paint, in request order
    uint32_t keyState = 0;
    int qtEventDepth = 0;                           // >0 while a Qt event handler of ours runs
    bool inModalMenu = false;
};

Core& core();
// Creates the QApplication on first use.
void ensureApp();
Window* live(Hwnd window);   // nullptr unless the handle is a live window
Window* windowOf(const QWidget* widget);   // the window a widget belongs to (walking up)
WindowClassEntry* findClass(const char* name);
uint32_t nowMs();

// Queue helpers.
void queueInput(Window* w, uint32_t message, WParam wParam, LParam lParam, uint32_t keyState,
                uint32_t character = 0);
void requestPaint(Window* w);
void dropMessagesFor(Window* w);
// Stops the window's timers (timer.cpp).
void killTimersOf(Window* w);
// Runs one round of Qt events without waiting (and deferred deletions when
// no handler of ours is on the stack).
void processQtEvents(bool wait);

// Geometry helpers.
void layoutFrame(Window* w);
void notifySize(Window* w);
void resetSurface(Window* w);
QRect clientRectOnScreen(Window* w);

// Scroll bars of windows (scroll.cpp).
void attachScrollBar(Window* w, QScrollBar* bar, int32_t which);
void applyScrollState(QScrollBar* bar, const ScrollState& s);

// Resources (resources.cpp).
const BitmapResource* findIcon(int32_t id);
QImage bitmapImage(const BitmapResource& bitmap);

// Key mapping (keymap.cpp).
// What a key event says of its key.
struct KeyFacts {
    int qtKey = 0;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode = 0;          // the X keycode under X11
    quint32 nativeModifiers = 0;   // the X event's state (modifiers and group)
};
uint16_t virtualKeyFor(const KeyFacts& key);
uint32_t keyStateFrom(Qt::KeyboardModifiers modifiers);
uint32_t buttonFlagsFrom(Qt::MouseButtons buttons);

// Text in the system code page (one byte a character).
QString fromSystem(const char* text);
std::string toSystem(const QString& text);
// WM_GETTEXT's answer: copies what fits of text, always terminated, and
// returns the characters copied.
int32_t copyText(const std::string& text, WParam capacity, LParam buffer);

// Controls (controls.cpp).
LResult controlProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
void registerBuiltInClasses();
Window* createControlWindow(Window* parent, const char* className, const char* text,
                            uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t id, Hinstance instance);
bool isPushButton(Window* w);
bool isDefaultButton(Window* w);

// Menus (menu.cpp).
void buildMenuBar(Window* w);
void destroyMenuObject(MenuObject* menu);

// Modal loops (dialog.cpp): runs the queue until done() or WM_QUIT, which is
// queued again. Returns false when a quit ended it.
// Dialog-manager keys are offered to `dialog` first when it is given.
bool runModalLoop(const std::function<bool()>& done, Window* dialog = nullptr);
// Disables the owner's top-level window for a modal loop and gives it back
// (enabled again and active) afterwards.
class OwnerDisabler {
public:
    explicit OwnerDisabler(Window* owner);
    ~OwnerDisabler() { restore(); }
    // Gives the owner back now (once).
    void restore();
    OwnerDisabler(const OwnerDisabler&) = delete;
    OwnerDisabler& operator=(const OwnerDisabler&) = delete;
private:
    Window* top_ = nullptr;
    bool wasEnabled_ = false;
};
void installDialogKeyFilter();

// Automation (automation.cpp).
bool automationHeadless();
bool takeMessageBoxAnswer(int32_t& answer);
void recordMessageBox(const char* text, const char* caption, uint32_t flags, Hwnd owner,
                      int32_t answer);
void notifyDialogShown(Window* dialog);
bool takePopupAnswer(uint32_t& command);
// True when an answer was queued; `path` empty means cancel.
bool takeFileDialogAnswer(std::string& path);
void recordFileDialog(bool save, const char* title, const char* filterName, const char* filterPattern,
                      uint32_t flags, bool accepted, const char* suggestedName);

// RAII marker for our Qt event handlers.
struct QtEventScope {
    QtEventScope() { ++core().qtEventDepth; }
    ~QtEventScope() { --core().qtEventDepth; }
};

// Qt widgets underneath the windows.
class FrameWidget : public QWidget {
public:
    explicit FrameWidget(Window* w);
    Window* win;
protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
};

class ClientWidget : public QWidget {
public:
    ClientWidget(Window* w, QWidget* parent);
    Window* win;
protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// Converts the on-screen view of a surface area (gamma applied).
QImage screenImage(Window* w, const QRect& area);
bool gammaActive();

}  // namespace winsys
