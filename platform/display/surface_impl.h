// Internal types of the display layer, shared by its source files.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/blit_kernels.h"
#include "platform/display/display.h"
#include "platform/display/test_hooks.h"

namespace display::detail {

// A packed pixel format: 2 bytes (5-6-5) or 4 bytes (8-8-8 in FF0000, FF00, FF).
struct Format {
    int32_t bytes = 4;
    bool operator==(const Format&) const = default;
};

Format formatFromBits(int32_t bitsPerPixel);
// Sizes the layer offers; anything beyond is refused rather than allocated.
bool validSurfaceSize(int32_t width, int32_t height, Format format);
PixelFormat describe(Format format);

// Where a blit writes: memory, its pitch and its size in pixels.
struct PixelView {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    Format format;
};

enum class OpKind : uint8_t { Copy, Key, Fill, General };

// One validated blit. `dest` fixes the mapping (it may reach outside the
// destination when a clipper cut it); `visible` is the part written.
struct BlitRequest {
    OpKind kind = OpKind::Copy;
    Rect dest;
    Rect visible;
    const uint8_t* srcPixels = nullptr;  // top-left of the source surface
    int32_t srcPitch = 0;
    Format srcFormat;
    Rect src;
    bool keyed = false;
    ColorKey key;
    uint32_t fill = 0;
};

// Runs rows [rowBegin, rowEnd) of the request. Scalar kernels mean the
// per-pixel reference path for every kind.
void runBlit(const PixelView& dst, const BlitRequest& request, int32_t rowBegin, int32_t rowEnd,
             KernelLevel level);
// The reference: one pixel at a time, any format pair, any stretch.
void runGeneric(const PixelView& dst, const BlitRequest& request, int32_t rowBegin, int32_t rowEnd);

class ClipperImpl;

class SurfaceImpl final : public Surface {
public:
    enum class Kind { Offscreen, PrimaryWindowed, PrimaryFlip, BackBuffer };

    SurfaceImpl(Kind kind, Format format, int32_t width, int32_t height, Hwnd window);
    ~SurfaceImpl();
    // Surface records come from the pixel pool, so a tileset's records lie
    // together like its pixels.
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size);

    Result lock(const Rect* area, SurfaceDesc& out, uint32_t flags) override;
    Result unlock() override;
    Result blt(const Rect* dest, Surface* source, const Rect* sourceRect, uint32_t flags,
               const BltFx* fx) override;
    // The blit with, when `part` is given, only that part of `dest` written.
    Result bltWithin(const Rect* dest, const Rect* part, SurfaceImpl* source, const Rect* sourceRect,
                     uint32_t flags, const BltFx* fx);
    Result flip(Surface* target, uint32_t flags) override;
    Result isLost() override;
    Result restore() override;
    Result getPixelFormat(PixelFormat& out) override;
    Result getAttachedSurface(uint32_t caps, Surface** out) override;
    Result setClipper(Clipper* clipper) override;
    Result queryGammaControl(GammaControl** out) override;
    void release() override;

    bool allocate();  // false when the memory cannot be had
    size_t bytes() const;
    void lose();
    PixelView view() const { return {memory_, pitch_, width_, height_, format_}; }
    Kind kind() const { return kind_; }
    Format format() const { return format_; }
    bool composable() const { return composable_; }
    bool lost() const { return lost_; }
    // Neither lost nor locked.
    bool usable() const { return !(lost_ | locked_); }
    int32_t pitch() const { return pitch_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint8_t* memory() const { return memory_; }

    // Non-zero while recorded blits read this surface (its slot + 1);
    // maintained by the queue.
    int32_t pendingReads = 0;

private:
    Result bltToWindow(Hwnd window, const BlitRequest& request);
    Result presentFront(const Rect* changed);
    Hwnd targetWindow() const;

    Kind kind_;
    Format format_;
    int32_t width_;
    int32_t height_;
    int32_t pitch_ = 0;
    uint8_t* memory_ = nullptr;
    bool lost_ = false;
    bool locked_ = false;
    bool composable_ = false;  // tall enough for recorded composition
    Hwnd window_;  // cooperative window of the display that made it
    ClipperImpl* clipper_ = nullptr;
    SurfaceImpl* backBuffer_ = nullptr;  // flipping primary only
    size_t registryIndex_ = 0;           // place in State::surfaces
};

class ClipperImpl final : public Clipper {
public:
    ClipperImpl();
    Result setHWnd(uint32_t flags, Hwnd window) override;
    void release() override;
    void addRef() { ++refs_; }
    Hwnd window() const { return window_; }

private:
    ~ClipperImpl();
    int32_t refs_ = 1;
    Hwnd window_ = nullptr;
};

// Recorded blits onto one off-screen destination, kept per band of rows and,
// for tiles on a grid, per grid cell.
class ComposeQueue {
public:
    // Whether blits onto `dest` are worth recording.
    bool accepts(const SurfaceImpl& dest) const;
    void record(SurfaceImpl& dest, SurfaceImpl* source, const BlitRequest& request);
    // A checked one-to-one copy, keyed or not, between surfaces of the
    // destination's format onto the destination being recorded.
    void recordCopy(SurfaceImpl& source, const Rect& dest, const Rect& src, bool keyed, uint32_t key);
    // The same for a checked tile of d's size from (sx, sy) with the key 0;
    // false when the row kernels cannot take it and it must go the long way.
    __attribute__((always_inline)) bool recordTile(SurfaceImpl& source, const Rect& d, int32_t sx, int32_t sy,
                                                   bool keyed)
    {
        if (reference_)
            return false;
        if (__builtin_expect(gridUsable_, 1) && intoCell(source, d, sx, sy, cellEntry(noteSource(source), keyed)))
            return true;
        return recordOffGrid(source, d, sx, sy, keyed);
    }
    // The usual tile, with no call made: a source already read this frame, a
    // tile on the grid, a cell with room. False for everything else, which
    // recordTile takes.
    __attribute__((always_inline)) bool recordTileQuickly(const SurfaceImpl& source, const Rect& d, int32_t sx,
                                                          int32_t sy, bool keyed)
    {
        return gridUsable_ && source.pendingReads > 0 &&
               intoCell(source, d, sx, sy, cellEntry(uint32_t(source.pendingReads - 1), keyed));
    }
    // Runs everything recorded, band by band, then forgets it.
    void flush();
    // True when running `surface`'s recorded work matters before touching it.
    bool involves(const SurfaceImpl& surface) const
    {
        return dest_ && (dest_ == &surface || surface.pendingReads > 0);
    }
    SurfaceImpl* dest() const { return dest_; }
    TileGrid& grid() { return grid_; }
    // Stale tokens from here on; whole tiles go through the queue until the
    // grid is taken again.
    void unpublish()
    {
        grid_.dest = nullptr;
        ++grid_.epoch;
    }

private:
    // 16 bytes, so a frame of 50,000 blits keeps its records small.
    using Op = BandOp;
    struct OpList {
        std::unique_ptr<Op[]> ops;
        uint32_t size = 0;
        uint32_t capacity = 0;
        void push(const Op& op)
        {
            if (__builtin_expect(size == capacity, 0))
                grow();
            ops[size++] = op;
        }
        void grow();
    };
    using Source = BandSource;

    // A tile placed on the grid goes to its cell as `entry`. A whole tile
    // covers the cell; the first clipped one there (at an edge of the
    // destination) fixes the rectangle every later one must cover exactly.
    // False when it does not fit, or the cell is full.
    __attribute__((always_inline)) bool intoCell(const SurfaceImpl& source, const Rect& d, int32_t sx, int32_t sy,
                                                 uint32_t entry)
    {
        const int32_t w = grid_.maskX + 1, h = grid_.maskY + 1;
        if (source.width() != w || source.height() != h)
            return false;
        if ((sx | sy | (d.right - d.left - w) | (d.bottom - d.top - h)) == 0)
            return placeTile(grid_, entry, d.left, d.top);
        return intoClippedCell(d, sx, sy, entry);
    }
    // A tile cut by an edge of the destination or its source's corner.
    bool intoClippedCell(const Rect& d, int32_t sx, int32_t sy, uint32_t entry);
    // A one-to-one copy from (sx, sy) of `source` into the bands.
    void pushCopy(SurfaceImpl& source, const Rect& d, int32_t sx, int32_t sy, bool keyed);
    // The band path of tiles that do not go to a cell.
    bool recordOffGrid(SurfaceImpl& source, const Rect& d, int32_t sx, int32_t sy, bool keyed);
    // Takes the cells of the frame's grid from a tile.
    void learnGrid(const SurfaceImpl& source, const Rect& d, int32_t sx, int32_t sy);
    // Runs the cells' copies within band `band`.
    // With `underFill`, the frame's fill lies below the cells and has not
    // been run in this band: cells with no opaque copy start from it and
    // whatever no copy covers is filled.
    void runCells(int32_t band, void (*run)(const CellJob&), bool underFill);
    // A cell of runCells that no whole tiles fill: cut by an edge, or empty
    // over the frame's fill.
    void runPartCell(uint32_t cell, int32_t cellLeft, int32_t cellTop, int32_t bandTop, int32_t bandBottom,
                     void (*run)(const CellJob&), bool underFill);
    void gatherCopies(CellJob& job, const uint8_t** keyed, uint32_t cell, uint32_t count, int64_t offset);
    // Fills columns [left, left + width) of rows [top, bottom) with the
    // frame's fill.
    void fillRows(int32_t left, int32_t top, int32_t width, int32_t bottom);

    void begin(SurfaceImpl& dest);
    // The source's slot in this frame.
    __attribute__((always_inline)) uint32_t noteSource(SurfaceImpl& source)
    {
        if (source.pendingReads == 0) {
            const PixelView v = source.view();
            sources_.push_back({v.pixels, v.pitch});
            sourceSurfaces_.push_back(&source);
            source.pendingReads = int32_t(sources_.size());
        }
        return uint32_t(source.pendingReads - 1);
    }
    void pushRows(Op op, int32_t top, int32_t bottom, int32_t srcPitch);
    static void runGeneral(void* queue, const BandOp& op);

    SurfaceImpl* dest_ = nullptr;
    PixelView view_;
    int32_t bandShift_ = 0;  // bands of 1 << bandShift_ rows
    int32_t pixelShift_ = 0;  // log2 of the pixel size
    int32_t bandCount_ = 0;
    bool reference_ = false;
    std::vector<OpList> bands_;
    std::vector<BlitRequest> general_;
    std::vector<uint32_t> fills_;
    std::vector<Source> sources_;
    std::vector<SurfaceImpl*> sourceSurfaces_;

    // Tiles of one size on one grid do not overlap unless they lie in the
    // same cell, so the copies onto a cell can run together, in one pass over
    // its pixels, and cell after cell. The grid is taken from the frame's
    // first tile. What is recorded in the band lists always comes before what
    // is in the cells.
    bool gridSeen_ = false;
    bool gridUsable_ = false;
    int32_t gridPitch_ = 0;  // of every tile on the grid
    // Published for callers placing whole tiles themselves; `dest` is set
    // only while they may.
    TileGrid grid_;

    // A frame usually starts by filling the whole destination. Kept aside
    // while nothing else is recorded, it is run band by band before what the
    // band holds, or, in bands that hold nothing, laid under the cells, so
    // the rows are written once. fillRow_ is a row of cells' width of it.
    bool frameFill_ = false;
    bool bandsUsed_ = false;  // some band holds a record
    uint32_t frameFillValue_ = 0;
    std::vector<uint8_t> fillRow_;
    // Per cell: the number of copies, and kCellClipped when they cover the
    // rectangle in cellPlace_ (left, top, width, height) rather than the cell.
    static constexpr uint32_t kCellClipped = 0x80;
    static constexpr uint32_t kCellCountMask = 0x7F;
    std::vector<uint8_t> cellDepth_;
    std::vector<uint64_t> cellPlace_;
    std::vector<uint32_t> cellEntries_;   // depth-major: source slot, keyed in the top bit
};

// log2 of the band height for a destination of this pitch.
int32_t bandShiftFor(int32_t pitch);

// Process-wide state of the display layer.
struct State {
    std::vector<SurfaceImpl*> surfaces;
    int32_t liveObjects = 0;
    struct Failure {
        bool armed = false;
        int32_t skip = 0;
        Result code = DD_OK;
    } failures[static_cast<int>(testing::Call::Count)];
    bool gammaAvailable = true;
    bool gammaRecorded = false;
    GammaRamp deviceRamp;
    State();
    KernelLevel kernels = KernelLevel::Scalar;
    const KernelTable* table = nullptr;  // the kernels of `kernels`
    bool deferred = true;
    int32_t armedFailures = 0;
    ComposeQueue queue;
};

// Built when the library is loaded; nothing in the layer runs earlier.
// Only the layer itself reaches it, so it is addressed directly.
extern State g_state __attribute__((visibility("hidden")));
inline State& state()
{
    return g_state;
}
// DD_OK, or the code a test asked this call to fail with.
Result injected(testing::Call call);
// Identity ramp, i times 257.
void identityRamp(GammaRamp& ramp);

}  // namespace display::detail
