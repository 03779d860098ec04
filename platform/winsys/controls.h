// Controls: buttons, edit fields, static texts, the tool bar and the status
// bar. Controls are child windows of built-in classes; they report to their
// parent with queued WM_COMMAND messages (identifier, notification, the
// control as lParam).
#pragma once

#include "platform/winsys/messages.h"

namespace winsys {

// Built-in class names for createWindow.
constexpr const char* BUTTON_CLASS = "Button";
constexpr const char* EDIT_CLASS = "Edit";
constexpr const char* STATIC_CLASS = "Static";
constexpr const char* SCROLLBAR_CLASS = "ScrollBar";
constexpr const char* TOOLBAR_CLASS = "ToolBar";
constexpr const char* STATUSBAR_CLASS = "StatusBar";

// Control styles (combined with the window styles of window_class.h, in the
// bits above them).
constexpr uint32_t BS_PUSHBUTTON = 0x00000000;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x00010000;
constexpr uint32_t BS_AUTOCHECKBOX = 0x00020000;
constexpr uint32_t BS_AUTORADIOBUTTON = 0x00030000;
constexpr uint32_t BS_GROUPBOX = 0x00040000;
constexpr uint32_t BS_TYPEMASK = 0x000F0000;
constexpr uint32_t ES_NUMBER = 0x00100000;
constexpr uint32_t SS_LEFT = 0x00000000;
constexpr uint32_t SS_RIGHT = 0x00200000;
constexpr uint32_t SS_CENTER = 0x00400000;
constexpr uint32_t SBS_HORZ = 0x00000000;
constexpr uint32_t SBS_VERT = 0x00800000;

// Buttons. A click queues WM_COMMAND with notification BN_CLICKED; check boxes
// and radio buttons change their check first.
constexpr uint16_t BN_CLICKED = 0;
constexpr uint32_t BST_UNCHECKED = 0;
constexpr uint32_t BST_CHECKED = 1;
constexpr uint32_t BM_GETCHECK = 0x0300;
constexpr uint32_t BM_SETCHECK = 0x0301;   // wParam: BST_*
constexpr uint32_t BM_CLICK = 0x0302;      // as if the user clicked it
// Edit fields: the longest text the user may type (0: no limit).
constexpr uint32_t EM_LIMITTEXT = 0x0310;

// Tool bar. Button states are bit sets; a click on an enabled button queues
// WM_COMMAND (the button's command, BN_CLICKED, the tool bar as lParam) for
// the tool bar's parent. The tool bar lays itself out along the top edge of its
// parent when it receives WM_SIZE; its height is fixed from its creation on.
constexpr uint8_t TBSTATE_CHECKED = 0x01;
constexpr uint8_t TBSTATE_PRESSED = 0x02;
constexpr uint8_t TBSTATE_ENABLED = 0x04;
constexpr uint8_t TBSTYLE_BUTTON = 0x00;
constexpr uint8_t TBSTYLE_SEP = 0x01;
constexpr uint32_t TB_SETSTATE = 0x0320;     // wParam: command; lParam: state. Result: found
constexpr uint32_t TB_GETSTATE = 0x0321;     // wParam: command. Result: state, -1 if unknown
constexpr uint32_t TB_CHANGEBITMAP = 0x0322; // wParam: command; lParam: image index
constexpr uint32_t TB_GETBITMAP = 0x0323;    // wParam: command. Result: image index, -1 if unknown
constexpr uint32_t TB_BUTTONCOUNT = 0x0324;
// A button's tooltip. A button whose command is an item of the parent's menu
// when the tool bar is made starts with that item's text, its '&' marks and
// shortcut column left out.
constexpr uint32_t TB_SETTOOLTIP = 0x0325;   // wParam: command; lParam: const char*. Result: found
constexpr uint32_t TB_GETTOOLTIP = 0x0326;   // wParam: command; lParam: char* of 256. Result: length, -1 if unknown

struct ToolbarButton {
    int32_t image = 0;          // index into the bitmap strip
    int32_t command = 0;
    uint8_t state = TBSTATE_ENABLED;
    uint8_t style = TBSTYLE_BUTTON;
};

// A tool bar child of `parent` with the buttons, their images cut from bitmap
// resource `bitmapId` (a strip of imageCount images of imageWidth x
// imageHeight side by side), buttons of buttonWidth x buttonHeight.
Hwnd createToolbar(Hwnd parent, uint32_t style, int32_t id, int32_t imageCount,
                   Hinstance instance, int32_t bitmapId, const ToolbarButton* buttons,
                   int32_t buttonCount, int32_t buttonWidth, int32_t buttonHeight,
                   int32_t imageWidth, int32_t imageHeight);

// Status bar: parts given by their right edges in pixels, -1 for "to the right
// end". It lays itself out along the bottom edge of its parent on WM_SIZE.
constexpr int32_t SB_MAXPARTS = 32;
constexpr uint32_t SB_SETPARTS = 0x0330;     // wParam: count; lParam: const int32_t* right edges
constexpr uint32_t SB_GETPARTS = 0x0331;     // wParam: capacity; lParam: int32_t*. Result: count
constexpr uint32_t SB_SETTEXT = 0x0332;      // wParam: part (low byte); lParam: const char*
constexpr uint32_t SB_GETTEXT = 0x0333;      // wParam: part; lParam: char* of 256. Result: length
constexpr uint32_t SB_GETRECT = 0x0334;      // wParam: part; lParam: Rect*. Result: found
// lParam: int32_t[3]: the text's margin from a part's side edges, the border
// above and below, the gap between two parts (pixels). Result: 1
constexpr uint32_t SB_GETBORDERS = 0x0335;

Hwnd createStatusBar(uint32_t style, const char* text, Hwnd parent, int32_t id);

}  // namespace winsys
