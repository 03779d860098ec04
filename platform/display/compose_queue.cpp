// Recorded composition. A frame of thousands of small blits onto a tall
// destination misses the cache on every row when run in call order; kept per
// horizontal band and run band after band, each band of the destination is
// brought into cache once. Within a band the blits run in their call order
// and no recorded blit reads the destination, so the pixels are those of
// running every blit at once. The layers of a map put one tile on each place
// of a grid, layer after layer: those tiles are kept per grid cell instead,
// and each cell's copies are laid over each other in registers and written
// once, after what the band holds from before them.
#include <algorithm>
#include <cstring>

#include "platform/display/surface_impl.h"

namespace display::detail {
namespace {

// A band of about this many bytes stays in the second-level cache together
// with a set of source tiles.
constexpr int32_t kBandBytes = 256 * 1024;

// Grids of more cells than this, or of cells under 16 pixels or over 256 on
// a side, are not worth the cells' bookkeeping: their tiles go to the bands.
constexpr int64_t kMostCells = int64_t(1) << 17;

constexpr uint32_t kSlotMask = 0xFFFFFF;

// A big tileset's tiles come from memory, a cell's copies at once and from
// all over it, faster than the processor foresees: the tiles of the cell
// kPrefetchCells ahead are asked for into the second-level cache, the first
// kPrefetchLines lines of each, once the sources' pixels outgrow this.
constexpr uint32_t kPrefetchCells = 4;
constexpr int64_t kPrefetchLines = 4;
constexpr uint64_t kPrefetchAbove = uint64_t(1) << 20;

// A flush that writes about this many pixels or more is shared out among the
// band workers: a frame of tiles in a view of 512 x 512 or larger. A band
// record counts as a 16 x 16 tile.
constexpr int64_t kSharePixels = int64_t(512) * 512;
constexpr int64_t kRecordPixels = 16 * 16;
constexpr int32_t kResolveStretches = 32;
static_assert(uint32_t(OpKind::Copy) == kBandCopy && uint32_t(OpKind::Key) == kBandKey &&
              uint32_t(OpKind::Fill) == kBandFill && uint32_t(OpKind::General) == kBandGeneral);

constexpr uint32_t packSlot(uint32_t slot, OpKind kind)
{
    return slot | (uint32_t(kind) << 24);
}

}  // namespace

int32_t bandShiftFor(int32_t pitch)
{
    int32_t shift = 3;  // at least 8 rows
    while (shift < 10 && (int64_t(2) << shift) * std::max(pitch, 1) <= kBandBytes)
        ++shift;
    return shift;
}

void ComposeQueue::OpList::grow()
{
    const uint32_t more = capacity ? capacity * 2 : 256;
    std::unique_ptr<Op[]> bigger(new Op[more]);
    std::copy(ops.get(), ops.get() + size, bigger.get());
    ops = std::move(bigger);
    capacity = more;
}

bool ComposeQueue::accepts(const SurfaceImpl& dest) const
{
    return state().deferred && dest.composable();
}

void ComposeQueue::begin(SurfaceImpl& dest)
{
    flush();
    // The bands grow before the destination is taken, so a failure to grow
    // them leaves nothing half begun.
    const PixelView view = dest.view();
    const int32_t bandShift = bandShiftFor(view.pitch);
    const int32_t bandCount = ((view.height - 1) >> bandShift) + 1;
    if (bands_.size() < size_t(bandCount))
        bands_.resize(size_t(bandCount));
    dest_ = &dest;
    view_ = view;
    bandShift_ = bandShift;
    reference_ = state().kernels == KernelLevel::Scalar;
    pixelShift_ = view_.format.bytes == 2 ? 1 : 2;
    bandCount_ = bandCount;
    gridSeen_ = gridUsable_ = false;
}

void ComposeQueue::learnGrid(const SourceSlot& source, const Rect& d, int32_t sx, int32_t sy)
{
    gridSeen_ = true;
    const int32_t w = source.width, h = source.height;
    if ((w & (w - 1)) || (h & (h - 1)) || w > 256 || h > 256 || w * h < 16 || w > view_.width || h > view_.height)
        return;
    const int32_t shiftX = __builtin_ctz(uint32_t(w)), shiftY = __builtin_ctz(uint32_t(h));
    const int64_t across = ((int64_t(view_.width) + 2 * w) >> shiftX) + 1;
    const int64_t down = ((int64_t(view_.height) + 2 * h) >> shiftY) + 1;
    if (across * down > kMostCells)
        return;
    grid_.shiftX = shiftX;
    grid_.shiftY = shiftY;
    grid_.maskX = w - 1;
    grid_.maskY = h - 1;
    // Corners reach up to a cell beyond the top left; the bias keeps every
    // cell number positive.
    grid_.biasX = 2 * w - ((d.left - sx) & grid_.maskX);
    grid_.biasY = 2 * h - ((d.top - sy) & grid_.maskY);
    // Every tile of the grid has its size and the destination's format, so
    // they all have this pitch.
    gridPitch_ = source.pitch;
    gridTicket_ = tileTicketCode(w, h, view_.format.bytes);
    grid_.across = uint32_t(across);
    grid_.cellCount = uint32_t(across * down);
    // Depths are all 0 while no cell holds a copy.
    if (cellDepth_.size() < grid_.cellCount)
        cellDepth_.resize(grid_.cellCount, 0);
    cellPlace_.resize(std::max<size_t>(cellPlace_.size(), grid_.cellCount));
    cellEntries_.resize(std::max<size_t>(cellEntries_.size(), size_t(kCellDepth) * grid_.cellCount));
    grid_.depth = cellDepth_.data();
    grid_.entries = cellEntries_.data();
    grid_.lastLeft = uint32_t(view_.width - w);
    grid_.lastTop = uint32_t(view_.height - h);
    gridUsable_ = true;
}

bool ComposeQueue::intoClippedCell(const Rect& d, int32_t sx, int32_t sy, CellEntry entry)
{
    const int32_t left = d.left - sx + grid_.biasX, top = d.top - sy + grid_.biasY;
    const int32_t w = d.right - d.left, h = d.bottom - d.top;
    if (((left & grid_.maskX) | (top & grid_.maskY)) != 0)
        return false;
    const uint32_t cell = uint32_t(top >> grid_.shiftY) * grid_.across + uint32_t(left >> grid_.shiftX);
    uint32_t depth = cellDepth_[cell];
    const uint64_t place = uint64_t(uint16_t(d.left)) | uint64_t(uint16_t(d.top)) << 16 |
                           uint64_t(uint16_t(w)) << 32 | uint64_t(uint16_t(h)) << 48;
    if (depth == 0) {
        cellPlace_[cell] = place;
        depth = kCellClipped;
    } else if (!(depth & kCellClipped) || (depth & kCellCountMask) >= kCellDepth || cellPlace_[cell] != place) {
        return false;
    }
    cellEntries_[(depth & kCellCountMask) * grid_.cellCount + cell] = entry;
    cellDepth_[cell] = uint8_t(depth + 1);
    grid_.used = true;
    return true;
}

bool ComposeQueue::placeCutSlotTile(uint32_t slot, int32_t x, int32_t y, const Rect& clip, bool keyed)
{
    // What is left of the tile, which the clip may not keep inside the
    // destination; the rest goes the long way.
    const int64_t left = std::max<int64_t>(x, clip.left), top = std::max<int64_t>(y, clip.top);
    const int64_t right = std::min<int64_t>(int64_t(x) + grid_.maskX + 1, clip.right);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + grid_.maskY + 1, clip.bottom);
    if (left >= right || top >= bottom || left < 0 || top < 0 || right > view_.width || bottom > view_.height)
        return false;
    const Rect d{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    return intoClippedCell(d, int32_t(left - x), int32_t(top - y), slotCellEntry(slot, keyed));
}

bool ComposeQueue::recordOffGrid(uint32_t id, const SourceSlot& source, const Rect& d, int32_t sx, int32_t sy,
                                 bool keyed)
{
    if (grid_.used || !gridSeen_) {
        // Whatever the cells hold comes first; the grid is then taken anew
        // from this tile, so the layers of another grid get cells of their own.
        if (grid_.used)
            begin(*dest_);
        learnGrid(source, d, sx, sy);
        if (gridUsable_ && intoCell(source, d, sx, sy, cellEntry(source, keyed)))
            return true;
    }
    pushCopy(id, source, d, sx, sy, keyed);
    return true;
}

void ComposeQueue::fillRows(int32_t left, int32_t top, int32_t width, int32_t bottom)
{
    const KernelTable& k = *state().table;
    const RowBlock block{view_.pixels + int64_t(top) * view_.pitch + (int64_t(left) << pixelShift_), view_.pitch,
                         nullptr, 0, width, bottom - top};
    if (view_.format.bytes == 2)
        k.fill16(block, uint16_t(frameFillValue_));
    else
        k.fill32(block, frameFillValue_);
}

// Points the job at a cell's copies, each read from `offset` on: the rows
// start from the last opaque one when there is one, and the keyed ones above
// it go to `keyed`. Whatever lies below the last opaque copy is covered by it.
__attribute__((always_inline)) inline void ComposeQueue::gatherCopies(CellJob& job, const uint8_t** keyed,
                                                                      uint32_t cell, uint32_t count, int64_t offset)
{
    const CellEntry* entry = cellEntries_.data() + cell + size_t(count) * grid_.cellCount;
    uint32_t at = kCellDepth;
    while (count-- > 0) {
        entry -= grid_.cellCount;
        const uint8_t* s = reinterpret_cast<const uint8_t*>(*entry & ~kCellKeyed) + offset;
        if (!(*entry & kCellKeyed)) {
            job.base = s;
            job.basePitch = gridPitch_;
            break;
        }
        keyed[--at] = s;
    }
    job.src = keyed + at;
    job.count = kCellDepth - at;
}

void ComposeQueue::runCells(int32_t band, void (*run)(const CellJob&), bool underFill)
{
    const int32_t bandTop = band << bandShift_, bandBottom = std::min(view_.height, (band + 1) << bandShift_);
    const int32_t firstRow = (bandTop + grid_.biasY) >> grid_.shiftY;
    const int32_t lastRow = (bandBottom - 1 + grid_.biasY) >> grid_.shiftY;
    const uint32_t across = grid_.across;
    const uint8_t* const depths = cellDepth_.data();
    CellJob job;
    job.dstPitch = view_.pitch;
    job.srcPitch = gridPitch_;
    const uint8_t* keyed[kCellDepth];
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        const uint32_t rowStart = uint32_t(row) * across;
        const int32_t cellTop = (row << grid_.shiftY) - grid_.biasY;
        // Cells of whole tiles lie inside the destination and share their
        // rows within the band.
        const int32_t from = std::max(cellTop, bandTop), to = std::min(cellTop + grid_.maskY + 1, bandBottom);
        const int64_t offset = int64_t(from - cellTop) * gridPitch_;
        uint8_t* const rowDst = view_.pixels + int64_t(from) * view_.pitch;
        const int64_t partBytes = int64_t(to - from) * gridPitch_;
        for (uint32_t cell = rowStart; cell != rowStart + across; ++cell) {
            if (prefetch_ && cell + kPrefetchCells < rowStart + across)
                prefetchCell(cell + kPrefetchCells, offset, partBytes);
            const uint32_t depth = depths[cell];
            if (depth == 0 && !underFill)
                continue;
            const int32_t cellLeft = (int32_t(cell - rowStart) << grid_.shiftX) - grid_.biasX;
            if (depth == 0 || (depth & kCellClipped)) {
                runPartCell(cell, cellLeft, cellTop, bandTop, bandBottom, run, underFill);
                continue;
            }
            if (from >= to)
                continue;
            job.dst = rowDst + (int64_t(cellLeft) << pixelShift_);
            job.width = grid_.maskX + 1;
            job.rows = to - from;
            job.base = underFill ? fillRow_.data() : job.dst;
            job.basePitch = underFill ? 0 : view_.pitch;
            gatherCopies(job, keyed, cell, depth, offset);
            run(job);
        }
    }
}

void ComposeQueue::resolveSlots(uint32_t from, uint32_t to)
{
    // Copy by copy in the order they lie in memory: the slots' look-ups do
    // not wait on each other, so a big tileset's many misses overlap.
    const TileSlotTable& slots = state().tileSlots;
    const uint8_t* const depths = cellDepth_.data();
    for (uint32_t k = 0; k < kCellDepth; ++k) {
        CellEntry* entries = cellEntries_.data() + size_t(k) * grid_.cellCount;
        for (uint32_t cell = from; cell < to; ++cell)
            if ((depths[cell] & kCellCountMask) > k && (entries[cell] & kCellBySlot)) {
                const CellEntry e = entries[cell];
                entries[cell] = reinterpret_cast<CellEntry>(slots[e >> kCellSlotShift].view.pixels) | (e & kCellKeyed);
            }
    }
}

void ComposeQueue::prefetchCell(uint32_t cell, int64_t offset, int64_t bytes) const
{
    const uint32_t depth = cellDepth_[cell];
    if (depth & kCellClipped)
        return;
    // The first lines of each tile's part start the fetch; the processor
    // streams the rest of it.
    bytes = std::min<int64_t>(bytes, kPrefetchLines * 64);
    const CellEntry* entry = cellEntries_.data() + cell;
    for (uint32_t k = 0; k < depth; ++k, entry += grid_.cellCount) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(*entry & ~kCellKeyed) + offset;
        for (int64_t at = 0; at < bytes; at += 64)
            __builtin_prefetch(p + at, 0, 2);
    }
}

void ComposeQueue::runPartCell(uint32_t cell, int32_t cellLeft, int32_t cellTop, int32_t bandTop, int32_t bandBottom,
                               void (*run)(const CellJob&), bool underFill)
{
    const uint32_t depth = cellDepth_[cell];
    if (underFill) {
        // The part of the cell no copy covers, or may not cover.
        const int32_t l = std::max(cellLeft, 0), r = std::min(cellLeft + grid_.maskX + 1, view_.width);
        const int32_t t = std::max(cellTop, bandTop), b = std::min(cellTop + grid_.maskY + 1, bandBottom);
        if (l < r && t < b)
            fillRows(l, t, r - l, b);
        if (depth == 0)
            return;
    }
    const uint64_t place = cellPlace_[cell];
    const int32_t left = int32_t(place & 0xFFFF), top = int32_t((place >> 16) & 0xFFFF);
    const int32_t width = int32_t((place >> 32) & 0xFFFF), height = int32_t(place >> 48);
    const int32_t from = std::max(top, bandTop), to = std::min(top + height, bandBottom);
    if (from >= to)
        return;
    CellJob job;
    job.dstPitch = view_.pitch;
    job.srcPitch = gridPitch_;
    job.dst = view_.pixels + int64_t(from) * view_.pitch + (int64_t(left) << pixelShift_);
    job.width = width;
    job.rows = to - from;
    job.base = job.dst;
    job.basePitch = view_.pitch;
    const uint8_t* keyed[kCellDepth];
    gatherCopies(job, keyed, cell, depth & kCellCountMask,
                 int64_t(from - cellTop) * gridPitch_ + (int64_t(left - cellLeft) << pixelShift_));
    run(job);
}

// Splits rows [top, bottom) of `op` over the bands they touch.
void ComposeQueue::pushRows(Op op, int32_t top, int32_t bottom, int32_t srcPitch)
{
    bandsUsed_ = true;
    const bool general = (op.slot >> 24) == uint32_t(OpKind::General);
    for (int32_t b = top >> bandShift_;; ++b) {
        const int32_t end = std::min(bottom, (b + 1) << bandShift_);
        op.rows = uint16_t(end - top);
        bands_[size_t(b)].push(op);
        if (end == bottom)
            break;
        op.dst += uint32_t(op.rows) * uint32_t(view_.pitch);
        op.src = general ? uint32_t(end) : op.src + uint32_t(op.rows) * uint32_t(srcPitch);
        top = end;
    }
}

void ComposeQueue::record(SurfaceImpl& dest, SurfaceImpl* source, const BlitRequest& request)
{
    if (dest_ != &dest || grid_.used) {
        const bool afterCells = dest_ == &dest;
        begin(dest);
        // Marks drawn over a map's cells mix tiles and fills; taking a grid
        // again would have the next fill run the whole queue once more, cell
        // after cell. The rest of this destination's work goes to the bands.
        if (afterCells)
            gridSeen_ = true;
    }
    const Rect& v = request.visible;
    if (v.bottom <= v.top || v.right <= v.left)
        return;
    const int32_t bytes = view_.format.bytes;
    Op op;
    op.width = uint16_t(v.width());
    op.dst = uint32_t(int64_t(v.top) * view_.pitch + int64_t(v.left) * bytes);
    op.src = 0;
    OpKind kind = request.kind;
    // The reference kernels run every kind one pixel at a time; the row
    // kernels know only the key 0.
    if (reference_ || (kind == OpKind::Key && request.key.low != 0))
        kind = OpKind::General;
    int32_t srcPitch = 0;
    switch (kind) {
    case OpKind::General:
        op.slot = packSlot(uint32_t(general_.size()), kind);
        op.src = uint32_t(v.top);
        general_.push_back(request);
        break;
    case OpKind::Fill:
        if (!bandsUsed_ && !grid_.used && v.left == 0 && v.top == 0 && v.right == view_.width &&
            v.bottom == view_.height) {
            frameFill_ = true;
            frameFillValue_ = request.fill;
            return;
        }
        op.slot = packSlot(uint32_t(fills_.size()), kind);
        fills_.push_back(request.fill);
        break;
    case OpKind::Copy:
    case OpKind::Key:
        op.slot = packSlot(source->sourceId(), kind);
        srcPitch = request.srcPitch;
        op.src = uint32_t((int64_t(request.src.top) + (v.top - request.dest.top)) * srcPitch +
                          (int64_t(request.src.left) + (v.left - request.dest.left)) * bytes);
        break;
    }
    pushRows(op, v.top, v.bottom, srcPitch);
}

void ComposeQueue::pushCopy(uint32_t id, const SourceSlot& source, const Rect& d, int32_t sx, int32_t sy, bool keyed)
{
    Op op;
    op.slot = packSlot(id, keyed ? OpKind::Key : OpKind::Copy);
    op.width = uint16_t(d.width());
    op.dst = uint32_t(d.top) * uint32_t(view_.pitch) + (uint32_t(d.left) << pixelShift_);
    op.src = uint32_t(sy) * uint32_t(source.pitch) + (uint32_t(sx) << pixelShift_);
    pushRows(op, d.top, d.bottom, source.pitch);
}

void ComposeQueue::runGeneral(void* queue, const BandOp& op)
{
    auto* q = static_cast<ComposeQueue*>(queue);
    const BlitRequest& request = q->general_[op.slot & kSlotMask];
    const int32_t top = int32_t(op.src), bottom = int32_t(op.src) + op.rows;
    if (state().kernels == KernelLevel::Scalar || !runWholeStretch(q->view_, request, top, bottom))
        runGeneric(q->view_, request, top, bottom);
}

// What every band of one flush runs with.
struct ComposeQueue::FlushPass {
    ComposeQueue* queue;
    BandJob job;
    void (*band)(const BandJob& job, const BandOp* ops, uint32_t count);
    void (*cell)(const CellJob& job);
    bool cells;
};

void ComposeQueue::runBand(const FlushPass& pass, int32_t b)
{
    OpList& list = bands_[size_t(b)];
    const bool underFill = frameFill_ && pass.cells && list.size == 0;
    if (frameFill_ && !underFill)
        fillRows(0, b << bandShift_, view_.width, std::min(view_.height, (b + 1) << bandShift_));
    pass.band(pass.job, list.ops.get(), list.size);
    list.size = 0;
    if (pass.cells)
        runCells(b, pass.cell, underFill);
}

void ComposeQueue::flush()
{
    if (!dest_)
        return;
    const KernelTable& k = *state().table;
    const bool wide = view_.format.bytes != 2;
    FlushPass pass{this, {view_.pixels, view_.pitch, state().sources.data(), fills_.data(), runGeneral, this},
                   wide ? k.band32 : k.band16, wide ? k.cell32 : k.cell16, grid_.used};
    // Waking the workers costs some microseconds: worth it for a frame,
    // not for the few blits between two reads of a surface.
    BandWorkers& workers = state().workers;
    int64_t work = pass.cells ? int64_t(grid_.cellCount) * (grid_.maskX + 1) * (grid_.maskY + 1) : 0;
    for (int32_t b = 0; b < bandCount_ && work < kSharePixels; ++b)
        work += int64_t(bands_[size_t(b)].size) * kRecordPixels;
    const bool shared = workers.threads() > 1 && !reference_ && (work >= kSharePixels || workers.always());
    auto runParts = [&](int32_t count, BandWorkers::Work part, void* context) {
        if (shared)
            workers.run(count, part, context);
        else
            for (int32_t at = 0; at < count; ++at)
                part(context, at);
    };
    if (pass.cells) {
        // The cells in stretches of their own: each slot's look-up misses
        // the cache on a big tileset, and the workers' misses overlap too.
        runParts(
            kResolveStretches,
            [](void* context, int32_t part) {
                auto* q = static_cast<ComposeQueue*>(context);
                const uint64_t cells = q->grid_.cellCount;
                q->resolveSlots(uint32_t(cells * uint32_t(part) / kResolveStretches),
                                uint32_t(cells * uint32_t(part + 1) / kResolveStretches));
            },
            this);
    }
    // Tiles of a set that the second-level cache holds are there already;
    // asking for them again only costs.
    prefetch_ = pass.cells && uint64_t(state().sources.size()) * uint64_t(gridPitch_) *
                                      uint64_t(grid_.maskY + 1) > kPrefetchAbove;
    if (frameFill_ && pass.cells) {
        fillRow_.resize(size_t(grid_.maskX + 1) << pixelShift_);
        for (size_t at = 0; at < fillRow_.size(); at += size_t(view_.format.bytes))
            std::memcpy(fillRow_.data() + at, &frameFillValue_, size_t(view_.format.bytes));
    }
    runParts(
        bandCount_,
        [](void* context, int32_t b) {
            const auto& p = *static_cast<const FlushPass*>(context);
            p.queue->runBand(p, b);
        },
        &pass);
    frameFill_ = bandsUsed_ = false;
    if (shared && grid_.used) {
        // The workers have read the cells' copies. Writing them over here,
        // in order, brings their lines back to this thread at once; the next
        // frame's tiles would otherwise fetch them from the workers' caches
        // one by one (on a 16-bit 1080p frame, 0.7 ms of its 1.7).
        std::memset(cellEntries_.data(), 0, size_t(kCellDepth) * grid_.cellCount * sizeof(CellEntry));
    }
    if (grid_.used) {
        std::fill(cellDepth_.begin(), cellDepth_.begin() + grid_.cellCount, uint8_t(0));
        grid_.used = false;
    }
    general_.clear();
    fills_.clear();
    dest_ = nullptr;
}

}  // namespace display::detail
