// Loads the built blitdrv by path and binds its 29 exports by name, the way
// the editor does, on a window of its own in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfxdriver/exports.h"
#include "platform/display/test_hooks.h"
#include "platform/winsys/library.h"
#include "platform/winsys/types.h"
#include "tests/support/scratch_dir.h"

namespace driver_test {

// The exports in the editor's binding order.
struct GfxApi {
    decltype(&::gfxGetVersion) gfxGetVersion;
    decltype(&::gfxInit) gfxInit;
    decltype(&::gfxSetWnd) gfxSetWnd;
    decltype(&::gfxShutdown) gfxShutdown;
    decltype(&::gfxSwitchToFullScreen) gfxSwitchToFullScreen;
    decltype(&::gfxSwitchToWindowed) gfxSwitchToWindowed;
    decltype(&::gfxSwitchResolution) gfxSwitchResolution;
    decltype(&::gfxCreateImage) gfxCreateImage;
    decltype(&::gfxFreeImage) gfxFreeImage;
    decltype(&::gfxCopyPixelData) gfxCopyPixelData;
    decltype(&::gfxClipWnd) gfxClipWnd;
    decltype(&::gfxClipImage) gfxClipImage;
    decltype(&::gfxGetScreenImage) gfxGetScreenImage;
    decltype(&::gfxBlitImage) gfxBlitImage;
    decltype(&::gfxScaleBlitImage) gfxScaleBlitImage;
    decltype(&::gfxRotScaleImage) gfxRotScaleImage;
    decltype(&::gfxSetPixel) gfxSetPixel;
    decltype(&::gfxGetPixel) gfxGetPixel;
    decltype(&::gfxLine) gfxLine;
    decltype(&::gfxRect) gfxRect;
    decltype(&::gfxEllipse) gfxEllipse;
    decltype(&::gfxDirectBlitImage) gfxDirectBlitImage;
    decltype(&::gfxSetRenderDest) gfxSetRenderDest;
    decltype(&::gfxShowPage) gfxShowPage;
    decltype(&::gfxPackPixel) gfxPackPixel;
    decltype(&::gfxUnPackPixel) gfxUnPackPixel;
    decltype(&::gfxImageWidth) gfxImageWidth;
    decltype(&::gfxImageHeight) gfxImageHeight;
    decltype(&::gfxPaletteMorph) gfxPaletteMorph;
};

extern const char* const kExportNames[29];

// Binds every name; false when any is missing.
bool bind(winsys::Library* library, GfxApi& api);

winsys::Hwnd makeWindow(int32_t outerWidth, int32_t outerHeight);
void closeWindow(winsys::Hwnd window);

// Raw client pixels of a rectangle, row after row.
std::vector<uint32_t> clientPixels(winsys::Hwnd window, int32_t x, int32_t y, int32_t w, int32_t h);

// "blitdrv.log" without its four header lines.
std::vector<std::string> logLines();

// Parameter: the desktop's bits per pixel (32 or 16).
class DriverTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override;
    void TearDown() override;

    int bits() const { return GetParam(); }
    // Windowed gfxInit at 600 by 450 on `window`.
    void init();
    // Uploads pixels into a new image of w by h.
    GfxImage upload(const std::vector<uint32_t>& pixels, int32_t w, int32_t h);
    // Presents the screen image one to one and reads the client back.
    std::vector<uint32_t> shown(int32_t x, int32_t y, int32_t w, int32_t h);
    // Clears the screen image to `value`.
    void clearScreen(int32_t value = 0);

    testing_support::ScratchDir scratch;
    winsys::Library* library = nullptr;
    GfxApi api{};
    winsys::Hwnd window = nullptr;
};

}  // namespace driver_test
