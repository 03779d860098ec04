// The 29 exports of blitdrv under their undecorated names. Images cross as
// 32-bit handles (0 = none); a stale or unknown handle acts as none.
#pragma once

#include <cstdint>

#include "platform/winsys/types.h"

// C linkage leaves parameter types out of the symbol, so a changed signature still links with old
// callers; change both sides together. It also rules out overloads. Default visibility keeps the
// names exported even in a build that hides symbols.
#define BLITDRV_EXPORT extern "C" __attribute__((visibility("default")))

using GfxImage = uint32_t;

BLITDRV_EXPORT int32_t gfxGetVersion();
BLITDRV_EXPORT bool gfxInit(winsys::Hwnd window, int32_t width, int32_t height, int32_t bitsPerPixel, bool fullScreen);
BLITDRV_EXPORT bool gfxSetWnd(winsys::Hwnd window);
BLITDRV_EXPORT void gfxShutdown();
BLITDRV_EXPORT bool gfxSwitchToFullScreen();
BLITDRV_EXPORT bool gfxSwitchToWindowed();
BLITDRV_EXPORT bool gfxSwitchResolution(int32_t width, int32_t height);
BLITDRV_EXPORT GfxImage gfxCreateImage(int32_t width, int32_t height);
// Freeing moves the slot to its next generation, so the old handle does not match a new image
// placed in the same slot.
BLITDRV_EXPORT bool gfxFreeImage(GfxImage image);
// No length comes with the pointer: width and height are the only measure of the buffer.
BLITDRV_EXPORT bool gfxCopyPixelData(GfxImage image, const uint32_t* pixels, int32_t width, int32_t height);
BLITDRV_EXPORT bool gfxClipWnd(int32_t left, int32_t top, int32_t right, int32_t bottom);
// These are edges, not a size: CImage holds the full clip of a 64x32 image as 0, 0, 64, 32, so
// right and bottom lie one past the last pixel.
BLITDRV_EXPORT bool gfxClipImage(GfxImage image, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The result is signed, so a value with its top bit set reads as negative: 0xFF000000 is
// -16777216.
BLITDRV_EXPORT int32_t gfxPackPixel(int32_t red, int32_t green, int32_t blue, int32_t alpha);
BLITDRV_EXPORT bool gfxUnPackPixel(int32_t value, int32_t* red, int32_t* green, int32_t* blue);
BLITDRV_EXPORT bool gfxShowPage();
BLITDRV_EXPORT bool gfxBlitImage(GfxImage image, int32_t x, int32_t y, bool transparent);
BLITDRV_EXPORT bool gfxScaleBlitImage(GfxImage image, int32_t x, int32_t y, int32_t width, int32_t height,
                                      bool transparent);
// Angle and percent are integers, so a caller cannot pass fractions of either.
BLITDRV_EXPORT bool gfxRotScaleImage(GfxImage image, int32_t x, int32_t y, int32_t angle, int32_t percent,
                                     bool transparent);
BLITDRV_EXPORT bool gfxDirectBlitImage(GfxImage image, int32_t x, int32_t y, int32_t width, int32_t height,
                                       bool transparent);
BLITDRV_EXPORT bool gfxLine(GfxImage image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
BLITDRV_EXPORT bool gfxRect(GfxImage image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
                            bool filled);
// Placeholders: their arguments are not read and nothing is drawn.
BLITDRV_EXPORT bool gfxSetPixel(GfxImage image, int32_t x, int32_t y, int32_t colour);
BLITDRV_EXPORT int32_t gfxGetPixel(GfxImage image, int32_t x, int32_t y);
BLITDRV_EXPORT bool gfxEllipse(GfxImage image, int32_t x, int32_t y, int32_t radiusX, int32_t radiusY,
                               int32_t colour, bool filled);
BLITDRV_EXPORT bool gfxSetRenderDest(GfxImage image);
BLITDRV_EXPORT GfxImage gfxGetScreenImage();
BLITDRV_EXPORT int32_t gfxImageWidth(GfxImage image);
BLITDRV_EXPORT int32_t gfxImageHeight(GfxImage image);
BLITDRV_EXPORT bool gfxPaletteMorph(int32_t red, int32_t green, int32_t blue);
