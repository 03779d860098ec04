// A small program on the window system for the end-to-end test: a main window
// with a menu bar and an accelerator table that prints, one line each, the
// messages it receives. Once it is active it prints where its client area
// and its first menu title are on the screen.
#include "platform/winsys/automation.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

#include <cstdio>
#include <iterator>

using namespace winsys;

namespace {

// Entries between POPUP and END belong to that popup. The text after a tab is only a label: the
// key itself works through kAccelerators, where Ctrl+O has the same command, 40002, as Open Map.
const MenuEntry kMenu[] = {
    {MenuEntry::POPUP, "&File"},
        {MenuEntry::ITEM, "&Open Map\tCtrl+O", 40002},
        {MenuEntry::ITEM, "&Save Map\tF10 or Ctrl+S", 40003},
        {MenuEntry::SEPARATOR},
        {MenuEntry::ITEM, "E&xit", 40005},
    {MenuEntry::END},
};

const AccelEntry kAccelerators[] = {
    {0, '1', 40020},
    {ACC_SHIFT, '1', 40033},
    {ACC_CONTROL, 'O', 40002},
};

// Neither flag is ever cleared, so the window is fitted once and READY is printed once, however
// often it is activated or resized later.
bool activated = false;
bool announced = false;
constexpr int32_t kFitWidth = 300;
constexpr int32_t kFitHeight = 200;

// Output to a pipe is usually buffered in blocks, so each line is flushed at once; otherwise a
// waiting reader might not see it until the program ends. The values must match the format, as
// with printf.
void print(const char* format, auto... values)
{
    std::printf(format, values...);
    std::printf("\n");
    std::fflush(stdout);
}

// What the graphics driver does to give a window an exact client size.
void fitClient(Hwnd window, int32_t width, int32_t height)
{
    Rect client, outer;
    getClientRect(window, client);
    getWindowRect(window, outer);
    moveWindow(window, outer.left, outer.top, outer.width() + width - client.width(),
               outer.height() + height - client.height(), true);
}

// Once the window is active and has its fitted size, says where things are.
void announce(Hwnd window)
{
    // Called after activation and after each WM_SIZE, because either can be the last condition to
    // come true. Calls that come too early return without any effect.
    Rect client;
    getClientRect(window, client);
    if (announced || !activated || client.width() != kFitWidth || client.height() != kFitHeight)
        return;
    announced = true;
    Point origin{0, 0};
    clientToScreen(window, origin);
    Rect title;
    automation::menuBarItemRect(window, 0, title);
    // The first pair is the screen position of the client origin; the second is the middle of the
    // first menu title, a point that can be clicked.
    print("READY %d %d %d %d", origin.x, origin.y, (title.left + title.right) / 2, (title.top + title.bottom) / 2);
}

LResult demoProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    // The cast to a signed 16-bit value keeps coordinates left of or above the client area
    // negative: 0xFFFB becomes -5, not 65531. Only the mouse messages below use x and y.
    const int x = static_cast<int16_t>(loWord(lParam));
    const int y = static_cast<int16_t>(hiWord(lParam));
    switch (message) {
    case WM_ACTIVATE:
        if (loWord(wParam) != WA_INACTIVE && !activated) {
            // Set before fitting, so that a WM_SIZE sent from within moveWindow can already
            // announce. The call after fitClient covers a client area that had the right size from
            // the start.
            activated = true;
            fitClient(window, kFitWidth, kFitHeight);
            announce(window);
        }
        return 0;
    case WM_SIZE:
        print("SIZE %u %u %u", static_cast<unsigned>(wParam), loWord(lParam), hiWord(lParam));
        announce(window);
        return 0;
    case WM_LBUTTONDOWN: print("LBUTTONDOWN %d %d %#x", x, y, static_cast<unsigned>(wParam)); return 0;
    case WM_LBUTTONUP: print("LBUTTONUP %d %d %#x", x, y, static_cast<unsigned>(wParam)); return 0;
    case WM_RBUTTONDOWN: print("RBUTTONDOWN %d %d %#x", x, y, static_cast<unsigned>(wParam)); return 0;
    case WM_RBUTTONUP: print("RBUTTONUP %d %d %#x", x, y, static_cast<unsigned>(wParam)); return 0;
    case WM_MBUTTONDOWN: print("MBUTTONDOWN %d %d %#x", x, y, static_cast<unsigned>(wParam)); return 0;
    case WM_MBUTTONUP: print("MBUTTONUP %d %d %#x", x, y, static_cast<unsigned>(wParam)); return 0;
    case WM_MOUSEWHEEL:
        // The wheel movement is signed and sits in the high word of wParam: 0xFF88 prints as -120.
        print("WHEEL %d %d %d %#x", static_cast<int16_t>(hiWord(wParam)), x, y, loWord(wParam));
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        print("KEYDOWN %u", static_cast<unsigned>(wParam));
        return 0;
    case WM_CHAR: print("CHAR %u", static_cast<unsigned>(wParam)); return 0;
    case WM_COMMAND:
        print("COMMAND %u %u", loWord(wParam), hiWord(wParam));
        if (loWord(wParam) == 40005)
            postQuitMessage(0);
        return 0;
    // Closing only ends the message loop. The window stays until main destroys it, since the
    // default procedure, which would destroy it, is not reached.
    case WM_CLOSE:
        postQuitMessage(0);
        return 0;
    default:
        return defWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

int main()
{
    // The menu is registered before the window class that refers to it by the number 101. The
    // accelerator table uses the same number but is registered and loaded separately.
    registerMenu(101, kMenu, static_cast<int32_t>(std::size(kMenu)));
    registerAccelerators(101, kAccelerators, static_cast<int32_t>(std::size(kAccelerators)));
    WindowClass c;
    c.name = "DemoWnd";
    c.proc = demoProc;
    c.menuId = 101;
    // The exit codes tell the failures apart: 2 for the class, 3 for the window.
    if (!registerClass(c))
        return 2;
    Hwnd main = createWindow("DemoWnd", "winsys demo", WS_OVERLAPPEDWINDOW, 40, 40, 400, 300, nullptr, nullptr,
                             currentInstance(), nullptr);
    if (!main)
        return 3;
    Haccel accelerators = loadAccelerators(currentInstance(), 101);
    showWindow(main, SW_SHOW);
    setFocus(main);
    Msg msg;
    // The loop ends when getMessage returns false for the quit message, which leaves the exit code
    // in msg.wParam for the last line printed.
    while (getMessage(msg)) {
        // A key that matches an accelerator goes no further. A plain 1 thus arrives as command
        // 40020 and is not also turned into a WM_CHAR by translateMessage.
        if (!translateAccelerator(msg.hwnd, accelerators, msg)) {
            translateMessage(msg);
            dispatchMessage(msg);
        }
    }
    destroyAcceleratorTable(accelerators);
    destroyWindow(main);
    print("QUIT %u", static_cast<unsigned>(msg.wParam));
    return 0;
}
