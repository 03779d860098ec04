// The display surface layer: a software stand-in for a hardware blitter.
// A display object gives primary surfaces (windowed through a clipper bound
// to a window, or full-screen with one back buffer), off-screen plain
// surfaces in the display's pixel format, clippers and an optional gamma
// control. Results are 0 for success and negative codes for failures.
//
// Blits onto off-screen surfaces may be recorded and run later, a band of
// rows at a time, so that the destination stays in cache. Anything that
// reads, locks or changes an involved surface runs the recorded work first,
// so callers always see the pixels of executing the blits in their order.
#pragma once

#include <cstdint>

#include "platform/winsys/types.h"

namespace display {

using Result = int32_t;
using winsys::Hwnd;
using winsys::Rect;  // right and bottom exclusive

constexpr Result code(uint32_t value) { return static_cast<Result>(value); }

constexpr Result DD_OK = 0;
constexpr Result DDERR_UNSUPPORTED = code(0x80004001u);
constexpr Result DDERR_GENERIC = code(0x80004005u);
constexpr Result DDERR_INVALIDPARAMS = code(0x80070057u);
constexpr Result DDERR_INVALIDCLIPLIST = code(0x8876006Eu);
constexpr Result DDERR_INVALIDOBJECT = code(0x88760082u);
constexpr Result DDERR_INVALIDRECT = code(0x88760096u);
constexpr Result DDERR_NOALPHAHW = code(0x887600B4u);
constexpr Result DDERR_SURFACEBUSY = code(0x887601AEu);
constexpr Result DDERR_SURFACELOST = code(0x887601C2u);
constexpr Result DDERR_WASSTILLDRAWING = code(0x8876021Cu);
constexpr Result DDERR_NOBLTHW = code(0x8876023Fu);
constexpr Result DDERR_OUTOFMEMORY = code(0x8007000Eu);

// Cooperative levels.
constexpr uint32_t DDSCL_NORMAL = 0x01;
constexpr uint32_t DDSCL_FULLSCREEN = 0x02;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x04;

// Surface capabilities.
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x01;
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x02;
constexpr uint32_t DDSCAPS_FLIP = 0x04;
constexpr uint32_t DDSCAPS_COMPLEX = 0x08;
constexpr uint32_t DDSCAPS_BACKBUFFER = 0x10;
// With DDSCAPS_OFFSCREENPLAIN: pixels in program memory, which the display
// never takes away, so the surface is never lost and its owner needs no
// copy of them to rebuild it.
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x20;

// Which fields of a surface description are valid.
constexpr uint32_t DDSD_CAPS = 0x01;
constexpr uint32_t DDSD_WIDTH = 0x02;
constexpr uint32_t DDSD_HEIGHT = 0x04;
constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x08;
constexpr uint32_t DDSD_PITCH = 0x10;
constexpr uint32_t DDSD_PIXELFORMAT = 0x20;

constexpr uint32_t DDLOCK_WAIT = 0x01;
// The caller writes every pixel of the locked area before anything reads
// them, so what the area held need not be kept.
constexpr uint32_t DDLOCK_OVERWRITE = 0x02;

constexpr uint32_t DDBLT_WAIT = 0x01;
constexpr uint32_t DDBLT_KEYSRCOVERRIDE = 0x02;  // key from the effects record
constexpr uint32_t DDBLT_COLORFILL = 0x04;       // store fx.fillColor raw
constexpr uint32_t DDBLT_ROTATIONANGLE = 0x08;   // only angle 0 is offered

constexpr uint32_t DDFLIP_WAIT = 0x01;

// Pixel format; `size` must be 32.
struct PixelFormat {
    uint32_t size = sizeof(PixelFormat);
    uint32_t flags = 0;
    uint32_t bitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    uint32_t reserved = 0;
};
static_assert(sizeof(PixelFormat) == 32);

struct SurfaceDesc {
    uint32_t size = sizeof(SurfaceDesc);
    uint32_t flags = 0;  // DDSD_*
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;   // bytes per row, filled by lock
    int32_t backBufferCount = 0;
    uint32_t caps = 0;   // DDSCAPS_*
    void* memory = nullptr;  // filled by lock
    PixelFormat format;
};

// Raw pixel values low..high (inclusive) are skipped by a keyed blit.
struct ColorKey {
    uint32_t low = 0;
    uint32_t high = 0;
};

// Blit effects; `size` must be 100.
struct BltFx {
    uint32_t size = sizeof(BltFx);
    uint32_t fillColor = 0;
    ColorKey sourceKey;
    int32_t rotationAngle = 0;
    uint32_t reserved[20] = {};
};
static_assert(sizeof(BltFx) == 100);

// Three tables of 256 16-bit entries.
struct GammaRamp {
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
};

class Clipper {
public:
    virtual Result setHWnd(uint32_t flags, Hwnd window) = 0;
    virtual void release() = 0;

protected:
    ~Clipper() = default;
};

class GammaControl {
public:
    virtual Result getGammaRamp(uint32_t flags, GammaRamp& out) = 0;
    virtual Result setGammaRamp(uint32_t flags, const GammaRamp& ramp) = 0;
    virtual void release() = 0;

protected:
    ~GammaControl() = default;
};

class Surface {
public:
    // `area` nullptr locks the whole surface; fills pitch, memory, size and
    // format. DDERR_SURFACELOST when the memory is gone.
    virtual Result lock(const Rect* area, SurfaceDesc& out, uint32_t flags) = 0;
    virtual Result unlock() = 0;
    // nullptr rectangles mean the whole surface. Stretches (nearest pixel)
    // when the rectangles differ in size. On a windowed primary the
    // destination is in screen coordinates and is clipped to the window.
    virtual Result blt(const Rect* dest, Surface* source, const Rect* sourceRect,
                       uint32_t flags, const BltFx* fx) = 0;
    virtual Result flip(Surface* target, uint32_t flags) = 0;
    // DD_OK, or DDERR_SURFACELOST when the memory is gone.
    virtual Result isLost() = 0;
    // Gives the memory back; the content is undefined afterwards.
    virtual Result restore() = 0;
    virtual Result getPixelFormat(PixelFormat& out) = 0;
    virtual Result getAttachedSurface(uint32_t caps, Surface** out) = 0;
    virtual Result setClipper(Clipper* clipper) = 0;
    // Fails when the display has no gamma control.
    virtual Result queryGammaControl(GammaControl** out) = 0;
    // A primary takes its back buffer with it; releasing a back buffer on
    // its own does nothing.
    virtual void release() = 0;

protected:
    ~Surface() = default;
};

class DirectDraw {
public:
    virtual Result setCooperativeLevel(Hwnd window, uint32_t flags) = 0;
    // Full-screen exclusive only; 16 and 32 bits are offered.
    virtual Result setDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    virtual Result restoreDisplayMode() = 0;
    // A new surface's pixels are 0. DDERR_OUTOFMEMORY when its memory
    // cannot be had.
    virtual Result createSurface(const SurfaceDesc& desc, Surface** out) = 0;
    virtual Result createClipper(uint32_t flags, Clipper** out) = 0;
    // Restores the display mode if this object changed it.
    virtual void release() = 0;

protected:
    ~DirectDraw() = default;
};

// The default display device; no aggregation.
Result directDrawCreate(DirectDraw** out);

// Runs every recorded blit now.
void flush();

// dest->blt(&whole, source, &sourceRect, flags, fx) with only `part` of the
// destination written: the pixels there are those of the whole blit, so a
// stretch cut by an edge shows what the uncut one shows. `part` must lie
// inside the destination (a windowed primary cuts it further to the
// window); `whole` may reach beyond it, and of the source only the pixels
// the part reads must lie inside it.
Result bltPart(Surface* dest, const Rect& whole, const Rect& part, Surface* source, const Rect& sourceRect,
               uint32_t flags, const BltFx* fx);

// A surface as the source of bltTile: a small number that stays the same
// for the surface's life (and may be reused after it), 0 for none.
using TileSource = uint32_t;
TileSource tileSource(Surface* surface);

// A one-to-one blit of d's size from (sourceX, sourceY) of `source` onto d of
// `dest`, keyed on the raw value 0 when `keyed`: the same result as
// dest->blt(&d, source, &s, DDBLT_WAIT | DDBLT_KEYSRCOVERRIDE when keyed, fx)
// with fx's source key 0..0. A frame draws thousands of tiles this way, so
// the usual case is checked and recorded without the general blit's work,
// and its cost does not depend on how many sources there are.
Result bltTile(Surface* dest, const Rect& d, TileSource source, int32_t sourceX, int32_t sourceY, bool keyed);
inline Result bltTile(Surface* dest, const Rect& d, Surface* source, int32_t sourceX, int32_t sourceY, bool keyed)
{
    return bltTile(dest, d, tileSource(source), sourceX, sourceY, keyed);
}

// Tile slots: a caller's table of whole tiles, numbered as the caller likes
// (its image handles' indices, say), each bound to a surface and tagged.
// The slot follows the surface's memory and state, so a tile is placed by
// reading one entry of one flat table, and stays placeable across frames
// until it is bound anew.
constexpr uint32_t kTileSlots = 1u << 20;  // slots are numbered 1 to kTileSlots - 1
constexpr uint32_t kNoTileTag = ~0u;       // a tag no placement matches
// Binds `surface` (nullptr for none) to `slot` under `tag`; a surface has
// at most one slot, and releasing it unbinds it.
void bindTileSlot(uint32_t slot, Surface* surface, uint32_t tag);
// Returned by bltWholeTile when it does not take the tile.
constexpr Result kTileNotTaken = 1;
// When `slot` holds a surface under `tag` and the whole surface put with its
// corner at (x, y) lies inside `clip`: the same as bltTile of that rectangle
// from (0, 0). kTileNotTaken otherwise, having done nothing.
Result bltWholeTile(Surface* dest, const Rect& clip, int32_t x, int32_t y, uint32_t slot, uint32_t tag, bool keyed);

}  // namespace display
