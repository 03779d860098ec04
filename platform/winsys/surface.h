// Client surfaces: every window has a pixel buffer for its client area in the
// desktop format, drawn beneath its child controls. The display layer writes
// into it and then asks winsys to show the changed rectangle.
#pragma once

#include "platform/winsys/types.h"

namespace winsys {

// The desktop pixel format: 32 bits (masks FF0000, FF00, FF) or 16 bits 5-6-5.
struct PixelFormat {
    int32_t bitsPerPixel = 32;
    uint32_t redMask = 0xFF0000;
    uint32_t greenMask = 0xFF00;
    uint32_t blueMask = 0xFF;
};

PixelFormat desktopFormat();
// Chooses the desktop format (32 or 16); existing client surfaces are cleared
// and take the new format. Tests use both.
bool setDesktopFormat(int32_t bitsPerPixel);

// A locked view of a window's client surface. The buffer always matches the
// current client size; its content survives until the client size changes.
struct SurfaceLock {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;          // bytes per row
    int32_t bitsPerPixel = 0;
};

bool lockClientSurface(Hwnd window, SurfaceLock& out);
// Ends the lock; `changed` (client coordinates, clipped to the surface) is
// shown on screen. nullptr shows nothing.
void unlockClientSurface(Hwnd window, const Rect* changed);

// Screen gamma: three tables of 256 16-bit entries applied to every client
// surface when it is shown on screen (not to the stored pixels). nullptr
// switches the ramp off.
void setScreenGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue);

// Shows a top-level window over the whole screen (full-screen display modes).
bool setWindowFullScreen(Hwnd window, bool fullScreen);

}  // namespace winsys
