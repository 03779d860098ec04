// The drawing exports: blits onto images and onto the window, lines, filled
// rectangles, the gamma ramp and the placeholders.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/log.h"
#include "gfxdriver/driver_state.h"
#include "gfxdriver/export_guard.h"
#include "gfxdriver/exports.h"
#include "platform/winsys/window.h"

using namespace blitdrv;
using namespace display;

namespace {

// Rectangles are worked out in 64 bits: clip rectangles are stored unchecked
// and sums of caller values must not overflow.
struct Box {
    int64_t left, top, right, bottom;
    bool empty() const { return right <= left || bottom <= top; }
};

inline int32_t fit(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

inline Rect toRect(const Box& b)
{
    return {fit(b.left), fit(b.top), fit(b.right), fit(b.bottom)};
}

// Clips `dst` to `limit` edge by edge and moves the matching edges of `src`.
// At scale 1 they move by the same number of pixels; a stretched blit moves
// them by that number scaled by the size ratio, so the part that remains
// shows the same source pixels as the unclipped blit would.
void clipPair(Box& dst, Box& src, const Box& limit)
{
    const int64_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    const int64_t sw = src.right - src.left, sh = src.bottom - src.top;
    const bool scaled = dw != sw || dh != sh;
    // Sizes come from 32-bit clip edges, so a product can need 66 bits.
    auto scale = [&](int64_t n, int64_t to, int64_t from) {
        return from > 0 ? int64_t(__int128(n) * to / from) : 0;
    };
    auto scaleX = [&](int64_t n) { return scaled ? scale(n, sw, dw) : n; };
    auto scaleY = [&](int64_t n) { return scaled ? scale(n, sh, dh) : n; };
    if (dst.left < limit.left) {
        src.left += scaleX(limit.left - dst.left);
        dst.left = limit.left;
    }
    if (dst.top < limit.top) {
        src.top += scaleY(limit.top - dst.top);
        dst.top = limit.top;
    }
    if (dst.right > limit.right) {
        src.right -= scaleX(dst.right - limit.right);
        dst.right = limit.right;
    }
    if (dst.bottom > limit.bottom) {
        src.bottom -= scaleY(dst.bottom - limit.bottom);
        dst.bottom = limit.bottom;
    }
    if (scaled) {
        // A sliver of a shrunk blit still shows one source pixel.
        if (src.right <= src.left)
            src.right = src.left + 1;
        if (src.bottom <= src.top)
            src.bottom = src.top + 1;
    }
}

// True when the two rectangles differ in size, so the blit stretches.
bool stretched(const Box& dst, const Box& src)
{
    return dst.right - dst.left != src.right - src.left || dst.bottom - dst.top != src.bottom - src.top;
}

// True when the box's edges are 32-bit values, as the display takes them.
bool fits(const Box& b)
{
    auto in = [](int64_t v) { return v == int32_t(v); };
    return in(b.left) && in(b.top) && in(b.right) && in(b.bottom);
}

Box clipBox(const ClipRect& c)
{
    return {c.left, c.top, c.right, c.bottom};
}

bool surfaceLost(const CImage& image)
{
    return image.surface && image.surface->isLost() != DD_OK;
}

// The work shared by gfxBlitImage, gfxScaleBlitImage and gfxRotScaleImage.
bool blitOntoImage(CImage* source, Box dst, bool transparent, bool rebuildLost, uint32_t extraFlags)
{
    DriverState& s = driver();
    CImage* target = s.images.find(s.renderDest);
    if (!source || !target)
        return false;
    Box src = clipBox(source->clip);
    const Box whole = dst, wholeSource = src;
    clipPair(dst, src, clipBox(target->clip));
    if (dst.empty())
        return false;
    const bool exact = stretched(whole, wholeSource) && fits(whole) && fits(wholeSource);
    if (rebuildLost) {
        if (surfaceLost(*source))
            source->rebuild();
        if (surfaceLost(*target))
            target->rebuild();
    } else if (surfaceLost(*source) || surfaceLost(*target)) {
        if (source->surface)
            source->surface->restore();
        if (target->surface)
            target->surface->restore();
    }
    if (!source->surface || !target->surface)
        return true;
    uint32_t flags = DDBLT_WAIT | extraFlags;
    if (transparent)
        flags |= DDBLT_KEYSRCOVERRIDE;
    if (exact) {
        // The display is given the whole stretch and the part left of it, so
        // the part shows exactly the pixels the whole would.
        const Rect visible = toRect(dst);
        bltPart(target->surface, toRect(whole), visible, source->surface, toRect(wholeSource), flags, &s.blitFx);
        return true;
    }
    const Rect d = toRect(dst), sr = toRect(src);
    target->surface->blt(&d, source->surface, &sr, flags, &s.blitFx);
    return true;
}

}  // namespace

namespace {

// The one-to-one blit of gfxBlitImage, clipped: where it lands on the
// destination and the source corner it starts from.
struct TileBlit {
    CImage* source;
    CImage* target;
    Rect d;
    int64_t sx, sy;
};

// False when nothing is to be drawn. Without branches for the edges: what the
// destination's clip cuts off one side of the destination moves the same side
// of the source.
__attribute__((always_inline)) inline bool clipTile(DriverState& s, GfxImage image, int32_t x, int32_t y,
                                                    TileBlit& out)
{
    out.source = s.images.find(image);
    out.target = s.images.find(s.renderDest);
    if (!out.source || !out.target)
        return false;
    const ClipRect& c = out.source->clip;
    const ClipRect& k = out.target->clip;
    const int64_t cutLeft = std::max<int64_t>(int64_t(k.left) - x, 0);
    const int64_t cutTop = std::max<int64_t>(int64_t(k.top) - y, 0);
    const int64_t left = int64_t(x) + cutLeft, top = int64_t(y) + cutTop;
    const int64_t right = std::min<int64_t>(int64_t(x) + (int64_t(c.right) - c.left), k.right);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + (int64_t(c.bottom) - c.top), k.bottom);
    if (right <= left || bottom <= top)
        return false;
    // What is left lies inside the destination's clip, so it fits 32 bits.
    out.d = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    out.sx = int64_t(c.left) + cutLeft;
    out.sy = int64_t(c.top) + cutTop;
    return true;
}

// What the tile path does not take: source corners beyond 32 bits (odd clip
// rectangles) go through the general blit with its rectangle checks, and
// lost surfaces are rebuilt from their kept pixels and the blit made again,
// which draws what checking first would have drawn.
__attribute__((noinline, cold)) void blitTileSlowly(const TileBlit& t, bool transparent, bool tried)
{
    DriverState& s = driver();
    CImage* source = t.source;
    CImage* target = t.target;
    const bool tile = t.sx == int32_t(t.sx) && t.sy == int32_t(t.sy);
    auto blit = [&] {
        // The effects record's key is 0..0, which is the tile path's key.
        if (tile)
            return bltTile(target->surface, t.d, source->surface, int32_t(t.sx), int32_t(t.sy), transparent);
        const Rect sr = toRect({t.sx, t.sy, t.sx + t.d.width(), t.sy + t.d.height()});
        const uint32_t flags = DDBLT_WAIT | (transparent ? DDBLT_KEYSRCOVERRIDE : 0);
        return target->surface->blt(&t.d, source->surface, &sr, flags, &s.blitFx);
    };
    if ((tried || blit() == DDERR_SURFACELOST) && (surfaceLost(*source) || surfaceLost(*target))) {
        if (surfaceLost(*source))
            source->rebuild();
        if (surfaceLost(*target))
            target->rebuild();
        if (source->surface && target->surface)
            blit();
    }
}

}  // namespace

namespace {

// The blit once it is known to be a whole tile inside the destination's
// clip has failed: a lost surface is rebuilt and the blit made again.
__attribute__((noinline, cold)) void blitWholeTileAgain(GfxImage image, int32_t x, int32_t y, bool transparent)
{
    DriverState& s = driver();
    CImage* source = s.images.find(image);
    const Rect d{x, y, x + source->width, y + source->height};
    const TileBlit t{source, s.images.find(s.renderDest), d, 0, 0};
    blitTileSlowly(t, transparent, true);
}

// Whatever is not a whole tile inside the destination's clip: the clipped
// blit, handed on as a tile.
__attribute__((noinline)) bool blitTileClipped(GfxImage image, int32_t x, int32_t y, bool transparent)
{
    TileBlit t;
    if (!clipTile(driver(), image, x, y, t))
        return false;
    CImage& source = *t.source;
    if (!source.surface || !t.target->surface)
        return true;
    if (__builtin_expect(t.sx == int32_t(t.sx) && t.sy == int32_t(t.sy), 1)) {
        const Result r = bltTile(t.target->surface, t.d, source.surface, int32_t(t.sx), int32_t(t.sy), transparent);
        if (__builtin_expect(r != DDERR_SURFACELOST, 1))
            return true;
        blitTileSlowly(t, transparent, true);
        return true;
    }
    blitTileSlowly(t, transparent, false);
    return true;
}

}  // namespace

bool gfxBlitImage(GfxImage image, int32_t x, int32_t y, bool transparent)
try {
    // Called for every tile of every frame. An image whose clip is all of it
    // is bound to the display's tile slot of its handle's index under its
    // generation, so a whole tile inside the destination's clip is placed
    // from one entry of that table; a stale handle's generation is not the
    // slot's tag. Everything else goes the clipped way.
    DriverState& s = driver();
    const CImage* target = s.images.find(s.renderDest);
    if (__builtin_expect(target && target->surface, 1)) {
        const ClipRect& k = target->clip;
        const Result r = bltWholeTile(target->surface, {k.left, k.top, k.right, k.bottom}, x, y,
                                      ImageTable::tileSlot(image), ImageTable::tileTag(image), transparent);
        if (__builtin_expect(r == DD_OK, 1))
            return true;
        if (r != kTileNotTaken) {
            if (r == DDERR_SURFACELOST)
                blitWholeTileAgain(image, x, y, transparent);
            return true;
        }
    }
    return blitTileClipped(image, x, y, transparent);
} catch (...) {
    return failedExport("gfxBlitImage", false);
}

bool gfxScaleBlitImage(GfxImage image, int32_t x, int32_t y, int32_t width, int32_t height, bool transparent)
try {
    const Box dst{x, y, int64_t(x) + width, int64_t(y) + height};
    return blitOntoImage(driver().images.find(image), dst, transparent, false, 0);
} catch (...) {
    return failedExport("gfxScaleBlitImage", false);
}

bool gfxRotScaleImage(GfxImage image, int32_t x, int32_t y, int32_t, int32_t percent, bool transparent)
try {
    // The angle is taken and not used: the effects record's angle is 0.
    CImage* source = driver().images.find(image);
    if (!source)
        return false;
    const ClipRect& c = source->clip;
    // 64 bits hold every product of a 33-bit size and a 32-bit percentage
    // only just not, so the size is formed wider and kept to what fits.
    auto scaled = [&](int64_t size) {
        return int64_t(std::clamp<__int128>(__int128(size) * percent / 100, -(int64_t(1) << 40), int64_t(1) << 40));
    };
    const int64_t w = scaled(int64_t(c.right) - c.left);
    const int64_t h = scaled(int64_t(c.bottom) - c.top);
    const Box dst{x, y, x + w, y + h};
    return blitOntoImage(source, dst, transparent, false, DDBLT_ROTATIONANGLE);
} catch (...) {
    return failedExport("gfxRotScaleImage", false);
}

bool gfxDirectBlitImage(GfxImage image, int32_t x, int32_t y, int32_t width, int32_t height, bool transparent)
try {
    DriverState& s = driver();
    CImage* source = s.images.find(image);
    if (!source || !s.primary)
        return false;
    winsys::Point origin;
    winsys::Rect client;
    if (!winsys::clientToScreen(s.window, origin) || !winsys::getClientRect(s.window, client))
        return false;
    Box dst{int64_t(x) + origin.x, int64_t(y) + origin.y, int64_t(x) + width + origin.x,
            int64_t(y) + height + origin.y};
    Box src = clipBox(source->clip);
    const Box whole = dst, wholeSource = src;
    const Box window{origin.x, origin.y, int64_t(origin.x) + client.width(), int64_t(origin.y) + client.height()};
    clipPair(dst, src, window);
    if (dst.empty())
        return false;
    if (surfaceLost(*source) || s.primary->isLost() != DD_OK) {
        if (source->surface)
            source->surface->restore();
        s.primary->restore();
    }
    if (!source->surface)
        return true;
    const Rect d = toRect(dst);
    if (transparent && stretched(whole, wholeSource) && fits(whole) && fits(wholeSource)) {
        bltPart(s.primary, toRect(whole), d, source->surface, toRect(wholeSource), DDBLT_WAIT | DDBLT_KEYSRCOVERRIDE,
                &s.blitFx);
    } else if (transparent) {
        const Rect sr = toRect(src);
        s.primary->blt(&d, source->surface, &sr, DDBLT_WAIT | DDBLT_KEYSRCOVERRIDE, &s.blitFx);
    } else {
        // The whole image goes into what is left of the destination.
        s.primary->blt(&d, source->surface, nullptr, DDBLT_WAIT, nullptr);
    }
    return true;
} catch (...) {
    return failedExport("gfxDirectBlitImage", false);
}

bool gfxLine(GfxImage image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
try {
    CImage* img = driver().images.find(image);
    if (!img)
        return false;
    if (img->lock() != DD_OK) {
        logWrite("cimage::lock failed");
        return false;
    }
    const int32_t bytes = driver().screenBytesPerPixel;
    auto* base = static_cast<uint8_t*>(img->lockDesc.memory);
    const int64_t pitch = img->lockDesc.pitch;
    // Plots land inside the clip rectangle and, since that is stored
    // unchecked, inside the locked surface as well.
    const int64_t left = std::max<int64_t>(img->clip.left, 0);
    const int64_t top = std::max<int64_t>(img->clip.top, 0);
    const int64_t right = std::min<int64_t>(img->clip.right, img->lockDesc.width);
    const int64_t bottom = std::min<int64_t>(img->clip.bottom, img->lockDesc.height);
    const uint32_t value = static_cast<uint32_t>(colour);
    auto plot = [&](int64_t x, int64_t y) {
        if (x < left || x >= right || y < top || y >= bottom)
            return;
        uint8_t* p = base + y * pitch + x * bytes;
        if (bytes == 2) {
            const uint16_t low = static_cast<uint16_t>(value);
            std::memcpy(p, &low, 2);
        } else if (bytes == 4) {
            std::memcpy(p, &value, 4);
        }
    };
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    // Only the part of the walk inside [lo, hi) can plot, so only that part
    // is walked; the end point itself is never plotted.
    auto walk = [](int64_t from, int64_t to, int64_t lo, int64_t hi, auto&& each) {
        if (to > from) {
            for (int64_t v = std::max(from, lo), end = std::min(to, hi); v < end; ++v)
                each(v);
        } else {
            for (int64_t v = std::min(from, hi - 1), end = std::max(to + 1, lo); v >= end; --v)
                each(v);
        }
    };
    // Steps and spans reach 2^32, so their product is formed in 128 bits.
    auto along = [](int64_t step, int64_t span, int64_t over) { return int64_t(__int128(step) * span / over); };
    if (std::llabs(dx) > std::llabs(dy))
        walk(x1, x2, left, right, [&](int64_t x) { plot(x, y1 + along(x - x1, dy, dx)); });
    else if (dy != 0)
        walk(y1, y2, top, bottom, [&](int64_t y) { plot(x1 + along(y - y1, dx, dy), y); });
    if (img->unlock() != DD_OK)
        logWrite("cimage::unlock failed");
    return false;
} catch (...) {
    return failedExport("gfxLine", false);
}

bool gfxRect(GfxImage image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, bool filled)
try {
    CImage* img = driver().images.find(image);
    if (!img)
        return false;
    const ClipRect& c = img->clip;
    if (filled) {
        const Rect r{std::max(c.left, x1), std::max(c.top, y1), std::min(c.right, x2), std::min(c.bottom, y2)};
        if (!img->surface)
            return false;
        BltFx fx;
        fx.fillColor = static_cast<uint32_t>(colour);
        if (Result res = img->surface->blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx)) {
            DDerr(res);
            logWrite("error: Rect (filled)");
        }
        return false;
    }
    // Outlines draw nothing; the surface is only locked and unlocked.
    if (std::max(c.left, x1) >= c.right || std::max(c.top, y1) >= c.bottom)
        return false;
    if (img->lock() != DD_OK) {
        logWrite("cimage::lock failed");
        return false;
    }
    if (img->unlock() != DD_OK)
        logWrite("cimage::unlock failed");
    return false;
} catch (...) {
    return failedExport("gfxRect", false);
}

bool gfxSetPixel(GfxImage, int32_t, int32_t, int32_t)
{
    return false;
}

int32_t gfxGetPixel(GfxImage, int32_t, int32_t)
{
    return 0;
}

bool gfxEllipse(GfxImage, int32_t, int32_t, int32_t, int32_t, int32_t, bool)
{
    return false;
}

bool gfxPaletteMorph(int32_t red, int32_t green, int32_t blue)
try {
    DriverState& s = driver();
    for (int32_t i = 0; i < 256; ++i) {
        s.gammaRamp.red[i] = static_cast<uint16_t>(i * red);
        s.gammaRamp.green[i] = static_cast<uint16_t>(i * green);
        s.gammaRamp.blue[i] = static_cast<uint16_t>(i * blue);
    }
    if (!s.gammaControl)
        return false;
    if (Result r = s.gammaControl->setGammaRamp(0, s.gammaRamp))
        DDerr(r);
    return true;
} catch (...) {
    return failedExport("gfxPaletteMorph", false);
}
