// Hooks for tests that drive programs built on the window system without a
// person at the keyboard.
#pragma once

#include "platform/winsys/messages.h"
#include "platform/winsys/text.h"

#include <functional>
#include <string>
#include <vector>

namespace winsys::automation {

// Message boxes: while answers are queued, each box takes the next one instead
// of being shown. Every box, answered or shown, is recorded.
struct MessageBoxRecord {
    std::string text;
    std::string caption;
    uint32_t flags = 0;
    Hwnd owner = nullptr;
    int32_t answer = 0;
};
void queueMessageBoxAnswer(int32_t button);
const std::vector<MessageBoxRecord>& messageBoxes();

// File dialogs: each queued answer is a path (relative to the current
// directory or absolute) taken as if the user had chosen it, or a cancel.
struct FileDialogRecord {
    bool save = false;
    std::string title;
    std::string filterName;
    std::string filterPattern;
    uint32_t flags = 0;
    bool accepted = false;
    std::string suggestedName;   // the name the dialog started with
};
void queueFileDialogAnswer(const std::string& path);
void queueFileDialogCancel();
const std::vector<FileDialogRecord>& fileDialogs();

// When set, a message box or file dialog with no queued answer is not shown:
// it is recorded and answered with its default button (the default of a
// Yes/No box; OK) or cancelled, so a test cannot hang on it.
void setHeadless(bool headless);

// Called every time a dialog is shown (modal dialogs before their loop
// starts; modeless ones each time they become visible), with the dialog and
// its template name. The callback may set
// fields and press buttons; the commands it causes run in the dialog's loop.
using DialogCallback = std::function<void(Hwnd dialog, const std::string& templateName)>;
void setDialogCallback(DialogCallback callback);

// The user clicks the close box of a top-level window (WM_CLOSE is queued).
bool clickCloseBox(Hwnd window);
// Clicks a control as the user would: check boxes and radio buttons change
// their check, and the parent gets WM_COMMAND. False for a disabled or
// missing control.
bool clickControl(Hwnd control);
bool clickDlgItem(Hwnd dialog, int32_t id);
// Clicks the tool bar button with the command.
bool clickToolbarButton(Hwnd toolbar, int32_t command);
// Chooses a command of a window's menu bar as the user would.
bool chooseMenuCommand(Hwnd window, uint32_t command);
// The screen rectangle of the n-th title of a window's menu bar.
bool menuBarItemRect(Hwnd window, int32_t index, Rect& screen);
// Answers the next pop-up menu with a command (0: dismiss it) instead of
// showing it.
void queuePopupMenuAnswer(uint32_t command);

// A scroll bar action as the user causes it: a request (SB_LINEUP ...
// SB_BOTTOM), or for SB_THUMBTRACK / SB_THUMBPOSITION a thumb drag to `pos`.
bool scrollBarAction(Hwnd window, int32_t bar, uint16_t request, int32_t pos = 0);

// Synthetic input, delivered through the window system's input path as the
// user's would be (client coordinates; MK_* buttons held after the event and
// MK_SHIFT / MK_CONTROL; KS_ALT).
enum class MouseAction { MOVE, PRESS, RELEASE, WHEEL };
enum class MouseButton { NONE, LEFT, RIGHT, MIDDLE };
bool mouseInput(Hwnd window, MouseAction action, MouseButton button, int32_t x, int32_t y,
                uint32_t keyState, int32_t wheelDelta = 0);
// A key press and release of a virtual key with the modifiers held (MK_SHIFT,
// MK_CONTROL, KS_ALT); the character it gives follows from a US layout.
bool keyInput(Hwnd window, uint16_t virtualKey, uint32_t keyState);
// Text typed into an edit control.
bool typeText(Hwnd control, const char* text);

// Runs the window system until no Qt event and no message is left, offering
// each message to the accelerator table (when given, with the message's own
// window) before translating and dispatching it. Returns the number of
// messages dispatched; stops at WM_QUIT, which stays queued.
int32_t pumpMessages(Haccel accelerators = nullptr);
// Drops every queued message, the answers and the records.
void reset();

// The pixels shown for a window's client area (after gamma), as 0xRRGGBB.
bool grabClient(Hwnd window, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

// The child windows and controls of a window, in the order they were made
// (a dialog's: its template's order).
std::vector<Hwnd> childWindows(Hwnd window);
// Where a control draws its text, in its client coordinates, as its style
// lays it out: a button's face inside its frame, the text beside a check
// box's or radio button's mark, a group box's caption line, a static text's
// rectangle, a status bar part inside its frame (`part`). False for a control
// that shows no such text.
bool textRoom(Hwnd control, int32_t part, Rect& room);
// The size a text takes as the control draws it: its font, lines, and a
// button's or group box's '&' marks not drawn.
bool drawnTextSize(Hwnd control, const char* text, TextSize& size);

}  // namespace winsys::automation
