// Message numbers, parameter layouts and the thread's message queue.
//
// There is one queue for the one user-interface thread. Messages posted by the
// program and input from the user (mouse, keys, menu and control commands) are
// kept in arrival order. Size, activation and show notifications, WM_CREATE,
// WM_DESTROY and WM_INITDIALOG are sent: the window procedure runs at once.
// The system's own paint requests (a window shown, a client size change,
// invalidateRect) are merged per window and handed out when nothing else is
// queued; a WM_PAINT posted by the program is an ordinary queued message, so
// several posted paint requests give several paints.
#pragma once

#include "platform/winsys/types.h"

namespace winsys {

// Window notifications.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;         // lParam: const CreateParams*
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0003;           // wParam: size type; lParam: width | height << 16
constexpr uint32_t WM_MOVE = 0x0004;
constexpr uint32_t WM_ACTIVATE = 0x0005;       // low word of wParam: WA_*
constexpr uint32_t WM_SETFOCUS = 0x0006;
constexpr uint32_t WM_KILLFOCUS = 0x0007;
constexpr uint32_t WM_ENABLE = 0x0008;         // wParam: enabled
constexpr uint32_t WM_SHOWWINDOW = 0x0009;     // wParam: shown
constexpr uint32_t WM_CLOSE = 0x000A;
constexpr uint32_t WM_QUIT = 0x000B;           // wParam: exit code
constexpr uint32_t WM_PAINT = 0x000C;
constexpr uint32_t WM_SETTEXT = 0x000D;        // lParam: const char*
constexpr uint32_t WM_GETTEXT = 0x000E;        // wParam: capacity; lParam: char*; result: length
constexpr uint32_t WM_GETTEXTLENGTH = 0x000F;

// Keys. wParam: virtual key (keys.h). lParam: repeat count in bits 0-15,
// scan code in bits 16-23, bit 29 set while Alt is held.
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;           // wParam: the character (system code page)
constexpr uint32_t WM_SYSKEYDOWN = 0x0103;     // a key pressed while Alt is held
constexpr uint32_t WM_SYSKEYUP = 0x0104;
constexpr uint32_t WM_SYSCHAR = 0x0105;

// Dialogs, commands and scrolling.
constexpr uint32_t WM_INITDIALOG = 0x0110;     // wParam: control to focus; lParam: initialisation value
constexpr uint32_t WM_COMMAND = 0x0111;        // wParam: id | notification << 16; lParam: control or 0
constexpr uint32_t WM_HSCROLL = 0x0112;        // wParam: request | position << 16; lParam: control or 0
constexpr uint32_t WM_VSCROLL = 0x0113;
constexpr uint32_t WM_TIMER = 0x0114;          // wParam: the timer's id (timer.h)

// Mouse. For buttons and moves wParam holds the key flags (MK_*) and lParam the
// client position, x in the low and y in the high word (signed 16-bit each).
// The wheel: wParam = key flags | signed delta << 16 (WHEEL_DELTA a step),
// lParam = the screen position.
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0203;
constexpr uint32_t WM_RBUTTONUP = 0x0204;
constexpr uint32_t WM_MBUTTONDOWN = 0x0205;
constexpr uint32_t WM_MBUTTONUP = 0x0206;
constexpr uint32_t WM_MOUSEWHEEL = 0x0207;

// The first number free for a program's own messages.
constexpr uint32_t WM_USER = 1024;

// Key flags of mouse messages.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;
constexpr int32_t WHEEL_DELTA = 120;

// Size types of WM_SIZE. Types 2 and 4 belong to pop-up windows when another
// window is restored or maximised; this window system never sends them.
constexpr uint32_t SIZE_RESTORED = 0;
constexpr uint32_t SIZE_MINIMIZED = 1;
constexpr uint32_t SIZE_MAXSHOW = 2;
constexpr uint32_t SIZE_MAXIMIZED = 3;
constexpr uint32_t SIZE_MAXHIDE = 4;

// WM_ACTIVATE states.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// Command identifiers of the standard buttons and notifications of WM_COMMAND.
constexpr uint32_t IDOK = 1;
constexpr uint32_t IDCANCEL = 2;
constexpr uint32_t IDYES = 6;
constexpr uint32_t IDNO = 7;
constexpr uint16_t CMD_FROM_MENU = 0;      // also buttons: the click notification
constexpr uint16_t CMD_FROM_ACCELERATOR = 1;

// Scroll requests (low word of wParam of WM_HSCROLL and WM_VSCROLL).
constexpr uint16_t SB_LINEUP = 0;          // line left / up
constexpr uint16_t SB_LINEDOWN = 1;
constexpr uint16_t SB_PAGEUP = 2;
constexpr uint16_t SB_PAGEDOWN = 3;
constexpr uint16_t SB_THUMBPOSITION = 4;   // position in the high word
constexpr uint16_t SB_THUMBTRACK = 5;      // position in the high word
constexpr uint16_t SB_TOP = 6;             // left / top
constexpr uint16_t SB_BOTTOM = 7;          // right / bottom
constexpr uint16_t SB_ENDSCROLL = 8;

struct Msg {
    Hwnd hwnd = nullptr;
    uint32_t message = WM_NULL;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0;          // milliseconds since the window system started
    Point pt;                   // pointer position in screen coordinates
    uint32_t keyState = 0;      // MK_SHIFT, MK_CONTROL and KS_ALT when the message arose
    uint32_t character = 0;     // key messages: the character the key gives, 0 for none
};
constexpr uint32_t KS_ALT = 0x0100;

// lParam of WM_CREATE.
struct CreateParams {
    void* createParam = nullptr;
    Hinstance instance = nullptr;
    Hwnd parent = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t style = 0;
    const char* title = nullptr;
    const char* className = nullptr;
};

// Queues a message for the window (nullptr: a message for the thread) and
// returns at once. False when the window does not exist.
bool postMessage(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
// Runs the window's procedure at once and returns its result; 0 for no window.
LResult sendMessage(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
// Queues WM_QUIT with the exit code behind everything queued so far.
void postQuitMessage(int32_t exitCode);

// Waits for the next message of any window of the thread (filter nullptr) or of
// the filter window and its children. False for WM_QUIT (the message is still
// filled in, its wParam is the exit code).
bool getMessage(Msg& out, Hwnd filter = nullptr);
// The next message without waiting; with remove false it stays queued.
bool peekMessage(Msg& out, Hwnd filter = nullptr, bool remove = true);
// A key-down message that gives a character queues WM_CHAR (WM_SYSCHAR while
// Alt is held) right in front of the queue. True when it did.
bool translateMessage(const Msg& msg);
// Hands the message to its window's procedure; returns the result.
LResult dispatchMessage(const Msg& msg);

// The MK_SHIFT / MK_CONTROL / KS_ALT state as of the last key or mouse
// message taken from the queue.
uint32_t currentKeyState();

}  // namespace winsys
