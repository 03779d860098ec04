// Basic types of the window system: handles, geometry and message parameters.
// Code above winsys includes only winsys headers, never Qt's.
#pragma once

#include <cstdint>

namespace winsys {

struct Window;          // a window or a control; owned by winsys
struct Library;         // a loaded dynamic library
struct MenuObject;      // a menu or pop-up menu
struct AccelTable;      // an accelerator table

using Hwnd = Window*;   // nullptr is "none"
using WParam = uint64_t;
using LParam = int64_t;
using LResult = int64_t;
using WndProc = LResult (*)(Hwnd, uint32_t message, WParam, LParam);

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
