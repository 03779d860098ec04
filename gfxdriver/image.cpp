// CImage: creation within the budget, upload under the transparency rule
// straight into the surface, rebuild, lock.
#include "gfxdriver/image.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

#include "common/log.h"
#include "gfxdriver/driver_state.h"
#include "gfxdriver/pixel_upload.h"
#include "platform/winsys/surface.h"

namespace blitdrv {
namespace {

// The longest side of a surface the display offers.
constexpr int32_t kLargestSide = 16384;

// What a surface of this size takes in the display's format, rows padded to
// 16 bytes as the display pads them; 0 for sizes it refuses anyway.
int64_t surfaceBytes(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return 0;
    const int64_t bytes = winsys::desktopFormat().bitsPerPixel == 16 ? 2 : 4;
    return ((int64_t(width) * bytes + 15) & ~int64_t(15)) * height;
}

}  // namespace

display::SurfaceDesc CImage::lockDesc;

int64_t defaultImageBudget()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    int64_t budget = pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize / 4 : int64_t(1) << 30;
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        budget = std::min<int64_t>(budget, int64_t(space.rlim_cur / 2));
    return budget;
}

display::Result CImage::create(int32_t w, int32_t h)
{
    if (surface)
        release();
    const display::Result r = makeSurface(w, h);
    if (r == display::DD_OK) {
        width = w;
        height = h;
        clip = {0, 0, w, h};
    }
    // Known whole: the clip is not read back just after being written.
    bindTile(surface != nullptr);
    return r;
}

display::Result CImage::makeSurface(int32_t w, int32_t h)
{
    DriverState& s = driver();
    if (!s.directDraw)
        return display::DDERR_INVALIDOBJECT;
    const int64_t bytes = surfaceBytes(w, h);
    if (bytes > s.imageBudget - s.imageBytes) {
        logWrite("CImage::create %ix%i does not fit the %lld MiB for images", w, h,
                 static_cast<long long>(s.imageBudget >> 20));
        return display::DDERR_OUTOFMEMORY;
    }
    display::SurfaceDesc desc;
    desc.flags = display::DDSD_CAPS | display::DDSD_WIDTH | display::DDSD_HEIGHT;
    desc.caps = display::DDSCAPS_OFFSCREENPLAIN | display::DDSCAPS_SYSTEMMEMORY;
    desc.width = w;
    desc.height = h;
    if (display::Result r = s.directDraw->createSurface(desc, &surface)) {
        surface = nullptr;
        DDerr(r);
        if (r == display::DDERR_OUTOFMEMORY)
            logWrite("CImage::create no memory for %ix%i", w, h);
        return r;
    }
    budgetBytes = bytes;
    s.imageBytes += bytes;
    return display::DD_OK;
}

void CImage::release()
{
    if (surface)
        surface->release();
    surface = nullptr;
    driver().imageBytes -= budgetBytes;
    budgetBytes = 0;
    width = 0;
    height = 0;
    publishTile();
}

void CImage::clear()
{
    if (!surface)
        return;
    display::BltFx fx;
    fx.fillColor = 0;
    if (display::Result r = surface->blt(nullptr, nullptr, nullptr, display::DDBLT_COLORFILL | display::DDBLT_WAIT, &fx)) {
        DDerr(r);
        logWrite("couldn't clear surface");
    }
}

bool CImage::copypixeldata(const uint32_t* pixels, int32_t w, int32_t h)
{
    // The surface is made once, at its size; a new size makes a new one, whose
    // pixels start as 0, so nothing is cleared before it is overwritten.
    if (!surface || w != width || h != height) {
        if (create(w, h) != display::DD_OK)
            return false;
    } else if (clip.left != 0 || clip.top != 0 || clip.right != w || clip.bottom != h) {
        clip = {0, 0, w, h};
        publishTile();
    }
    if (!pixels) {
        clear();
        return true;
    }

    const DriverState& s = driver();
    const UploadFormat format{{s.redBits, s.redShift}, {s.greenBits, s.greenShift}, {s.blueBits, s.blueShift},
                              s.screenBytesPerPixel};
    // The upload writes every pixel in the formats it stores, so the display
    // need not clear them first.
    const uint32_t lockFlags = display::DDLOCK_WAIT | (uploadStoresAll(format) ? display::DDLOCK_OVERWRITE : 0);
    display::Result r = surface->lock(nullptr, lockDesc, lockFlags);
    if (r == display::DDERR_SURFACELOST) {
        if (display::Result rr = surface->restore()) {
            logWrite("CImage::copypixeldata Error restoring surface");
            DDerr(rr);
            clear();
            return false;
        }
        r = surface->lock(nullptr, lockDesc, lockFlags);
    }
    if (r) {
        DDerr(r);
        clear();
        return false;
    }

    uploadPixels(pixels, w, h, static_cast<uint8_t*>(lockDesc.memory), lockDesc.pitch, format);
    if (display::Result ur = surface->unlock())
        DDerr(ur);
    return true;
}

void CImage::rebuild()
{
    if (!surface)
        return;
    if (display::Result r = surface->restore()) {
        DDerr(r);
        return;
    }
    clear();
    clip = {0, 0, width, height};
    publishTile();
}

display::Result CImage::lock()
{
    if (!surface)
        return display::DDERR_INVALIDOBJECT;
    return surface->lock(nullptr, lockDesc, display::DDLOCK_WAIT);
}

display::Result CImage::unlock()
{
    if (!surface)
        return display::DDERR_INVALIDOBJECT;
    return surface->unlock();
}

void CImage::setClip(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    clip = {left, top, right, bottom};
    publishTile();
}

void CImage::publishTile()
{
    if (!tileSlot)
        return;
    // Placed as a whole tile only while its clip is all of it.
    bindTile(surface && clip.left == 0 && clip.top == 0 && clip.right == width && clip.bottom == height);
}

void CImage::bindTile(bool whole)
{
    if (tileSlot)
        display::bindTileSlot(tileSlot, surface, whole ? tileTag : display::kNoTileTag);
}

}  // namespace blitdrv
