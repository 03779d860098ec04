// Message boxes: modal, returning the button pressed (IDOK, IDYES, IDNO,
// messages.h). While a box is open the program's messages keep being
// dispatched; only the owner (when given) is disabled. A WM_QUIT ends the box
// with 0 and is queued again.
#pragma once

#include "platform/winsys/types.h"

namespace winsys {

constexpr uint32_t MB_OK = 0x0000;
constexpr uint32_t MB_YESNO = 0x0001;
constexpr uint32_t MB_YESNOCANCEL = 0x0003;   // IDYES, IDNO or IDCANCEL (also Escape)
constexpr uint32_t MB_TYPEMASK = 0x000F;
constexpr uint32_t MB_ICONSTOP = 0x0010;
constexpr uint32_t MB_ICONEXCLAMATION = 0x0020;
constexpr uint32_t MB_ICONINFORMATION = 0x0040;
constexpr uint32_t MB_ICONMASK = 0x00F0;
constexpr uint32_t MB_DEFBUTTON1 = 0x0000;
constexpr uint32_t MB_DEFBUTTON2 = 0x0100;
constexpr uint32_t MB_DEFBUTTON3 = 0x0200;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;   // stays above every other window

int32_t messageBox(Hwnd owner, const char* text, const char* caption, uint32_t flags);

}  // namespace winsys
