// A stand-in graphics driver that records every call. The test program hands
// it a callback; each call becomes one line such as "gfxBlitImage 3 16 0 1".
// Built in variants that lack one export or whose gfxInit fails.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

// Keeps just enough state to look like a driver: a table of image sizes keyed by handle, and the
// handle of the screen image. Most exports format their arguments with args, pass the line to
// record and return a fixed answer; nothing is drawn. gfxInit adds the screen to the same table
// that gfxCreateImage fills, and gfxShutdown reports what is still in it. The recorder has to be
// set before the first call of interest, since earlier calls leave no line. EXPORT gives each
// entry point an unmangled, visible name, so it can be looked up by name in the loaded library.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Recorder = void (*)(const char* line);
Recorder recorder = nullptr;
std::map<uint32_t, std::pair<int32_t, int32_t>> images;
// Starts at 1, so 0 can stand for no image. It is not reset by gfxShutdown, so a second gfxInit in
// the same load gets a fresh handle.
uint32_t nextHandle = 1;
uint32_t screen = 0;

void record(const std::string& line)
{
    // Without a recorder the line is dropped. The pointer passed on is valid only during the
    // callback, so a recorder that keeps the text must copy it.
    if (recorder)
        recorder(line.c_str());
}

// Ends the recursion below. It must be declared before the template, because a call without
// arguments can only find what is already visible.
std::string args() { return {}; }

template <typename T, typename... Rest>
std::string args(T first, Rest... rest)
{
    // Widening to long long keeps negative coordinates and large unsigned handles intact and turns
    // a bool into 0 or 1: args(3, 16, 0, true) gives " 3 16 0 1".
    std::string text = " " + std::to_string(static_cast<long long>(first));
    return text + args(rest...);
}

uint32_t newImage(int32_t w, int32_t h)
{
    const uint32_t handle = nextHandle++;
    images[handle] = {w, h};
    return handle;
}

// Marks the unloading in the current folder, so a test can tell that a
// refused library was really let go.
__attribute__((destructor)) void markUnloaded()
{
    // Append mode gives each unloading its own line, even when several variants share the folder.
    // TEST_DRIVER_NAME must be a string literal, since it is joined to the newline at compile
    // time.
    if (std::FILE* f = std::fopen("driver_unloaded.txt", "a")) {
        std::fputs(TEST_DRIVER_NAME "\n", f);
        std::fclose(f);
    }
}

}  // namespace

EXPORT void testDriverSetRecorder(Recorder r) { recorder = r; }

#ifndef OMIT_gfxGetVersion
EXPORT int32_t gfxGetVersion() { record("gfxGetVersion"); return 1; }
#endif
EXPORT bool gfxInit(void*, int32_t w, int32_t h, int32_t bits, bool full)
{
    // Recorded before the outcome is decided, so a failing variant still shows that it was asked.
    record("gfxInit" + args(w, h, bits, full));
#ifdef FAIL_INIT
    return false;
#else
    // On a fresh load the screen takes handle 1, so the first image created after it is 2.
    screen = newImage(w, h);
    return true;
#endif
}
EXPORT bool gfxSetWnd(void*) { record("gfxSetWnd"); return true; }
EXPORT void gfxShutdown()
{
    record("gfxShutdown");
    // The screen belongs to the driver, so it leaves the table before the count. Whatever remains
    // was created but never freed: two such images give the line "unaccounted 2".
    images.erase(screen);
    screen = 0;
    if (!images.empty())
        record("unaccounted" + args(images.size()));
    images.clear();
}
EXPORT bool gfxSwitchToFullScreen() { record("gfxSwitchToFullScreen"); return false; }
EXPORT bool gfxSwitchToWindowed() { record("gfxSwitchToWindowed"); return false; }
EXPORT bool gfxSwitchResolution(int32_t w, int32_t h) { record("gfxSwitchResolution" + args(w, h)); return true; }
EXPORT uint32_t gfxCreateImage(int32_t w, int32_t h)
{
    const uint32_t handle = newImage(w, h);
    record("gfxCreateImage" + args(w, h, handle));
    return handle;
}
EXPORT bool gfxFreeImage(uint32_t image)
{
    record("gfxFreeImage" + args(image));
    // Erasing an unknown handle does nothing and still returns true, so a repeated free shows only
    // as a second recorded line.
    images.erase(image);
    return true;
}
EXPORT bool gfxCopyPixelData(uint32_t image, const uint32_t* pixels, int32_t w, int32_t h)
{
    std::string line = "gfxCopyPixelData" + args(image, w, h);
    char hex[16];
    // Only the first 64 pixels are written out, which bounds the line; the recorded w and h still
    // give the full size.
    for (int32_t i = 0; i < w * h && i < 64; ++i) {
        // A space, eight hex digits and the terminator take 10 of the 16 bytes.
        std::snprintf(hex, sizeof hex, " %08X", pixels[i]);
        line += hex;
    }
    record(line);
    return true;
}
EXPORT bool gfxClipWnd(int32_t l, int32_t t, int32_t r, int32_t b) { record("gfxClipWnd" + args(l, t, r, b)); return true; }
EXPORT bool gfxClipImage(uint32_t, int32_t, int32_t, int32_t, int32_t) { record("gfxClipImage"); return true; }
EXPORT uint32_t gfxGetScreenImage() { record("gfxGetScreenImage"); return screen; }
EXPORT bool gfxBlitImage(uint32_t image, int32_t x, int32_t y, bool transparent)
{
    record("gfxBlitImage" + args(image, x, y, transparent));
    return true;
}
EXPORT bool gfxScaleBlitImage(uint32_t, int32_t, int32_t, int32_t, int32_t, bool) { record("gfxScaleBlitImage"); return true; }
EXPORT bool gfxRotScaleImage(uint32_t, int32_t, int32_t, int32_t, int32_t, bool) { record("gfxRotScaleImage"); return true; }
EXPORT bool gfxSetPixel(uint32_t, int32_t, int32_t, int32_t) { record("gfxSetPixel"); return false; }
EXPORT int32_t gfxGetPixel(uint32_t, int32_t, int32_t) { record("gfxGetPixel"); return 0; }
EXPORT bool gfxLine(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { record("gfxLine"); return false; }
#ifndef OMIT_gfxRect
EXPORT bool gfxRect(uint32_t image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, bool filled)
{
    record("gfxRect" + args(image, x1, y1, x2, y2, colour, filled));
    return false;
}
#endif
EXPORT bool gfxEllipse(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool) { record("gfxEllipse"); return false; }
EXPORT bool gfxDirectBlitImage(uint32_t image, int32_t x, int32_t y, int32_t w, int32_t h, bool transparent)
{
    record("gfxDirectBlitImage" + args(image, x, y, w, h, transparent));
    return true;
}
EXPORT bool gfxSetRenderDest(uint32_t) { record("gfxSetRenderDest"); return false; }
EXPORT bool gfxShowPage() { record("gfxShowPage"); return true; }
// The shifts bind tighter than the ors, so (1, 2, 3) packs to 0x010203. The fourth argument is
// ignored.
EXPORT int32_t gfxPackPixel(int32_t r, int32_t g, int32_t b, int32_t) { record("gfxPackPixel"); return r << 16 | g << 8 | b; }
EXPORT bool gfxUnPackPixel(int32_t, int32_t*, int32_t*, int32_t*) { record("gfxUnPackPixel"); return true; }
EXPORT int32_t gfxImageWidth(uint32_t image)
{
    // Size queries add no line to the record. A freed or unknown handle gives 0.
    auto it = images.find(image);
    return it == images.end() ? 0 : it->second.first;
}
EXPORT int32_t gfxImageHeight(uint32_t image)
{
    auto it = images.find(image);
    return it == images.end() ? 0 : it->second.second;
}
#ifndef OMIT_gfxPaletteMorph
EXPORT bool gfxPaletteMorph(int32_t, int32_t, int32_t) { record("gfxPaletteMorph"); return false; }
#endif
