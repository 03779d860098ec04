// Basic types of the window system: handles, geometry and message parameters.
// Code above winsys includes only winsys headers, never Qt's.
#pragma once

#include <cstdint>

namespace winsys {

struct Window;          // a window or a control; owned by winsys
struct Library;         // a loaded dynamic library
struct MenuObject;      // a menu or pop-up menu
struct AccelTable;      // an accelerator table
struct Module;          // a program module; resources are looked up through it

using Hwnd = Window*;   // nullptr is "none"
using WParam = uint64_t;
using LParam = int64_t;
using LResult = int64_t;
using WndProc = LResult (*)(Hwnd, uint32_t message, WParam, LParam);
// Dialog procedures return non-zero for a message they handled; the dialog
// manager's own handling runs for the others.
using DlgProc = LResult (*)(Hwnd, uint32_t message, WParam, LParam);
using Hinstance = Module*;
using Hmenu = MenuObject*;
using Haccel = AccelTable*;

// Packing helpers for message parameters.
constexpr uint16_t loWord(uint64_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t hiWord(uint64_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
constexpr uint32_t makeLong(uint16_t lo, uint16_t hi) { return static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16); }

// Right and bottom are exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

}  // namespace winsys
