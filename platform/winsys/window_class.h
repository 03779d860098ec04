// Window classes, creating and destroying windows, showing, focus, titles,
// user data, enabling, painting and the default window procedure.
#pragma once

#include "platform/winsys/types.h"

namespace winsys {

// Window styles.
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_CHILD = 0x00000001;
constexpr uint32_t WS_VISIBLE = 0x00000002;
constexpr uint32_t WS_DISABLED = 0x00000004;
constexpr uint32_t WS_CAPTION = 0x00000008;       // title bar
constexpr uint32_t WS_SYSMENU = 0x00000010;       // close box
constexpr uint32_t WS_THICKFRAME = 0x00000020;    // resizable frame
constexpr uint32_t WS_MINIMIZEBOX = 0x00000040;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00000080;
constexpr uint32_t WS_VSCROLL = 0x00000100;       // own vertical scroll bar
constexpr uint32_t WS_HSCROLL = 0x00000200;       // own horizontal scroll bar
constexpr uint32_t WS_GROUP = 0x00000400;         // controls: starts a group
constexpr uint32_t WS_TABSTOP = 0x00000800;
constexpr uint32_t WS_POPUP = 0x00001000;
constexpr uint32_t DS_MODALFRAME = 0x00002000;    // dialogs: fixed frame
constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Class styles.
constexpr uint32_t CS_VREDRAW = 0x0001;  // a height change asks for a paint
constexpr uint32_t CS_HREDRAW = 0x0002;  // a width change asks for a paint

// createWindow's position or size: let the window system choose.
constexpr int32_t CW_USEDEFAULT = INT32_MIN;

// Show commands.
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWNORMAL = 1;
constexpr int32_t SW_SHOWMINIMIZED = 2;
constexpr int32_t SW_SHOWMAXIMIZED = 3;
constexpr int32_t SW_SHOWNOACTIVATE = 4;
constexpr int32_t SW_SHOW = 5;
constexpr int32_t SW_MINIMIZE = 6;
constexpr int32_t SW_RESTORE = 9;
constexpr int32_t SW_SHOWDEFAULT = 10;

// Background brushes are colours 0xRRGGBB; NO_BRUSH leaves the client
// surface black.
using Brush = uint32_t;
constexpr Brush LTGRAY_BRUSH = 0xC0C0C0;
constexpr Brush WHITE_BRUSH = 0xFFFFFF;
constexpr Brush BLACK_BRUSH = 0x000000;
constexpr Brush NO_BRUSH = 0xFF000000;

// Cursors.
constexpr int32_t IDC_ARROW = 1;
constexpr int32_t IDC_CROSS = 2;

struct WindowClass {
    uint32_t style = 0;             // CS_*
    WndProc proc = nullptr;
    Hinstance instance = nullptr;
    int32_t iconId = 0;             // icon resource, 0 for none
    int32_t cursor = IDC_ARROW;
    Brush background = LTGRAY_BRUSH;
    int32_t menuId = 0;             // menu resource of top-level windows, 0 for none
    const char* name = nullptr;
};

// The module of the running program. Resources are registered for all modules
// at once, so any instance handle finds them.
Hinstance currentInstance();

// False when the name is empty or already taken, or no procedure is given.
bool registerClass(const WindowClass& windowClass);
bool unregisterClass(const char* name);

// Top-level windows (no WS_CHILD) get a frame, the class's or the given menu,
// and the scroll bars their style asks for; width and height are the outer
// size; a parent makes it an owned window. Child windows sit in the parent's
// client area at (x, y) and take `menu` as their control identifier (see
// childId). WM_CREATE and then WM_SIZE are sent before the call returns; a
// WM_CREATE result of -1 destroys the window again. nullptr for an unknown
// class or a child without parent. The built-in control classes
// (controls.h) make child windows only.
Hwnd createWindow(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                  int32_t width, int32_t height, Hwnd parent, Hmenu menu, Hinstance instance,
                  void* createParam);
// Destroys the window, its children and the windows it owns (WM_DESTROY to
// each). The handle stays harmless: isWindow is false for it afterwards.
bool destroyWindow(Hwnd window);
// The `menu` argument of createWindow that gives a child window its identifier.
inline Hmenu childId(int32_t id) { return reinterpret_cast<Hmenu>(static_cast<intptr_t>(id)); }

// Returns whether the window was visible before. Showing sends WM_SHOWWINDOW
// when the visibility changes and asks for a paint.
bool showWindow(Hwnd window, int32_t showCommand);
bool isWindowVisible(Hwnd window);
bool isIconic(Hwnd window);
// Gives the keyboard focus to the window (activating its top-level window);
// returns the window that had it.
Hwnd setFocus(Hwnd window);
Hwnd getFocus();
Hwnd getActiveWindow();
bool setForegroundWindow(Hwnd window);

// Returns whether the window was enabled before; a change sends WM_ENABLE.
bool enableWindow(Hwnd window, bool enable);
bool isWindowEnabled(Hwnd window);

bool setWindowText(Hwnd window, const char* text);
// Copies at most capacity - 1 characters and a terminating NUL; returns the
// number of characters copied.
int32_t getWindowText(Hwnd window, char* buffer, int32_t capacity);
int32_t getWindowTextLength(Hwnd window);

// One pointer-sized user value per window, 0 at first.
int64_t setWindowUserData(Hwnd window, int64_t value);
int64_t getWindowUserData(Hwnd window);

Hwnd getParent(Hwnd window);     // the parent of a child, the owner of a top-level window
int32_t getControlId(Hwnd window);
Hinstance getWindowInstance(Hwnd window);
const char* getClassName(Hwnd window);

// The default handling: WM_CLOSE destroys the window, WM_PAINT validates it,
// WM_SETTEXT / WM_GETTEXT work on the title; everything else gives 0.
LResult defWindowProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);

// Painting. beginPaint clears the window's pending paint request and fills in
// the area to paint (the whole client area); endPaint ends it.
struct PaintInfo {
    Rect area;
    bool erase = false;
};
bool beginPaint(Hwnd window, PaintInfo& out);
void endPaint(Hwnd window, const PaintInfo& info);
// Asks for a system paint (merged with one already pending).
bool invalidateRect(Hwnd window, const Rect* area, bool erase);
bool updateWindow(Hwnd window);

// The primary screen in screen coordinates.
bool getScreenRect(Rect& out);
// The part of the screen a window may use (without the desktop's panels and
// docks) on the screen that holds most of `window`, or the primary screen
// for nullptr.
bool getWorkArea(Hwnd window, Rect& out);

// The window at a screen point (the deepest child), nullptr for none.
Hwnd windowFromPoint(Point screenPoint);

}  // namespace winsys
