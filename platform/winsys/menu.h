// Menus, pop-up menus and accelerator tables, made from resource tables
// (resources.h).
//
// Choosing a menu item queues WM_COMMAND (the item's identifier, notification
// CMD_FROM_MENU, lParam 0) for the window that owns the menu bar or the pop-up.
#pragma once

#include "platform/winsys/messages.h"
#include "platform/winsys/resources.h"

namespace winsys {

constexpr uint32_t MF_GRAYED = 0x0001;
constexpr uint32_t MF_CHECKED = 0x0002;

// Flags of trackPopupMenu.
constexpr uint32_t TPM_LEFTBUTTON = 0x0000;
constexpr uint32_t TPM_RIGHTBUTTON = 0x0002;   // the right button chooses items too
constexpr uint32_t TPM_RETURNCMD = 0x0100;     // return the command instead of queuing it

// A new menu from resource `id`; nullptr when there is none. The caller owns it
// unless it becomes a window's menu bar (the window then destroys it).
Hmenu loadMenu(Hinstance instance, int32_t id);
void destroyMenu(Hmenu menu);
// The n-th submenu (owned by its menu), nullptr when there is none.
Hmenu getSubMenu(Hmenu menu, int32_t index);
int32_t getMenuItemCount(Hmenu menu);
// The identifier of item `index`, 0 for separators, -1 for submenus or a bad index.
int32_t getMenuItemId(Hmenu menu, int32_t index);
// The item's text as given (with '&' and the tab column), into buffer.
int32_t getMenuItemText(Hmenu menu, int32_t index, char* buffer, int32_t capacity);
// By command identifier, searching submenus too. False when no item has it.
bool enableMenuItem(Hmenu menu, uint32_t id, bool enable);
bool checkMenuItem(Hmenu menu, uint32_t id, bool check);
// The item's MF_GRAYED and MF_CHECKED flags; kNoMenuItem when no item has the id.
constexpr uint32_t kNoMenuItem = ~0u;
uint32_t getMenuState(Hmenu menu, uint32_t id);

// Gives a top-level window its menu bar (nullptr removes it); the window owns
// it from then on and destroys the previous one.
bool setMenu(Hwnd window, Hmenu menu);
Hmenu getMenu(Hwnd window);

// Shows the pop-up at a screen point and waits until an item is chosen or the
// menu is dismissed. The chosen command goes to `owner` as WM_COMMAND; the
// result is true when an item was chosen (with TPM_RETURNCMD: its identifier,
// 0 for none).
int32_t trackPopupMenu(Hmenu popup, uint32_t flags, int32_t x, int32_t y, Hwnd owner);

Haccel loadAccelerators(Hinstance instance, int32_t id);
Haccel createAcceleratorTable(const AccelEntry* entries, int32_t count);
void destroyAcceleratorTable(Haccel table);
// For WM_KEYDOWN and WM_SYSKEYDOWN: when the key with exactly the held Shift,
// Ctrl and Alt (msg.keyState) is in the table, sends WM_COMMAND (command,
// notification CMD_FROM_ACCELERATOR, lParam 0) to `window` and returns true.
// The message is then not to be translated or dispatched.
bool translateAccelerator(Hwnd window, Haccel table, const Msg& msg);

}  // namespace winsys
