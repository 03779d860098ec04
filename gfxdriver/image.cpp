// CImage: creation, upload under the transparency rule, rebuild, lock.
#include "gfxdriver/image.h"

#include <cstring>

#include "common/log.h"
#include "gfxdriver/driver_state.h"
#include "gfxdriver/pixel_upload.h"

namespace blitdrv {
namespace {

// Matches the largest surface the display offers; larger sizes are refused
// before anything is copied.
constexpr int64_t kMaxPixels = int64_t(16384) * 16384;

size_t pixelCount(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels)
        return 0;
    return size_t(width) * size_t(height);
}

}  // namespace

void CImage::create(int32_t w, int32_t h)
{
    createWith(w, h, nullptr);
}

void CImage::createWith(int32_t w, int32_t h, KeptPixels* kept)
{
    release();
    DriverState& s = driver();
    if (!s.directDraw)
        return;
    display::SurfaceDesc desc;
    desc.flags = display::DDSD_CAPS | display::DDSD_WIDTH | display::DDSD_HEIGHT;
    desc.caps = display::DDSCAPS_OFFSCREENPLAIN;
    desc.width = w;
    desc.height = h;
    if (display::Result r = s.directDraw->createSurface(desc, &surface)) {
        surface = nullptr;
        DDerr(r);
        return;
    }
    width = w;
    height = h;
    clip = {0, 0, w, h};
    display::BltFx fx;
    fx.fillColor = 0;
    if (display::Result r = surface->blt(nullptr, nullptr, nullptr, display::DDBLT_COLORFILL | display::DDBLT_WAIT, &fx)) {
        DDerr(r);
        logWrite("couldn't clear surface");
    }
    if (kept) {
        keptPixels = std::move(*kept);
    } else if (keptPixels.allocate(pixelCount(w, h))) {
        std::memset(keptPixels.data(), 0, keptPixels.size() * sizeof(uint32_t));
    }
    publishTile();
}

void CImage::release()
{
    if (surface)
        surface->release();
    surface = nullptr;
    keptPixels.clear();
    width = 0;
    height = 0;
    publishTile();
}

bool CImage::copypixeldata(const uint32_t* pixels, int32_t w, int32_t h)
{
    const size_t count = pixelCount(w, h);
    // The input is copied first: it may be this image's own kept pixels.
    KeptPixels copy;
    if (!copy.allocate(count)) {
        logWrite("CImage::copypixeldata out of memory");
        release();
        return false;
    }
    if (pixels && count)
        std::memcpy(copy.data(), pixels, count * sizeof(uint32_t));
    else if (count)
        std::memset(copy.data(), 0, count * sizeof(uint32_t));
    createWith(w, h, &copy);
    if (!surface)
        return false;

    display::Result r = surface->lock(nullptr, lockDesc, display::DDLOCK_WAIT);
    if (r == display::DDERR_SURFACELOST) {
        if (display::Result rr = surface->restore()) {
            logWrite("CImage::copypixeldata Error restoring surface");
            DDerr(rr);
            return false;
        }
        r = surface->lock(nullptr, lockDesc, display::DDLOCK_WAIT);
    }
    if (r) {
        DDerr(r);
        return false;
    }

    const DriverState& s = driver();
    const UploadFormat format{{s.redBits, s.redShift}, {s.greenBits, s.greenShift}, {s.blueBits, s.blueShift},
                              s.screenBytesPerPixel};
    uploadPixels(keptPixels.data(), w, h, static_cast<uint8_t*>(lockDesc.memory), lockDesc.pitch, format);
    if (display::Result ur = surface->unlock())
        DDerr(ur);
    return true;
}

void CImage::rebuild()
{
    if (surface)
        surface->restore();
    // copypixeldata copies its input before it recreates the surface.
    copypixeldata(keptPixels.data(), width, height);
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
    const bool whole = surface && clip.left == 0 && clip.top == 0 && clip.right == width && clip.bottom == height;
    display::bindTileSlot(tileSlot, surface, whole ? tileTag : display::kNoTileTag);
}

}  // namespace blitdrv
