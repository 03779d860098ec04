// The display's life: init, re-targeting, mode switches, presentation and
// shutdown.
#include <algorithm>
#include <cstdint>

#include "common/log.h"
#include "gfxdriver/driver_state.h"
#include "gfxdriver/export_guard.h"
#include "gfxdriver/exports.h"
#include "platform/winsys/window.h"

#include <cstdlib>
#include <string>

using namespace blitdrv;
using namespace display;

namespace {

// The log lies in the current folder, or in the folder an installed editor
// names for its logs, since it may be started from any folder.
std::string logFileName()
{
    // Only an absolute path is accepted; an unset, empty or relative value falls back to the
    // current folder.
    const char* folder = std::getenv("BLITDRV_LOG_DIR");
    if (!folder || folder[0] != '/')
        return "blitdrv.log";
    return std::string(folder) + "/blitdrv.log";
}

// The budget for images: BLITDRV_IMAGE_MEMORY_MB when it names a smaller
// one than the default.
int64_t imageBudget()
{
    const int64_t budget = defaultImageBudget();
    const char* text = std::getenv("BLITDRV_IMAGE_MEMORY_MB");
    if (!text || !*text)
        return budget;
    // The whole text must be a number, so "512MB" is refused because parsing stops at the M.
    // Values from 2^43 up are refused because shifting them left by 20 would not fit 64 bits;
    // "256" becomes 268435456 bytes. A refused value leaves the default budget.
    char* end = nullptr;
    const long long mib = std::strtoll(text, &end, 10);
    if (*end || mib < 0 || mib >= (int64_t(1) << 43))
        return budget;
    return std::min<int64_t>(budget, int64_t(mib) << 20);
}

// The back buffer is made together with the primary as one complex surface, so callers fetch it
// with getAttachedSurface after this succeeds.
Result createFlippingPrimary(DriverState& s)
{
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.backBufferCount = 1;
    return s.directDraw->createSurface(desc, &s.primary);
}

// Releases what a failed gfxInit made, so a later gfxInit starts over.
void undoInit(DriverState& s, bool modeChanged)
{
    // The clipper and primary go before the display object that made them, and the mode is
    // restored while that object still exists. Either of the first two may be null, depending on
    // how far gfxInit came, but directDraw must be set.
    if (s.clipper)
        s.clipper->release();
    if (s.primary)
        s.primary->release();
    if (modeChanged)
        s.directDraw->restoreDisplayMode();
    s.directDraw->release();
    s.clipper = nullptr;
    s.primary = nullptr;
    s.backBuffer = nullptr;
    s.directDraw = nullptr;
}

// Client size of the window gfxInit was given becomes width by height.
void makeClientFit(winsys::Hwnd window, int32_t width, int32_t height)
{
    winsys::Rect client, outer;
    if (!winsys::getClientRect(window, client) || !winsys::getWindowRect(window, outer))
        return;
    // A client larger than any surface the display offers could never be
    // drawn, so the window is not asked for one; sums are in 64 bits.
    constexpr int64_t kLargestSide = 16384;
    if (width > kLargestSide || height > kLargestSide)
        return;
    // The frame keeps its thickness: the outer size changes by as much as the client has to. With
    // an outer width of 816 around a client of 800, asking for 640 gives 816 + (640 - 800) = 656.
    // The window's top left corner stays where it is.
    const int64_t outerWidth = int64_t(outer.right) - outer.left + (int64_t(width) - client.width());
    const int64_t outerHeight = int64_t(outer.bottom) - outer.top + (int64_t(height) - client.height());
    if (outerWidth < 0 || outerHeight < 0 || outerWidth > INT32_MAX || outerHeight > INT32_MAX)
        return;
    winsys::moveWindow(window, outer.left, outer.top, int32_t(outerWidth), int32_t(outerHeight), true);
}

}  // namespace

int32_t gfxGetVersion()
{
    return 1;
}

// Builds the display objects, then the screen image, and marks the driver initialized at the very
// end. Each display step runs only while the result is not negative, so the first failure skips
// the rest and reaches one shared cleanup. Full screen flips between a primary and a back buffer;
// windowed mode has a plain primary with a clipper and no back buffer.
bool gfxInit(winsys::Hwnd window, int32_t width, int32_t height, int32_t bitsPerPixel, bool fullScreen)
try {
    logSetProgram("blitdrv v1");
    logStart(logFileName().c_str());
    DriverState& s = driver();
    // A running driver is left untouched; gfxShutdown must come first, or the objects already held
    // would be overwritten and leaked.
    if (s.initialized) {
        logWrite("dasdafljsdhlfjsd");
        return false;
    }
    s.modeWidth = width;
    s.modeHeight = height;
    // Kept in whole bytes; gfxSwitchToFullScreen multiplies by 8 to ask for the same depth, so 32
    // is stored as 4 and becomes 32 again.
    s.screenBytesPerPixel = bitsPerPixel / 8;
    s.window = window;
    s.fullScreen = fullScreen;

    logWrite("Directdrawcreate");
    if (directDrawCreate(&s.directDraw) != DD_OK) {
        s.directDraw = nullptr;
        return false;
    }

    Result r = DD_OK;
    // Tells undoInit whether the display mode was really switched, so a failure before that point
    // does not restore a mode that never changed.
    bool modeChanged = false;
    if (fullScreen) {
        logWrite("setcooperativelevel");
        // Exclusive access has to be granted before the display mode is set.
        r = s.directDraw->setCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
        if (r >= 0) {
            logWrite("setdisplaymode");
            r = s.directDraw->setDisplayMode(width, height, bitsPerPixel);
            modeChanged = r >= 0;
        }
        if (r >= 0) {
            logWrite("createsurface");
            r = createFlippingPrimary(s);
        }
        if (r >= 0) {
            logWrite("getattachedsurface");
            r = s.primary->getAttachedSurface(DDSCAPS_BACKBUFFER, &s.backBuffer);
        }
    } else {
        logWrite("setcooperativelevel (windowed)");
        r = s.directDraw->setCooperativeLevel(window, DDSCL_NORMAL);
        if (r >= 0) {
            logWrite("createsurface");
            // The windowed primary is the visible desktop itself, so the clipper made next is what
            // keeps blits inside the window's visible area.
            SurfaceDesc desc;
            desc.flags = DDSD_CAPS;
            desc.caps = DDSCAPS_PRIMARYSURFACE;
            r = s.directDraw->createSurface(desc, &s.primary);
        }
        if (r >= 0) {
            logWrite("createclipper");
            r = s.directDraw->createClipper(0, &s.clipper);
        }
        if (r >= 0) {
            logWrite("sethwnd");
            r = s.clipper->setHWnd(0, window);
        }
        if (r >= 0) {
            logWrite("Setclipper");
            r = s.primary->setClipper(s.clipper);
        }
        if (r >= 0) {
            logWrite("making client fit");
            makeClientFit(window, width, height);
        }
    }
    if (r < 0) {
        DDerr(r);
        undoInit(s, modeChanged);
        return false;
    }

    logWrite("Initing gamma stuff...");
    // Gamma control is optional: without it the pointer stays null, a line is logged and init
    // carries on. A failure to read the current ramp is likewise only logged.
    if (s.primary->queryGammaControl(&s.gammaControl) != DD_OK) {
        s.gammaControl = nullptr;
        logWrite("gfxInit: gamma init stuff failed!! :o");
    } else if (Result g = s.gammaControl->getGammaRamp(0, s.gammaRamp)) {
        DDerr(g);
    }

    logWrite("creating screen image...");
    // The budget is set before the first image is made, so the screen image is created with this
    // session's limit in place.
    s.imageBudget = imageBudget();
    s.imageCount = 0;
    s.screenImage = newImage(width, height);
    if (!s.screenImage) {
        logWrite("gfxInit: no memory for the screen image");
        // The gamma control is released here because undoInit does not handle it; it is obtained
        // only after the steps undoInit covers.
        if (s.gammaControl)
            s.gammaControl->release();
        s.gammaControl = nullptr;
        undoInit(s, modeChanged);
        return false;
    }
    // The count starts at one for the screen image, which gfxShutdown destroys before it reports
    // what remains.
    s.imageCount = 1;
    s.renderDest = s.screenImage;

    logWrite("polling hardware for pixel format");
    pollPixelFormat();

    // The edges are 0 and size minus 1, so a width of 640 stores right as 639. The subtraction
    // runs in 64 bits and is clamped, so it cannot overflow for INT32_MIN.
    s.maincliprect = {0, 0, int32_t(std::max<int64_t>(int64_t(width) - 1, INT32_MIN)),
                      int32_t(std::max<int64_t>(int64_t(height) - 1, INT32_MIN))};
    s.blitFx = BltFx{};
    // The key is 0, the value uploadPixels writes for hidden pixels, so a blit keyed with it
    // leaves the destination showing there.
    s.blitFx.sourceKey = {0, 0};

    logWrite("gfxInit completed successfully");
    // Set last, so exports that test this flag refuse to work on a half-built driver.
    s.initialized = true;
    return true;
} catch (...) {
    return failedExport("gfxInit", false);
}

bool gfxSetWnd(winsys::Hwnd window)
try {
    DriverState& s = driver();
    // Full-screen displays have no clipper to re-bind; nothing is changed.
    if (!s.initialized || !s.clipper)
        return true;
    // The window is stored only after the clipper has accepted it, so a refusal leaves both on the
    // old window.
    if (Result r = s.clipper->setHWnd(0, window)) {
        logWrite("gfxsetwnd failed");
        DDerr(r);
        return true;
    }
    s.window = window;
    winsys::Rect client;
    if (!winsys::getClientRect(window, client))
        return true;
    CImage* screen = s.images.find(s.screenImage);
    if (!screen)
        return true;
    // The screen image grows to cover the new client but never shrinks, and each growth clears it.
    // A 640 by 480 image under an 800 by 600 client becomes 800 by 480, then 800 by 600.
    if (screen->width < client.width())
        screen->create(client.width(), screen->height);
    if (screen->height < client.height())
        screen->create(screen->width, client.height());
    return true;
} catch (...) {
    return failedExport("gfxSetWnd", false);
}

void gfxShutdown()
try {
    logWrite("gfxShutdown...");
    DriverState& s = driver();
    if (!s.initialized)
        return;
    // Cleared before anything is released, so a second call returns at once and other exports
    // already see the driver as down.
    s.initialized = false;
    destroyImage(s.screenImage);
    s.screenImage = 0;
    s.renderDest = 0;
    // The mode is given back while the display object still exists, since the call goes through
    // it.
    if (s.fullScreen) {
        logWrite("restoring gfx mode...");
        s.directDraw->restoreDisplayMode();
    }
    if (s.clipper)
        s.clipper->release();
    if (s.primary)
        s.primary->release();
    if (s.gammaControl)
        s.gammaControl->release();
    if (s.directDraw)
        s.directDraw->release();
    s.clipper = nullptr;
    s.primary = nullptr;
    s.backBuffer = nullptr;
    s.gammaControl = nullptr;
    s.directDraw = nullptr;
    // The screen image is already gone, so whatever is still counted was created by callers and
    // not freed.
    if (s.imageCount != 0)
        logWrite("gfxShutdown:: %i image%s unaccounted for!!!", s.imageCount, s.imageCount == 1 ? "" : "s");
    // Every handle is invalid from here on; the images left over are freed
    // rather than leaked, and their handles act as none.
    s.images.clear();
    s.imageCount = 0;
} catch (...) {
    failedExport("gfxShutdown");
}

// Swaps the windowed primary, clipper and screen image for a flipping chain, using the mode size
// and depth gfxInit was given. Handles to the old screen image become stale and its content is not
// carried over. A display step that fails shuts the whole driver down, so the caller must run
// gfxInit again.
bool gfxSwitchToFullScreen()
try {
    DriverState& s = driver();
    if (!s.initialized)
        return false;
    if (s.fullScreen)
        return true;
    if (s.primary)
        s.primary->release();
    if (s.clipper)
        s.clipper->release();
    // Nulled at once, because the failure path below runs gfxShutdown, which would otherwise
    // release both a second time.
    s.primary = nullptr;
    s.clipper = nullptr;
    destroyImage(s.screenImage);
    s.screenImage = 0;
    s.renderDest = 0;

    Result r = s.directDraw->setCooperativeLevel(s.window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    if (r >= 0)
        r = s.directDraw->setDisplayMode(s.modeWidth, s.modeHeight, s.screenBytesPerPixel * 8);
    if (r >= 0)
        r = createFlippingPrimary(s);
    if (r >= 0)
        r = s.primary->getAttachedSurface(DDSCAPS_BACKBUFFER, &s.backBuffer);
    if (r < 0) {
        DDerr(r);
        // Releasing the display object also gives back a changed mode.
        gfxShutdown();
        return false;
    }
    s.screenImage = newImage(s.modeWidth, s.modeHeight);
    s.renderDest = s.screenImage;
    // Set only after the switch has worked; gfxShowPage uses it to choose flipping over blitting
    // to the window.
    s.fullScreen = true;
    return true;
} catch (...) {
    return failedExport("gfxSwitchToFullScreen", false);
}

bool gfxSwitchToWindowed()
{
    return false;
}

// Works in windowed mode only and replaces the screen image, leaving the display mode and the
// window alone. Callers must fetch the handle again with gfxGetScreenImage.
bool gfxSwitchResolution(int32_t width, int32_t height)
try {
    DriverState& s = driver();
    if (!s.initialized || !s.images.find(s.screenImage) || s.fullScreen)
        return false;
    // The old handle is kept for the comparison below: the render destination follows to the new
    // image only if it was the screen image, and a caller's own destination stays.
    const uint32_t old = s.screenImage;
    destroyImage(old);
    s.screenImage = gfxCreateImage(width, height);
    if (s.renderDest == old)
        s.renderDest = s.screenImage;
    return true;
} catch (...) {
    return failedExport("gfxSwitchResolution", false);
}

bool gfxClipWnd(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    driver().maincliprect = {left, top, right, bottom};
    return true;
}

// Full screen copies the whole screen image to the back buffer and flips it into view. Windowed
// mode blits straight to the primary, at the window's place on the desktop.
bool gfxShowPage()
try {
    DriverState& s = driver();
    CImage* screen = s.images.find(s.screenImage);
    if (!s.initialized || !screen || !screen->surface || !s.primary)
        return false;
    if (s.fullScreen) {
        if (!s.backBuffer)
            return false;
        // Null rectangles mean the whole of both surfaces.
        if (Result r = s.backBuffer->blt(nullptr, screen->surface, nullptr, DDBLT_WAIT, nullptr); r < 0) {
            logWrite("fullscreen showpage error while blitting");
            DDerr(r);
            return false;
        }
        if (Result r = s.primary->flip(nullptr, DDFLIP_WAIT); r < 0) {
            logWrite("fullscreen showpage flip error");
            DDerr(r);
            return false;
        }
        return true;
    }

    if (screen->surface->isLost())
        screen->surface->restore();
    // A blit to a lost primary would fail, so it is restored first; the blit below then redraws
    // the window's part.
    if (s.primary->isLost())
        s.primary->restore();
    const ClipRect& c = s.maincliprect;
    winsys::Point origin;
    winsys::clientToScreen(s.window, origin);
    // 64-bit sums: the clip rectangle is stored unchecked.
    auto fit = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    // The source always starts at the image's top left corner; only its size comes from the clip,
    // while the destination is the clip moved by the client's screen position. A clip of 0, 0,
    // 640, 480 with the client at 100, 50 lands on 100, 50, 740, 530.
    const Rect src{0, 0, fit(int64_t(c.right) - c.left), fit(int64_t(c.bottom) - c.top)};
    const Rect dst{fit(int64_t(c.left) + origin.x), fit(int64_t(c.top) + origin.y), fit(int64_t(c.right) + origin.x),
                   fit(int64_t(c.bottom) + origin.y)};
    const Result r = s.primary->blt(&dst, screen->surface, &src, DDBLT_WAIT, nullptr);
    if (r == DD_OK)
        return true;
    // The rectangles are logged for this error alone, since they are what the display refused.
    if (r == DDERR_INVALIDRECT) {
        logWrite("srcrect: %i,%i  %i,%i", src.left, src.top, src.right, src.bottom);
        logWrite("maincliprect: %i,%i  %i,%i", c.left, c.top, c.right, c.bottom);
        logWrite("destrect:%i,%i  %i,%i", dst.left, dst.top, dst.right, dst.bottom);
    }
    DDerr(r);
    return false;
} catch (...) {
    return failedExport("gfxShowPage", false);
}
