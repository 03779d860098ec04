// The editor's binding of the graphics driver: the 29 driver exports looked
// up by name in the library named by the configuration. Every other part of
// the editor calls the driver through `gfx`.
#pragma once

#include "platform/winsys/types.h"

#include <cstdint>

// Driver images cross as opaque 32-bit handles, 0 for none.
using GfxHandle = uint32_t;

// name, result, parameters; in the order of resolution.
#define TRX_GFX_EXPORTS(X)                                                                           \
    X(gfxGetVersion, int32_t, ())                                                                    \
    X(gfxInit, bool, (winsys::Hwnd, int32_t, int32_t, int32_t, bool))                                \
    X(gfxSetWnd, bool, (winsys::Hwnd))                                                               \
    X(gfxShutdown, void, ())                                                                         \
    X(gfxSwitchToFullScreen, bool, ())                                                               \
    X(gfxSwitchToWindowed, bool, ())                                                                 \
    X(gfxSwitchResolution, bool, (int32_t, int32_t))                                                 \
    X(gfxCreateImage, GfxHandle, (int32_t, int32_t))                                                 \
    X(gfxFreeImage, bool, (GfxHandle))                                                               \
    X(gfxCopyPixelData, bool, (GfxHandle, const uint32_t*, int32_t, int32_t))                        \
    X(gfxClipWnd, bool, (int32_t, int32_t, int32_t, int32_t))                                        \
    X(gfxClipImage, bool, (GfxHandle, int32_t, int32_t, int32_t, int32_t))                           \
    X(gfxGetScreenImage, GfxHandle, ())                                                              \
    X(gfxBlitImage, bool, (GfxHandle, int32_t, int32_t, bool))                                       \
    X(gfxScaleBlitImage, bool, (GfxHandle, int32_t, int32_t, int32_t, int32_t, bool))                \
    X(gfxRotScaleImage, bool, (GfxHandle, int32_t, int32_t, int32_t, int32_t, bool))                 \
    X(gfxSetPixel, bool, (GfxHandle, int32_t, int32_t, int32_t))                                     \
    X(gfxGetPixel, int32_t, (GfxHandle, int32_t, int32_t))                                           \
    X(gfxLine, bool, (GfxHandle, int32_t, int32_t, int32_t, int32_t, int32_t))                       \
    X(gfxRect, bool, (GfxHandle, int32_t, int32_t, int32_t, int32_t, int32_t, bool))                 \
    X(gfxEllipse, bool, (GfxHandle, int32_t, int32_t, int32_t, int32_t, int32_t, bool))              \
    X(gfxDirectBlitImage, bool, (GfxHandle, int32_t, int32_t, int32_t, int32_t, bool))               \
    X(gfxSetRenderDest, bool, (GfxHandle))                                                           \
    X(gfxShowPage, bool, ())                                                                         \
    X(gfxPackPixel, int32_t, (int32_t, int32_t, int32_t, int32_t))                                   \
    X(gfxUnPackPixel, bool, (int32_t, int32_t*, int32_t*, int32_t*))                                 \
    X(gfxImageWidth, int32_t, (GfxHandle))                                                           \
    X(gfxImageHeight, int32_t, (GfxHandle))                                                          \
    X(gfxPaletteMorph, bool, (int32_t, int32_t, int32_t))

struct GfxApi {
#define TRX_GFX_FIELD(name, result, params) result(*name) params;
    TRX_GFX_EXPORTS(TRX_GFX_FIELD)
#undef TRX_GFX_FIELD
};

constexpr int kGfxExportCount = 29;
// The export names in the order of resolution.
extern const char* const kGfxExportNames[kGfxExportCount];

// The driver table. While no driver is bound every entry is an inert
// function that does nothing and gives 0, so a stray call never jumps into a
// library that is gone.
extern GfxApi gfx;

// Loads the library and binds all 29 exports. A missing library or a missing
// name leaves nothing loaded and gives false.
bool loadGfxDriver(const char* path);
// If a driver is loaded: gfxShutdown, then unload. Harmless otherwise.
void unloadGfxDriver();
bool gfxDriverLoaded();
// Changes with every load and unload, so what was made with one driver is
// known not to belong to the next.
uint32_t gfxDriverGeneration();
