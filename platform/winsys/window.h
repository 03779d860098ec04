// Window geometry used by the editor and by the graphics driver. The rest of
// the window API (classes, creation, messages, controls) lives beside it.
#pragma once

#include "platform/winsys/types.h"

namespace winsys {

bool isWindow(Hwnd window);

// Client area in client coordinates: (0, 0, width, height).
bool getClientRect(Hwnd window, Rect& out);

// Outer rectangle (frame included) in screen coordinates.
bool getWindowRect(Hwnd window, Rect& out);

bool clientToScreen(Hwnd window, Point& point);
bool screenToClient(Hwnd window, Point& point);

// Moves and sizes the outer rectangle (screen coordinates for top-level
// windows, parent client coordinates for child windows).
bool moveWindow(Hwnd window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);

}  // namespace winsys
