// Dialogs from templates (resources.h) and the helpers for their controls.
//
// The dialog manager creates the dialog window with its controls, sends
// WM_INITDIALOG (wParam: the first control that takes the focus, lParam: the
// initialisation value; a non-zero result lets the dialog manager set the
// focus there) and then shows it. A modal dialog disables only its owner and
// runs its own message loop until endDialog; a WM_QUIT message ends that loop
// too and is queued again for the loop outside. A modeless dialog's messages
// go through the program's own loop.
//
// Keys of the dialog manager (modal dialogs, or isDialogMessage in a loop of
// one's own): Enter gives the default button's command (IDOK where there is
// none), Escape gives IDCANCEL. The close box sends WM_CLOSE; when the dialog
// procedure does not handle it, the dialog manager turns it into IDCANCEL.
#pragma once

#include "platform/winsys/messages.h"
#include "platform/winsys/resources.h"

namespace winsys {

// Runs the named template as a modal dialog and returns endDialog's result;
// -1 when the template is missing.
int64_t dialogBoxParam(Hinstance instance, const char* templateName, Hwnd owner, DlgProc proc,
                       LParam initParam);
// Creates a modeless dialog; nullptr when the template is missing.
Hwnd createDialogParam(Hinstance instance, const char* templateName, Hwnd owner, DlgProc proc,
                       LParam initParam);
// Ends a modal dialog with the result (after the current message); a modeless
// dialog is hidden.
bool endDialog(Hwnd dialog, int64_t result);
// Handles the dialog manager's keys for `dialog` (see above). True when the
// message was consumed.
bool isDialogMessage(Hwnd dialog, const Msg& msg);
// Keys of a dialog's own commands: a key of the table pressed anywhere in the
// dialog sends the table's command to the dialog as WM_COMMAND (notification
// CMD_FROM_ACCELERATOR). The table stays the caller's, who removes it
// (nullptr) before destroying it.
bool setDialogAccelerators(Hwnd dialog, Haccel table);
// Offers a key message to the accelerators of the dialog that holds its
// window; true when one took it (the message is then not to be dispatched).
// Modal loops and automation::pumpMessages do this themselves.
bool translateDialogAccelerator(const Msg& msg);
// The dialog manager's default handling, used for messages the dialog
// procedure leaves.
LResult defDialogProc(Hwnd dialog, uint32_t message, WParam wParam, LParam lParam);

Hwnd getDlgItem(Hwnd dialog, int32_t id);
LResult sendDlgItemMessage(Hwnd dialog, int32_t id, uint32_t message, WParam wParam, LParam lParam);
bool setDlgItemText(Hwnd dialog, int32_t id, const char* text);
// At most capacity - 1 characters and a NUL; returns the number copied.
int32_t getDlgItemText(Hwnd dialog, int32_t id, char* buffer, int32_t capacity);
bool setDlgItemInt(Hwnd dialog, int32_t id, uint32_t value);
// The field as an unsigned decimal number. Text that is no valid unsigned
// number (empty, negative, letters, trailing characters such as "12abc",
// more than 32 bits) gives 0 and *ok false.
uint32_t getDlgItemInt(Hwnd dialog, int32_t id, bool* ok = nullptr);
bool checkDlgButton(Hwnd dialog, int32_t id, uint32_t check);
uint32_t isDlgButtonChecked(Hwnd dialog, int32_t id);
// Checks `check` and unchecks every other button with an identifier in first..last.
bool checkRadioButton(Hwnd dialog, int32_t first, int32_t last, int32_t check);

// Reads an unsigned decimal number the way getDlgItemInt does.
bool parseUnsigned(const char* text, uint32_t& out);

}  // namespace winsys
