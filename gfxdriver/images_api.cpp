// The image exports: create, free, upload, clip, size, pack and unpack.
#include "gfxdriver/driver_state.h"
#include "gfxdriver/export_guard.h"
#include "gfxdriver/exports.h"

using namespace blitdrv;

// No image exists outside an initialized driver, so this returns handle 0, which stands for no
// image, until gfxInit has completed and again after gfxShutdown.
GfxImage gfxCreateImage(int32_t width, int32_t height)
try {
    if (!driver().initialized)
        return 0;
    return newImage(width, height);
} catch (...) {
    return failedExport("gfxCreateImage", GfxImage(0));
}

// Asking to free the screen image is ignored but still reported as true, because gfxShowPage and
// the render destination depend on that image.
bool gfxFreeImage(GfxImage image)
try {
    DriverState& s = driver();
    // The screen image belongs to the driver; a caller cannot free it.
    if (image != s.screenImage)
        destroyImage(image);
    return true;
} catch (...) {
    return failedExport("gfxFreeImage", false);
}

bool gfxCopyPixelData(GfxImage image, const uint32_t* pixels, int32_t width, int32_t height)
try {
    // An unknown or stale handle finds no image, so nothing is uploaded and the call still returns
    // true.
    if (CImage* img = driver().images.find(image))
        img->copypixeldata(pixels, width, height);
    return true;
} catch (...) {
    return failedExport("gfxCopyPixelData", false);
}

bool gfxClipImage(GfxImage image, int32_t left, int32_t top, int32_t right, int32_t bottom)
try {
    if (CImage* img = driver().images.find(image))
        img->setClip(left, top, right, bottom);
    return true;
} catch (...) {
    return failedExport("gfxClipImage", false);
}

int32_t gfxPackPixel(int32_t red, int32_t green, int32_t blue, int32_t)
{
    return static_cast<int32_t>(packChannels(driver(), red, green, blue));
}

// Undoes the packing for each channel the caller wants; a null pointer skips that channel. In
// 5-6-5, 0x07E0 gives green 63, widened to 252, while red and blue come out 0.
bool gfxUnPackPixel(int32_t value, int32_t* red, int32_t* green, int32_t* blue)
{
    const DriverState& s = driver();
    auto channel = [value](int32_t shift, int32_t bits) {
        // Shifting an int32_t by 32 or more is undefined, so the sign fill is written out.
        int32_t x = shift < 32 ? value >> shift : (value < 0 ? -1 : 0);
        // Higher neighbouring channels move past bit 7 and the mask removes them; the unsigned
        // cast keeps the left shift defined for negative values.
        if (bits < 8)
            return static_cast<int32_t>(static_cast<uint32_t>(x) << (8 - bits)) & 255;
        return x & 255;
    };
    if (red)
        *red = channel(s.redShift, s.redBits);
    if (green)
        *green = channel(s.greenShift, s.greenBits);
    if (blue)
        *blue = channel(s.blueShift, s.blueBits);
    return true;
}

bool gfxSetRenderDest(GfxImage image)
{
    driver().renderDest = image;
    return false;
}

GfxImage gfxGetScreenImage()
{
    return driver().screenImage;
}

int32_t gfxImageWidth(GfxImage image)
{
    const CImage* img = driver().images.find(image);
    return img ? img->width : 0;
}

int32_t gfxImageHeight(GfxImage image)
{
    const CImage* img = driver().images.find(image);
    return img ? img->height : 0;
}
