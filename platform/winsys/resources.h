// Resources are plain C++ data tables that a program registers once at start:
// menus, accelerator tables, bitmaps and icons under numeric identifiers,
// dialog templates under names (looked up without regard to letter case).
// The window system keeps pointers to the tables, not copies, so they must
// live as long as the program (static data is the normal case).
//
// Menus are a flat list. POPUP opens a submenu (or a top-level menu of a menu
// bar) with the entry's text; the entries up to its END belong to it. ITEM is
// a command with its identifier; SEPARATOR a line. Texts mark the mnemonic
// with '&' and may hold a '\t' followed by a shortcut label, shown in a column
// of its own and never acting as a key.
//
//     const MenuEntry kMenu[] = {
//         {MenuEntry::POPUP, "&File"},
//             {MenuEntry::ITEM, "&Open\tCtrl+O", 40002},
//             {MenuEntry::SEPARATOR},
//             {MenuEntry::ITEM, "E&xit", 40005},
//         {MenuEntry::END},
//     };
//
// A menu resource used for a pop-up menu has one POPUP whose items are the
// pop-up's items (getSubMenu(menu, 0) gives it).
//
// Accelerators: a virtual key (keys.h) with the modifiers that must be held,
// exactly, and the command sent as WM_COMMAND.
//
// Bitmaps are width x height pixels, rows from the top. With a palette
// (paletteSize 1..256 entries of 0xRRGGBB) each pixel is one byte, an index
// into it; without one (palette nullptr) the pixels are 32-bit 0xAARRGGBB
// values, 4 bytes each in memory order of a uint32_t. A tool-bar strip holds
// its images side by side.
//
// Dialog templates give position and size in dialog units of the template's
// font: a quarter of its average character width across, an eighth of its
// height down (x px = du * 6 / 4, y px = du * 13 / 8 for the classic 8-point
// face and for the substitute chosen when that face is missing), the
// caption, the window style (window_class.h: WS_CAPTION, WS_SYSMENU,
// DS_MODALFRAME or WS_THICKFRAME, WS_VSCROLL; without WS_VISIBLE a modeless
// dialog stays hidden until shown), an optional menu resource and the
// controls. Each control has its kind, identifier (-1 for none), text,
// position and size in dialog units and flags (WS_DISABLED, WS_GROUP to start
// a new group of radio buttons, WS_TABSTOP).
#pragma once

#include "platform/winsys/types.h"

namespace winsys {

struct MenuEntry {
    enum Kind : uint8_t { ITEM, SEPARATOR, POPUP, END };
    Kind kind = ITEM;
    const char* text = nullptr;
    uint32_t id = 0;
    uint32_t flags = 0;     // MF_GRAYED, MF_CHECKED (menu.h)
};

constexpr uint8_t ACC_SHIFT = 0x01;
constexpr uint8_t ACC_CONTROL = 0x02;
constexpr uint8_t ACC_ALT = 0x04;

struct AccelEntry {
    uint8_t modifiers = 0;   // ACC_*
    uint16_t key = 0;        // virtual key
    uint16_t command = 0;
};

struct BitmapResource {
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* palette = nullptr;  // 0xRRGGBB entries, or nullptr
    int32_t paletteSize = 0;
    const void* pixels = nullptr;       // bytes (palette) or 0xAARRGGBB values
};

enum class ControlKind : uint8_t {
    PUSHBUTTON,
    DEFPUSHBUTTON,      // the default button: Enter gives its command
    CHECKBOX,           // checks and unchecks itself when clicked
    RADIOBUTTON,        // checks itself and unchecks the others of its group
    GROUPBOX,
    EDIT,
    NUMBEREDIT,         // an edit field that takes digits only when typing
    LTEXT,              // static texts, left, right or centred
    RTEXT,
    CTEXT,
    HSCROLLBAR,
    VSCROLLBAR,
};

struct DialogControl {
    ControlKind kind = ControlKind::LTEXT;
    int32_t id = -1;
    const char* text = "";
    int32_t x = 0, y = 0, width = 0, height = 0;   // dialog units
    uint32_t style = 0;                             // WS_DISABLED, WS_GROUP, WS_TABSTOP
};

struct DialogTemplate {
    const char* name = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;   // dialog units
    const char* caption = "";
    uint32_t style = 0;
    int32_t fontSize = 8;
    const char* fontName = "MS Sans Serif";
    int32_t menuId = 0;                             // 0: no menu
    const DialogControl* controls = nullptr;
    int32_t controlCount = 0;
};

// Registering an identifier or name again replaces the entry. False for bad
// input (no entries, an unbalanced menu, a bitmap without pixels).
bool registerMenu(int32_t id, const MenuEntry* entries, int32_t count);
bool registerAccelerators(int32_t id, const AccelEntry* entries, int32_t count);
bool registerBitmap(int32_t id, const BitmapResource& bitmap);
bool registerIcon(int32_t id, const BitmapResource& icon);
bool registerDialog(const DialogTemplate& dialog);

const DialogTemplate* findDialog(const char* name);
// The registered templates in the order they were first registered.
int32_t dialogCount();
const DialogTemplate* dialogAt(int32_t index);
const BitmapResource* findBitmap(int32_t id);

}  // namespace winsys
