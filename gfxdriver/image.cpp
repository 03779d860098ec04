// CImage: creation, upload under the transparency rule, rebuild, lock.
#include "gfxdriver/image.h"

#include <cstring>

#include "common/log.h"
#include "gfxdriver/driver_state.h"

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
    keptPixels.assign(pixelCount(w, h), 0u);
    publishTile();
}

void CImage::release()
{
    if (surface)
        surface->release();
    surface = nullptr;
    keptPixels.clear();
    keptPixels.shrink_to_fit();
    width = 0;
    height = 0;
    publishTile();
}

bool CImage::copypixeldata(const uint32_t* pixels, int32_t w, int32_t h)
{
    const size_t count = pixelCount(w, h);
    std::vector<uint32_t> copy(count, 0u);
    if (pixels && count)
        std::memcpy(copy.data(), pixels, count * sizeof(uint32_t));
    create(w, h);
    if (!surface)
        return false;
    keptPixels = std::move(copy);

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
    const int32_t bytes = s.screenBytesPerPixel;
    auto* base = static_cast<uint8_t*>(lockDesc.memory);
    const int64_t pitch = lockDesc.pitch;
    // The channel placement of packChannels, worked out once per upload.
    struct Field {
        uint32_t down, shift, mask;
    };
    auto field = [](int32_t bits, int32_t shift) {
        return Field{bits < 8 ? uint32_t(8 - bits) : 0u, uint32_t(shift & 31), shift < 32 ? ~0u : 0u};
    };
    const Field fr = field(s.redBits, s.redShift), fg = field(s.greenBits, s.greenShift),
                fb = field(s.blueBits, s.blueShift);
    auto convert = [&](uint32_t v, int32_t parity) -> uint32_t {
        const uint32_t red = v & 255, green = (v >> 8) & 255, alpha = v >> 24;
        uint32_t blue = (v >> 16) & 255;
        // Opaque pixels too dark to survive packing would turn into the
        // transparent value 0, so they are lifted to blue 8.
        if (alpha >= 32 && (red | green | blue) < 8)
            blue = 8;
        const uint32_t packed = (((red >> fr.down) << fr.shift) & fr.mask) |
                                (((green >> fg.down) << fg.shift) & fg.mask) |
                                (((blue >> fb.down) << fb.shift) & fb.mask);
        // Half-transparent pixels keep the odd squares of a checkerboard.
        const bool shown = alpha >= 225 || (alpha >= 32 && parity);
        return shown ? packed : 0u;
    };
    // 1-byte (palette) screens store nothing; 3-byte screens are not offered
    // by the display layer, so they get no path of their own.
    for (int32_t i = 0; i < h && (bytes == 2 || bytes == 4); ++i) {
        const uint32_t* in = keptPixels.data() + size_t(i) * size_t(w);
        uint8_t* row = base + i * pitch;
        if (bytes == 2) {
            auto* out = reinterpret_cast<uint16_t*>(row);
            for (int32_t j = 0; j < w; ++j)
                out[j] = static_cast<uint16_t>(convert(in[j], (i + j) & 1));
        } else {
            auto* out = reinterpret_cast<uint32_t*>(row);
            for (int32_t j = 0; j < w; ++j)
                out[j] = convert(in[j], (i + j) & 1);
        }
    }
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
    if (!tile)
        return;
    // Placed as a whole tile only while its clip is all of it.
    const bool whole = surface && clip.left == 0 && clip.top == 0 && clip.right == width && clip.bottom == height &&
                       width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF;
    tile->source = display::tileSource(surface);
    tile->width = whole ? uint16_t(width) : 0;
    tile->height = whole ? uint16_t(height) : 0;
}

}  // namespace blitdrv
