/*
 * Loads the driver library, resolves its entry points into a table of function pointers, and gives
 * each test a fresh window to draw on. Setup prepares the simulated display, then the library, the
 * table and the window; starting the driver is left to the test through init(), so a test can set
 * environment variables first. Results are checked by presenting the screen image and reading raw
 * pixels back from the window's client surface, or by reading the driver's log.
 */
#include "tests/gfxdriver/driver_fixture.h"

#include <cstring>

#include "platform/winsys/surface.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

namespace driver_test {

// The order must match the members of GfxApi, because bind() pairs names and members by index
// alone.
const char* const kExportNames[29] = {
    "gfxGetVersion",     "gfxInit",          "gfxSetWnd",         "gfxShutdown",        "gfxSwitchToFullScreen",
    "gfxSwitchToWindowed", "gfxSwitchResolution", "gfxCreateImage", "gfxFreeImage",     "gfxCopyPixelData",
    "gfxClipWnd",        "gfxClipImage",     "gfxGetScreenImage", "gfxBlitImage",       "gfxScaleBlitImage",
    "gfxRotScaleImage",  "gfxSetPixel",      "gfxGetPixel",       "gfxLine",            "gfxRect",
    "gfxEllipse",        "gfxDirectBlitImage", "gfxSetRenderDest", "gfxShowPage",       "gfxPackPixel",
    "gfxUnPackPixel",    "gfxImageWidth",    "gfxImageHeight",    "gfxPaletteMorph",
};

bool bind(winsys::Library* library, GfxApi& api)
{
    // This catches a changed member count, but not two entries swapped between the table and the
    // struct.
    static_assert(sizeof(GfxApi) == 29 * sizeof(void*));
    void** slots = reinterpret_cast<void**>(&api);
    for (int i = 0; i < 29; ++i) {
        slots[i] = winsys::getProcAddress(library, kExportNames[i]);
        // Stops at the first missing name, leaving the earlier slots filled and the later ones as
        // they were.
        if (!slots[i])
            return false;
    }
    return true;
}

namespace {

winsys::LResult testProc(winsys::Hwnd w, uint32_t m, winsys::WParam wp, winsys::LParam lp)
{
    return winsys::defWindowProc(w, m, wp, lp);
}

}  // namespace

winsys::Hwnd makeWindow(int32_t outerWidth, int32_t outerHeight)
{
    // The static initializer registers the class on the first call only; later calls reuse that
    // result, including a failure.
    static bool registered = [] {
        winsys::WindowClass c;
        c.proc = testProc;
        c.instance = winsys::currentInstance();
        c.background = winsys::NO_BRUSH;
        c.name = "BlitdrvTestWindow";
        return winsys::registerClass(c);
    }();
    if (!registered)
        return nullptr;
    return winsys::createWindow("BlitdrvTestWindow", "blitdrv test", winsys::WS_OVERLAPPEDWINDOW, 40, 40,
                                outerWidth, outerHeight, nullptr, nullptr, winsys::currentInstance(), nullptr);
}

void closeWindow(winsys::Hwnd window)
{
    if (window)
        winsys::destroyWindow(window);
}

std::vector<uint32_t> clientPixels(winsys::Hwnd window, int32_t x, int32_t y, int32_t w, int32_t h)
{
    std::vector<uint32_t> out;
    winsys::SurfaceLock lk;
    if (!winsys::lockClientSurface(window, lk))
        return out;
    const int32_t bytes = lk.bitsPerPixel / 8;
    for (int32_t r = y; r < y + h; ++r)
        for (int32_t c = x; c < x + w; ++c) {
            uint32_t v = 0xDEADBEEF;  // outside the surface
            if (r >= 0 && c >= 0 && r < lk.height && c < lk.width) {
                // Zeroed first because a 16-bit pixel fills just two of the four bytes, and the
                // marker's remaining bytes would otherwise show in the value.
                v = 0;
                std::memcpy(&v, lk.pixels + r * lk.pitch + c * bytes, size_t(bytes));
            }
            out.push_back(v);
        }
    winsys::unlockClientSurface(window, nullptr);
    return out;
}

std::vector<std::string> logLines()
{
    const std::string text = testing_support::readText("blitdrv.log");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        // Skips the two-byte line break. For "a\r\nb" start goes 0, 3, 6, and 6 is past the size
        // of 4, so an unterminated last line is kept and the loop ends.
        start = end + 2;
    }
    // A log of fewer than four lines is returned whole.
    if (lines.size() >= 4)
        lines.erase(lines.begin(), lines.begin() + 4);
    return lines;
}

void DriverTest::SetUp()
{
    display::testing::reset();
    ASSERT_TRUE(display::testing::setDesktopFormat(bits()));
    library = winsys::loadLibrary(BLITDRV_PATH);
    ASSERT_NE(library, nullptr) << BLITDRV_PATH;
    ASSERT_TRUE(bind(library, api));
    window = makeWindow(640, 500);
    ASSERT_NE(window, nullptr);
}

void DriverTest::TearDown()
{
    // Runs even when an assertion in SetUp() failed, so the library may be null. Shutdown has to
    // precede the unload, since the pointers in api lead into the library.
    if (library) {
        api.gfxShutdown();
        winsys::freeLibrary(library);
    }
    closeWindow(window);
    display::testing::reset();
    display::testing::setDesktopFormat(32);
    EXPECT_EQ(display::testing::liveSurfaces(), 0);
    EXPECT_EQ(display::testing::liveObjects(), 0);
}

void DriverTest::init()
{
    ASSERT_TRUE(api.gfxInit(window, 600, 450, 16, false));
}

GfxImage DriverTest::upload(const std::vector<uint32_t>& pixels, int32_t w, int32_t h)
{
    // The caller owns the returned image and must supply at least w * h pixels.
    GfxImage image = api.gfxCreateImage(w, h);
    EXPECT_NE(image, 0u);
    EXPECT_TRUE(api.gfxCopyPixelData(image, pixels.data(), w, h));
    return image;
}

std::vector<uint32_t> DriverTest::shown(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The clip matches the 600 by 450 size that init() passes.
    api.gfxClipWnd(0, 0, 600, 450);
    EXPECT_TRUE(api.gfxShowPage());
    return clientPixels(window, x, y, w, h);
}

void DriverTest::clearScreen(int32_t value)
{
    const GfxImage screen = api.gfxGetScreenImage();
    api.gfxRect(screen, 0, 0, api.gfxImageWidth(screen), api.gfxImageHeight(screen), value, true);
}

}  // namespace driver_test
