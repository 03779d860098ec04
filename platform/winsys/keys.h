// Virtual keys: the key itself, independent of the character it gives. Digits
// and letters use their ASCII codes ('0'-'9', 'A'-'Z') whatever Shift says, so
// Shift+1 is the key '1' with Shift held.
#pragma once

#include <cstdint>

namespace winsys {

constexpr uint16_t VK_BACK = 0x08;
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;

constexpr uint16_t VK_SHIFT = 0x80;
constexpr uint16_t VK_CONTROL = 0x81;
constexpr uint16_t VK_MENU = 0x82;          // Alt
constexpr uint16_t VK_LEFT = 0x84;
constexpr uint16_t VK_UP = 0x85;
constexpr uint16_t VK_RIGHT = 0x86;
constexpr uint16_t VK_DOWN = 0x87;
constexpr uint16_t VK_PRIOR = 0x88;         // page up
constexpr uint16_t VK_NEXT = 0x89;          // page down
constexpr uint16_t VK_HOME = 0x8A;
constexpr uint16_t VK_END = 0x8B;
constexpr uint16_t VK_INSERT = 0x8C;
constexpr uint16_t VK_DELETE = 0x8D;
constexpr uint16_t VK_F1 = 0x90;            // VK_F1 + n - 1 for Fn, n up to 24
constexpr uint16_t VK_F2 = VK_F1 + 1;
constexpr uint16_t VK_F3 = VK_F1 + 2;
constexpr uint16_t VK_F4 = VK_F1 + 3;
constexpr uint16_t VK_F10 = VK_F1 + 9;
constexpr uint16_t VK_F12 = VK_F1 + 11;
// Punctuation keys of the main block, named after their unshifted US symbol.
constexpr uint16_t VK_MINUS = 0xB0;
constexpr uint16_t VK_EQUALS = 0xB1;
constexpr uint16_t VK_LBRACKET = 0xB2;
constexpr uint16_t VK_RBRACKET = 0xB3;
constexpr uint16_t VK_SEMICOLON = 0xB4;
constexpr uint16_t VK_QUOTE = 0xB5;
constexpr uint16_t VK_GRAVE = 0xB6;
constexpr uint16_t VK_BACKSLASH = 0xB7;
constexpr uint16_t VK_COMMA = 0xB8;
constexpr uint16_t VK_PERIOD = 0xB9;
constexpr uint16_t VK_SLASH = 0xBA;
constexpr uint16_t VK_NUMPAD0 = 0xC0;       // VK_NUMPAD0 + n

// The virtual key of a key of an XKB keyboard, from its keycode (evdev
// numbering plus 8) and the keysym of its first level in the current group:
// the digit row by place, letters as the layout has them, other keys by
// their symbol or their place on a US keyboard. 0 when none fits.
uint16_t virtualKeyOfXkbKey(uint32_t keycode, uint32_t unshiftedKeysym);

}  // namespace winsys
