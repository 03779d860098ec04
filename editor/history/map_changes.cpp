/*
 * Turns changes to a map's records, size and layer count into undoable operations. Record edits
 * are found by comparison: the journal copies the record bytes at the first touch of a step,
 * copies them again on closing, and keeps the ranges that differ. Resizes and layer-count changes
 * are instead recorded before the map is altered, while the cells they will drop still exist.
 * Undoing those builds replacement planes first and moves them in afterwards, while redoing asks
 * the map to perform the same change again. The resize and layer-count operations refuse to run on
 * a map whose shape is not the one they expect.
 */
#include "editor/history/map_changes.h"

#include "editor/history/edit_history.h"
#include "editor/history/map_access.h"

#include <algorithm>
#include <cstring>
#include <new>

// The returned pointer aliases the map's own storage, so it must not be held across anything that
// replaces the plane. Layers carry their own width and height, while obstructions and zones take
// the map's. With three layers, asking for plane 4 gives a null pointer and zero sizes.
MapPlane MapHistoryAccess::plane(CMap& map, int32_t plane)
{
    MapPlane p;
    CMap::Data& d = map.d_;
    if (plane >= 0 && plane < MaxLayers && plane < d.layerCount && d.tiles[plane]) {
        p.bytes = reinterpret_cast<uint8_t*>(d.tiles[plane].get());
        p.elementSize = sizeof(uint16_t);
        p.width = d.layers[plane].width;
        p.height = d.layers[plane].height;
    } else if ((plane == kPlaneObstructions && d.obstruction) || (plane == kPlaneZones && d.zones)) {
        p.bytes = plane == kPlaneObstructions ? d.obstruction.get() : d.zones.get();
        p.elementSize = 1;
        p.width = d.width;
        p.height = d.height;
    }
    return p;
}

// The order and sizes here define the byte offsets that record changes store, so reading and
// writing must both go through this function. Each region is the field's own bytes, which holds
// the data only while the field stores it in place; a pointer or container would contribute its
// address instead.
void MapHistoryAccess::recordRegions(CMap& map, Region (&out)[kRecordRegions])
{
    CMap::Data& d = map.d_;
    auto region = [](auto& field) { return Region{reinterpret_cast<uint8_t*>(&field), sizeof field}; };
    out[0] = region(d.layers);
    out[1] = region(d.zoneInfo);
    out[2] = region(d.chrNames);
    out[3] = region(d.entities);
    out[4] = region(d.entityCount);
    out[5] = region(d.moveScripts);
    out[6] = region(d.tilesetName);
    out[7] = region(d.musicName);
    out[8] = region(d.renderString);
    out[9] = region(d.headerWordA);
    out[10] = region(d.headerWordB);
}

size_t MapHistoryAccess::recordBytes()
{
    // The region sizes are fixed by the field types, so one throwaway map, built on the first
    // call, gives the total for every map.
    static const size_t total = [] {
        CMap probe;
        Region regions[kRecordRegions];
        recordRegions(probe, regions);
        size_t n = 0;
        for (const Region& r : regions)
            n += r.size;
        return n;
    }();
    return total;
}

namespace {

void readRecords(CMap& map, std::vector<uint8_t>& out)
{
    MapHistoryAccess::Region regions[MapHistoryAccess::kRecordRegions];
    MapHistoryAccess::recordRegions(map, regions);
    out.clear();
    for (const auto& r : regions)
        out.insert(out.end(), r.at, r.at + r.size);
}

// Writes bytes over the record image from offset on, across regions.
void writeRecords(CMap& map, size_t offset, const uint8_t* bytes, size_t count)
{
    // A range may start in one region and end in another. With regions of 100 and 50 bytes, offset
    // 90 and count 20, the first pass copies 10 bytes at 90 and moves offset to 100; the second
    // copies the other 10 at the start of the next region. Bytes past the last region are not
    // written, so the caller checks the bounds.
    MapHistoryAccess::Region regions[MapHistoryAccess::kRecordRegions];
    MapHistoryAccess::recordRegions(map, regions);
    size_t base = 0;
    for (const auto& r : regions) {
        const size_t end = base + r.size;
        if (count > 0 && offset < end) {
            const size_t within = offset - base;
            const size_t take = std::min(count, r.size - within);
            std::memcpy(r.at + within, bytes, take);
            bytes += take;
            offset += take;
            count -= take;
        }
        base = end;
    }
}

// The old and new bytes are each one array, holding the ranges' contents back to back in range
// order. Both have the same length, because a record edit never changes the size of the image.
class CRecordChange final : public CEditOp {
public:
    struct Range {
        uint32_t offset;
        uint32_t size;
    };
    CRecordChange(std::vector<Range> ranges, std::vector<uint8_t> oldBytes, std::vector<uint8_t> newBytes)
        : ranges_(std::move(ranges)), old_(std::move(oldBytes)), new_(std::move(newBytes))
    {
    }
    bool undo(CMap& map, CTileset&) override { return write(map, old_); }
    bool redo(CMap& map, CTileset&) override { return write(map, new_); }
    size_t bytes() const override
    {
        // Capacity is counted rather than size, since that is the memory the vectors really hold.
        return sizeof *this + ranges_.capacity() * sizeof(Range) + old_.capacity() + new_.capacity();
    }
    uint32_t changes() const override { return kChangeRecords; }

private:
    bool write(CMap& map, const std::vector<uint8_t>& values) const
    {
        size_t at = 0;
        for (const Range& r : ranges_) {
            // Checked before the copy, so that neither the kept values nor the record image is
            // overrun. The offset is widened first, which on a 64-bit build keeps the sum from
            // wrapping at 32 bits.
            if (at + r.size > values.size() || size_t{r.offset} + r.size > MapHistoryAccess::recordBytes())
                return false;
            writeRecords(map, r.offset, values.data() + at, r.size);
            at += r.size;
        }
        return true;
    }

    std::vector<Range> ranges_;
    std::vector<uint8_t> old_;
    std::vector<uint8_t> new_;
};

// The cells of a plane of size w x h outside its top-left keepW x keepH, in
// row order: what a resize to that area drops.
void cutCells(const uint8_t* plane, size_t element, int32_t w, int32_t h, int32_t keepW, int32_t keepH,
              std::vector<uint8_t>& out)
{
    // Rows above keepH lose only their right-hand end, which is an empty run when keepW equals w;
    // rows from keepH on are dropped whole. restoreCells reads the bytes back in this same order.
    const size_t rowBytes = static_cast<size_t>(w) * element;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = plane + static_cast<size_t>(y) * rowBytes;
        if (y < keepH)
            out.insert(out.end(), row + static_cast<size_t>(keepW) * element, row + rowBytes);
        else
            out.insert(out.end(), row, row + rowBytes);
    }
}

// The reverse: a plane of w x h from the kept area of the current plane (of
// width curW) and the dropped cells.
void restoreCells(uint8_t* plane, size_t element, int32_t w, int32_t h, const uint8_t* current, int32_t curW,
                  int32_t keepW, int32_t keepH, const std::vector<uint8_t>& cut)
{
    const size_t rowBytes = static_cast<size_t>(w) * element;
    size_t at = 0;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = plane + static_cast<size_t>(y) * rowBytes;
        size_t from = 0;
        if (y < keepH) {
            // Source rows are spaced by the current width, not the old one. A plane of width 4
            // that grew to 6 is read every 6 cells, 4 at a time.
            std::memcpy(row, current + static_cast<size_t>(y) * curW * element, static_cast<size_t>(keepW) * element);
            from = static_cast<size_t>(keepW) * element;
        }
        // When the plane only grew, nothing was cut and the cut array is empty, so its data
        // pointer may be null and is not handed to memcpy.
        if (rowBytes > from) {
            std::memcpy(row + from, cut.data() + at, rowBytes - from);
            at += rowBytes - from;
        }
    }
}

// The byte count cutCells produces. Cutting 4x3 to 3x2 drops one cell from each of two rows and
// the whole third row: 12 - 6 = 6 cells, or 12 bytes in a tile layer.
size_t cutSize(size_t element, int32_t w, int32_t h, int32_t keepW, int32_t keepH)
{
    return (static_cast<size_t>(w) * h - static_cast<size_t>(keepW) * keepH) * element;
}

// Only dropped cells are stored; the surviving area is taken from the map at undo time. Later
// edits must therefore be undone before this one, or they would end up in the restored planes.
class CResizeChange final : public CEditOp {
public:
    struct Plane {
        // False when the plane had no cells before the resize. A present plane with an empty cut
        // lost nothing.
        bool present = false;
        int32_t width = 0;   // before the resize
        int32_t height = 0;
        std::vector<uint8_t> cut;
    };
    int32_t oldWidth = 0, oldHeight = 0, newWidth = 0, newHeight = 0;
    int32_t layerCount = 0;
    Plane planes[kPlaneCount];

    bool undo(CMap& map, CTileset&) override
    {
        if (map.width() != newWidth || map.height() != newHeight || map.layerCount() != layerCount)
            return false;
        // Everything is made before anything is replaced.
        std::unique_ptr<uint16_t[]> tiles[MaxLayers];
        // Index 0 is the obstructions and 1 the zones, as planes 6 and 7 follow directly after the
        // layers.
        std::unique_ptr<uint8_t[]> grids[2];
        try {
            for (int32_t i = 0; i < kPlaneCount; ++i) {
                const Plane& p = planes[i];
                // The new pointer stays null, so the moves below take away the cells the resize
                // had given this plane.
                if (!p.present)
                    continue;
                const MapPlane now = MapHistoryAccess::plane(map, i);
                const size_t element = i < MaxLayers ? sizeof(uint16_t) : 1;
                // Must be the same overlap recordResize used, or the cut bytes would land in the
                // wrong cells.
                const int32_t keepW = std::min(p.width, newWidth);
                const int32_t keepH = std::min(p.height, newHeight);
                // The cut size is verified too, because restoreCells reads from it without a bound
                // of its own.
                if (!now.bytes || now.width != newWidth || now.height != newHeight ||
                    p.cut.size() != cutSize(element, p.width, p.height, keepW, keepH))
                    return false;
                const size_t cells = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
                uint8_t* bytes = nullptr;
                if (i < MaxLayers) {
                    tiles[i].reset(new uint16_t[cells]);
                    bytes = reinterpret_cast<uint8_t*>(tiles[i].get());
                } else {
                    grids[i - kPlaneObstructions].reset(new uint8_t[cells]);
                    bytes = grids[i - kPlaneObstructions].get();
                }
                restoreCells(bytes, element, p.width, p.height, now.bytes, now.width, keepW, keepH, p.cut);
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Nothing from here on allocates, so the map cannot be left half restored by a lack of
        // memory.
        LayerInfo* layers = MapHistoryAccess::layers(map);
        for (int32_t i = 0; i < layerCount; ++i) {
            MapHistoryAccess::tiles(map, i) = std::move(tiles[i]);
            layers[i].width = static_cast<uint16_t>(planes[i].width);
            layers[i].height = static_cast<uint16_t>(planes[i].height);
        }
        MapHistoryAccess::obstruction(map) = std::move(grids[0]);
        MapHistoryAccess::zones(map) = std::move(grids[1]);
        MapHistoryAccess::setSize(map, oldWidth, oldHeight);
        return true;
    }
    bool redo(CMap& map, CTileset&) override
    {
        if (map.width() != oldWidth || map.height() != oldHeight || map.layerCount() != layerCount)
            return false;
        // The map drops the cells again by itself. Undo copies from the cut bytes without
        // consuming them, so the operation can go back and forth repeatedly.
        return map.resize(newWidth, newHeight);
    }
    size_t bytes() const override
    {
        size_t n = sizeof *this;
        for (const Plane& p : planes)
            n += p.cut.capacity();
        return n;
    }
    uint32_t changes() const override { return kChangeCells | kChangeMapShape | kChangeRecords; }
};

// Layer records and visibility flags are kept for every slot as they were before the change, but
// cells only for the layers being removed.
class CLayerCountChange final : public CEditOp {
public:
    int32_t oldCount = 0, newCount = 0;
    LayerInfo layers[MaxLayers] = {};
    bool visible[MaxLayers] = {};
    bool present[MaxLayers] = {};
    std::vector<uint8_t> dropped[MaxLayers];  // the cells of layers the change removes

    bool undo(CMap& map, CTileset&) override
    {
        if (map.layerCount() != newCount)
            return false;
        std::unique_ptr<uint16_t[]> made[MaxLayers];
        try {
            // Runs only when the change removed layers; after an increase newCount is above
            // oldCount and every new pointer stays null.
            for (int32_t i = newCount; i < oldCount; ++i) {
                if (!present[i])
                    continue;
                made[i].reset(new uint16_t[dropped[i].size() / sizeof(uint16_t)]);
                if (!dropped[i].empty())
                    std::memcpy(made[i].get(), dropped[i].data(), dropped[i].size());
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Layers below both counts are left alone. Going from 4 layers to 2, undo starts at 2 and
        // puts layers 2 and 3 back; going from 2 to 4 it also starts at 2, but moves in null
        // pointers and so frees the added cells.
        const int32_t from = std::min(oldCount, newCount);
        LayerInfo* info = MapHistoryAccess::layers(map);
        bool* shown = MapHistoryAccess::visible(map);
        for (int32_t i = from; i < MaxLayers; ++i) {
            MapHistoryAccess::tiles(map, i) = std::move(made[i]);
            info[i] = layers[i];
            shown[i] = visible[i];
        }
        MapHistoryAccess::setLayerCount(map, oldCount);
        return true;
    }
    bool redo(CMap& map, CTileset&) override
    {
        return map.layerCount() == oldCount && map.setLayerCount(newCount);
    }
    size_t bytes() const override
    {
        size_t n = sizeof *this;
        for (const auto& d : dropped)
            n += d.capacity();
        return n;
    }
    uint32_t changes() const override { return kChangeCells | kChangeMapShape | kChangeRecords; }
};

}  // namespace

void CRecordJournal::touch(CMap& map)
{
    // Later touches in the same step must not replace the copy, or the edits made since the first
    // would be missing from the undo.
    if (active_)
        return;
    readRecords(map, before_);
    // Set last, so that a failed copy does not leave the journal open with partial tables.
    active_ = true;
}

std::unique_ptr<CEditOp> CRecordJournal::close(CMap& map)
{
    if (!active_)
        return nullptr;
    // Cleared at once, so the next touch starts a new copy whether or not this step yields an
    // operation.
    active_ = false;
    std::vector<uint8_t> after;
    readRecords(map, after);
    // Differences closer than this join one range: a range costs 8 bytes.
    constexpr size_t kJoinGap = 8;
    std::vector<CRecordChange::Range> ranges;
    std::vector<uint8_t> oldBytes, newBytes;
    const size_t n = std::min(before_.size(), after.size());
    size_t i = 0;
    while (i < n) {
        if (before_[i] == after[i]) {
            ++i;
            continue;
        }
        // Here end is one past the last differing byte and same counts the equal bytes since.
        // Differences at 10 and 19 have 8 equal bytes between them and become one range of offset
        // 10, size 10; with the second at 20 the scan stops after 9 equal bytes and two ranges
        // result.
        size_t end = i + 1, same = 0;
        for (size_t k = end; k < n && same <= kJoinGap; ++k) {
            if (before_[k] != after[k]) {
                end = k + 1;
                same = 0;
            } else {
                ++same;
            }
        }
        ranges.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(end - i)});
        oldBytes.insert(oldBytes.end(), before_.begin() + static_cast<ptrdiff_t>(i), before_.begin() + static_cast<ptrdiff_t>(end));
        newBytes.insert(newBytes.end(), after.begin() + static_cast<ptrdiff_t>(i), after.begin() + static_cast<ptrdiff_t>(end));
        i = end;
    }
    // Records that were edited and then set back to their old values within the step leave nothing
    // to undo.
    if (ranges.empty())
        return nullptr;
    return std::make_unique<CRecordChange>(std::move(ranges), std::move(oldBytes), std::move(newBytes));
}

void CRecordJournal::discard()
{
    active_ = false;
}

bool recordResize(CMap& map, int32_t width, int32_t height, std::unique_ptr<CEditOp>& out)
{
    out.reset();
    auto change = std::make_unique<CResizeChange>();
    change->oldWidth = map.width();
    change->oldHeight = map.height();
    change->newWidth = width;
    change->newHeight = height;
    change->layerCount = map.layerCount();
    // Matching map sizes are not enough: a layer of another size, or a plane without cells, still
    // makes the resize a real change.
    bool same = width == map.width() && height == map.height();
    try {
        for (int32_t i = 0; i < kPlaneCount; ++i) {
            if (i < MaxLayers && i >= map.layerCount())
                continue;
            const MapPlane p = MapHistoryAccess::plane(map, i);
            CResizeChange::Plane& kept = change->planes[i];
            if (!p.bytes) {
                // A layer without cells gets them; undoing takes them away.
                if (i < MaxLayers) {
                    // The listed size is kept even without cells, since undo writes it back to the
                    // layer record.
                    kept.width = MapHistoryAccess::layers(map)[i].width;
                    kept.height = MapHistoryAccess::layers(map)[i].height;
                }
                same = false;
                continue;
            }
            kept.present = true;
            kept.width = p.width;
            kept.height = p.height;
            same = same && p.width == width && p.height == height;
            cutCells(p.bytes, p.elementSize, p.width, p.height, std::min(p.width, width), std::min(p.height, height),
                     kept.cut);
            // The operation's reported size is based on capacity, so spare room would count
            // against the history's budget.
            kept.cut.shrink_to_fit();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!same)
        out = std::move(change);
    return true;
}

bool recordLayerCount(CMap& map, int32_t count, std::unique_ptr<CEditOp>& out)
{
    out.reset();
    if (count == map.layerCount())
        return true;
    auto change = std::make_unique<CLayerCountChange>();
    change->oldCount = map.layerCount();
    change->newCount = count;
    const LayerInfo* layers = MapHistoryAccess::layers(map);
    const bool* visible = MapHistoryAccess::visible(map);
    try {
        for (int32_t i = 0; i < MaxLayers; ++i) {
            // Copied before the skip below, because undo rewrites the records of all slots from
            // the smaller count up.
            change->layers[i] = layers[i];
            change->visible[i] = visible[i];
            // Only layers that exist now and will not afterwards pass. From 5 layers to 3 these
            // are 3 and 4; when the count grows there are none.
            if (i < count || i >= change->oldCount)
                continue;
            const MapPlane p = MapHistoryAccess::plane(map, i);
            change->present[i] = p.bytes != nullptr;
            if (p.bytes)
                change->dropped[i].assign(p.bytes, p.bytes + p.cells() * p.elementSize);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    out = std::move(change);
    return true;
}
