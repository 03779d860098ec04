// Internal types of the display layer, shared by its source files.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/band_workers.h"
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
// An opaque stretch by whole factors in one format (a zoomed view) without
// the reference's division a pixel; false, having done nothing, for any
// other request.
bool runWholeStretch(const PixelView& dst, const BlitRequest& request, int32_t rowBegin, int32_t rowEnd);

class ClipperImpl;

class SurfaceImpl final : public Surface {
public:
    enum class Kind { Offscreen, PrimaryWindowed, PrimaryFlip, BackBuffer };

    // A surface in system memory is never lost. Throws std::bad_alloc before
    // anything is registered when the layer's records cannot grow.
    SurfaceImpl(Kind kind, Format format, int32_t width, int32_t height, Hwnd window, bool systemMemory = false);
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

    bool allocate();  // zeroed pixels; false when the memory cannot be had
    size_t bytes() const;
    void lose();
    PixelView view() const { return {memory_, pitch_, width_, height_, format_}; }
    Kind kind() const { return kind_; }
    Format format() const { return format_; }
    bool composable() const { return composable_; }
    bool lost() const { return lost_; }
    // Neither lost nor locked, with pixels that may be read.
    bool usable() const { return !(lost_ | locked_ | unzeroed_); }
    int32_t pitch() const { return pitch_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint8_t* memory() const { return memory_; }

    // Its entry in the table of sources, and the tile slot bound to it, kept
    // in step with its memory and state by publish().
    uint32_t sourceId() const { return sourceId_; }
    void publish();
    uint32_t boundTile = 0;

private:
    void zeroPixels();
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
    bool systemMemory_ = false;
    // The pixels are a reused piece not zeroed yet: zeroed before anything
    // reads them, unless a lock that overwrites them all comes first.
    bool unzeroed_ = false;
    Hwnd window_;  // cooperative window of the display that made it
    ClipperImpl* clipper_ = nullptr;
    SurfaceImpl* backBuffer_ = nullptr;  // flipping primary only
    size_t registryIndex_ = 0;           // place in State::surfaces
    uint32_t sourceId_ = 0;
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

constexpr uint32_t kCellDepth = 8;  // copies a cell keeps

// What a cell keeps of a copy: its source's pixels, keyed in the low bit
// (pixels start on 64-byte boundaries). The pointer is taken when the copy
// is recorded: anything that could move a source's pixels runs the
// recorded work first, and running then needs no look-up per copy.
// A whole tile placed from a tile slot keeps the slot's number instead
// (kCellBySlot), read when the frame runs: the slot table is larger than the
// caches with a big tileset, and looking it up while recording would wait
// on memory at every blit.
using CellEntry = uintptr_t;
constexpr CellEntry kCellKeyed = 1;
constexpr CellEntry kCellBySlot = 2;
constexpr int kCellSlotShift = 6;
inline CellEntry cellEntry(const SourceSlot& source, bool keyed)
{
    return reinterpret_cast<uintptr_t>(source.pixels) | uintptr_t(keyed);
}
inline CellEntry slotCellEntry(uint32_t slot, bool keyed)
{
    return CellEntry(slot) << kCellSlotShift | kCellBySlot | uintptr_t(keyed);
}

// The cells of the grid the frame's tiles lie on.
struct TileGrid {
    // Cells are 1 << shift pixels a side; a tile's corner moved by the bias
    // lands on a multiple of that. A whole tile's corner lies within
    // 0..lastLeft and 0..lastTop of the destination.
    int32_t shiftX = 0;
    int32_t shiftY = 0;
    int32_t maskX = 0;
    int32_t maskY = 0;
    int32_t biasX = 0;
    int32_t biasY = 0;
    uint32_t lastLeft = 0;
    uint32_t lastTop = 0;
    uint32_t across = 0;
    uint32_t cellCount = 0;
    // Per cell: copies kept, or kCellDepth and more when it takes no whole tile.
    uint8_t* depth = nullptr;
    CellEntry* entries = nullptr;  // depth-major
    bool used = false;            // some cell holds a copy
};

// A caller's tile slot: the source entry of the surface bound to it, copied
// so that placing a tile reads one line, and the caller's tag.
struct TileSlot {
    SourceSlot view;
    uint32_t tag = kNoTileTag;
    uint32_t source = 0;  // the bound surface's source entry
};
static_assert(sizeof(TileSlot) == 32);

// What placing a whole tile of a grid checks of its slot, in 4 bytes, so a
// tileset's tickets fit the second-level cache: the tag, the tile's size
// as two powers of two and its pixel size, and a mark that all of it holds.
// 0 for slots a grid never takes (no surface, a size that is no power of
// two up to 256, a tag of kTicketTags or more, a source that cannot be read).
constexpr uint32_t kTicketTags = 1u << 22;
constexpr uint32_t kTicketShift = 10;
constexpr uint32_t tileTicketCode(int32_t width, int32_t height, int32_t bytes)
{
    return uint32_t(__builtin_ctz(uint32_t(width))) | uint32_t(__builtin_ctz(uint32_t(height))) << 4 |
           uint32_t(bytes == 4) << 8 | 1u << 9;
}

// The tile slots, indexed by the caller's numbers. Room for all of them is
// mapped at the first bind, so entries never move; untouched ones cost no
// memory, and touched ones lie in large pages, since a frame reads them from
// all over the table.
class TileSlotTable {
public:
    TileSlotTable() = default;
    ~TileSlotTable();
    TileSlotTable(const TileSlotTable&) = delete;
    TileSlotTable& operator=(const TileSlotTable&) = delete;
    // 0 until the table is mapped, then kTileSlots.
    size_t size() const { return size_; }
    const TileSlot& operator[](size_t slot) const { return slots_[slot]; }
    // Every change of a slot goes through here, which keeps its ticket.
    void set(size_t slot, const TileSlot& value);
    void setView(size_t slot, const SourceSlot& view);
    uint32_t ticket(size_t slot) const { return tickets_[slot]; }
    // False when the memory cannot be had.
    bool map();

private:
    TileSlot* slots_ = nullptr;
    uint32_t* tickets_ = nullptr;
    size_t size_ = 0;
};

// Recorded blits onto one off-screen destination, kept per band of rows and,
// for tiles on a grid, per grid cell. Sources are named by their entry in
// the table of sources. Whatever is recorded may read any surface, so
// anything that would change one runs the recorded work first.
class ComposeQueue {
public:
    // Whether blits onto `dest` are worth recording.
    bool accepts(const SurfaceImpl& dest) const;
    void record(SurfaceImpl& dest, SurfaceImpl* source, const BlitRequest& request);
    // A checked tile of d's size from (sx, sy) of a source of the
    // destination's format, with the key 0, onto the destination being
    // recorded; false when the row kernels cannot take it and it must go the
    // long way.
    __attribute__((always_inline)) bool recordTile(uint32_t id, const SourceSlot& source, const Rect& d, int32_t sx,
                                                   int32_t sy, bool keyed)
    {
        if (reference_)
            return false;
        if (__builtin_expect(gridUsable_, 1) && intoCell(source, d, sx, sy, cellEntry(source, keyed)))
            return true;
        return recordOffGrid(id, source, d, sx, sy, keyed);
    }
    // Whether a tile of a slot with this ticket, blitted under `tag`, is of
    // the grid's size and the destination's format under that tag.
    __attribute__((always_inline)) bool takesTicket(uint32_t ticket, uint32_t tag) const
    {
        return gridUsable_ && tag < kTicketTags && ticket == (tag << kTicketShift | gridTicket_);
    }
    // A tile of the grid's size from tile slot `slot` at (x, y), of a ticket
    // the grid takes: kept in its cell by the slot's number when it lies
    // inside `clip` and the grid takes it. False leaves everything as it was.
    __attribute__((always_inline)) bool placeSlotTile(uint32_t slot, int32_t x, int32_t y, const Rect& clip, bool keyed)
    {
        const int64_t right = int64_t(x) + grid_.maskX + 1, bottom = int64_t(y) + grid_.maskY + 1;
        return x >= clip.left && y >= clip.top && right <= clip.right && bottom <= clip.bottom &&
               placeTile(slotCellEntry(slot, keyed), x, y);
    }
    // placeSlotTile of a tile that `clip` cuts.
    bool placeCutSlotTile(uint32_t slot, int32_t x, int32_t y, const Rect& clip, bool keyed);
    // A whole tile at (x, y) whose source entry is `source`, of the
    // destination's format: kept in its cell when it is of the grid's size
    // and the grid takes it. False leaves everything as it was.
    __attribute__((always_inline)) bool placeWholeTile(const SourceSlot& source, int32_t x, int32_t y, bool keyed)
    {
        // A usable grid means the row kernels are in use.
        return gridUsable_ && source.width == grid_.maskX + 1 && source.height == grid_.maskY + 1 &&
               placeTile(cellEntry(source, keyed), x, y);
    }
    // Runs everything recorded, band by band, then forgets it.
    void flush();
    // True when running the recorded work matters before touching `surface`.
    bool involves(const SurfaceImpl&) const { return dest_ != nullptr; }
    SurfaceImpl* dest() const { return dest_; }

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

    // A tile placed on the grid goes to its cell as `entry`. A whole tile
    // covers the cell; the first clipped one there (at an edge of the
    // destination) fixes the rectangle every later one must cover exactly.
    // False when it does not fit, or the cell is full.
    __attribute__((always_inline)) bool intoCell(const SourceSlot& source, const Rect& d, int32_t sx, int32_t sy,
                                                 CellEntry entry)
    {
        const int32_t w = grid_.maskX + 1, h = grid_.maskY + 1;
        if (source.width != w || source.height != h)
            return false;
        if ((sx | sy | (d.right - d.left - w) | (d.bottom - d.top - h)) == 0)
            return placeTile(entry, d.left, d.top);
        return intoClippedCell(d, sx, sy, entry);
    }
    // A whole tile of the grid's size with its corner at (x, y): kept in its
    // cell when it lies on the grid, inside the destination, and the cell
    // has room. False leaves everything as it was.
    __attribute__((always_inline)) bool placeTile(CellEntry entry, int32_t x, int32_t y)
    {
        TileGrid& g = grid_;
        const uint32_t left = uint32_t(x) + uint32_t(g.biasX), top = uint32_t(y) + uint32_t(g.biasY);
        if (uint32_t(x) > g.lastLeft || uint32_t(y) > g.lastTop ||
            ((left & uint32_t(g.maskX)) | (top & uint32_t(g.maskY))))
            return false;
        const uint32_t cell = (top >> g.shiftY) * g.across + (left >> g.shiftX);
        const uint32_t depth = g.depth[cell];
        if (depth >= kCellDepth)
            return false;
        g.entries[depth * g.cellCount + cell] = entry;
        g.depth[cell] = uint8_t(depth + 1);
        g.used = true;
        return true;
    }
    // A tile cut by an edge of the destination or its source's corner.
    bool intoClippedCell(const Rect& d, int32_t sx, int32_t sy, CellEntry entry);
    // A one-to-one copy from (sx, sy) of source `id` into the bands.
    void pushCopy(uint32_t id, const SourceSlot& source, const Rect& d, int32_t sx, int32_t sy, bool keyed);
    // The band path of tiles that do not go to a cell.
    bool recordOffGrid(uint32_t id, const SourceSlot& source, const Rect& d, int32_t sx, int32_t sy, bool keyed);
    // Takes the cells of the frame's grid from a tile.
    void learnGrid(const SourceSlot& source, const Rect& d, int32_t sx, int32_t sy);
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
    // Turns the copies kept by slot in cells [from, to) into the pixels
    // they read.
    void resolveSlots(uint32_t from, uint32_t to);
    // Asks for the first of `bytes` from `offset` of each tile of a cell.
    void prefetchCell(uint32_t cell, int64_t offset, int64_t bytes) const;
    // Fills columns [left, left + width) of rows [top, bottom) with the
    // frame's fill.
    void fillRows(int32_t left, int32_t top, int32_t width, int32_t bottom);

    struct FlushPass;
    // Everything recorded in band `band`: its records, then its cells.
    void runBand(const FlushPass& pass, int32_t band);

    void begin(SurfaceImpl& dest);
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

    // Tiles of one size on one grid do not overlap unless they lie in the
    // same cell, so the copies onto a cell can run together, in one pass over
    // its pixels, and cell after cell. The grid is taken from the frame's
    // first tile. What is recorded in the band lists always comes before what
    // is in the cells.
    bool gridSeen_ = false;
    bool gridUsable_ = false;
    int32_t gridPitch_ = 0;  // of every tile on the grid
    uint32_t gridTicket_ = 0;  // tileTicketCode of the grid's tiles
    bool prefetch_ = false;    // the cells' tiles are asked for ahead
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
    std::vector<CellEntry> cellEntries_;  // depth-major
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
    // Entry 0 stands for no source; entries of released surfaces are reused.
    std::vector<SourceSlot> sources = std::vector<SourceSlot>(1);
    std::vector<SurfaceImpl*> sourceOwners = std::vector<SurfaceImpl*>(1, nullptr);
    std::vector<uint32_t> freeSources;
    TileSlotTable tileSlots;
    ComposeQueue queue;
    // Last, so its threads stop before the queue they run goes.
    BandWorkers workers;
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
