#include "editor/history/cell_changes.h"

#include "editor/history/edit_history.h"

#include <algorithm>
#include <cstring>

namespace {

void putVarint(std::vector<uint8_t>& out, size_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

bool getVarint(const std::vector<uint8_t>& in, size_t& at, size_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64 && at < in.size(); shift += 7) {
        const uint8_t b = in[at++];
        value |= static_cast<size_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The changed cells of one plane: runs as (gap since the last run's end,
// length) pairs of varints, then the old and the new values of the cells
// in run order.
struct PlaneChange {
    int32_t plane = 0;
    size_t elementSize = 0;
    size_t cells = 0;  // the plane's size when recorded, checked on the way back
    std::vector<uint8_t> runs;
    std::vector<uint8_t> oldValues;
    std::vector<uint8_t> newValues;

    bool write(CMap& map, const std::vector<uint8_t>& values) const
    {
        const MapPlane p = MapHistoryAccess::plane(map, plane);
        if (!p.bytes || p.elementSize != elementSize || p.cells() != cells)
            return false;
        size_t at = 0, end = 0, taken = 0;
        while (at < runs.size()) {
            size_t gap = 0, count = 0;
            if (!getVarint(runs, at, gap) || !getVarint(runs, at, count))
                return false;
            const size_t start = end + gap;
            if (start > cells || count > cells - start || (taken + count) * elementSize > values.size())
                return false;
            std::memcpy(p.bytes + start * elementSize, values.data() + taken * elementSize, count * elementSize);
            taken += count;
            end = start + count;
        }
        return true;
    }
};

class CCellChange final : public CEditOp {
public:
    explicit CCellChange(std::vector<PlaneChange> planes) : planes_(std::move(planes)) {}

    bool undo(CMap& map, CTileset&) override
    {
        for (const PlaneChange& p : planes_)
            if (!p.write(map, p.oldValues))
                return false;
        return true;
    }
    bool redo(CMap& map, CTileset&) override
    {
        for (const PlaneChange& p : planes_)
            if (!p.write(map, p.newValues))
                return false;
        return true;
    }
    size_t bytes() const override
    {
        size_t n = sizeof *this + planes_.capacity() * sizeof(PlaneChange);
        for (const PlaneChange& p : planes_)
            n += p.runs.capacity() + p.oldValues.capacity() + p.newValues.capacity();
        return n;
    }
    uint32_t changes() const override { return kChangeCells; }

private:
    std::vector<PlaneChange> planes_;
};

}  // namespace

void CCellJournal::touch(const CMap& map, int32_t plane, int32_t x, int32_t y, int32_t count)
{
    if (plane < 0 || plane >= kPlaneCount || count < 1)
        return;
    const MapPlane view = MapHistoryAccess::plane(map, plane);
    if (!view.bytes || y < 0 || y >= view.height || x >= view.width)
        return;
    int64_t first = x, last = int64_t{x} + count;  // [first, last) of the row
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, view.width);
    if (first >= last)
        return;

    Plane& p = planes_[plane];
    const size_t cells = view.cells();
    const size_t words = (cells + 63) / 64;
    if (p.touched.size() != words)
        p.touched.assign(words, 0);
    const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(view.width);
    const size_t size = view.elementSize;
    auto marked = [&p](size_t i) { return (p.touched[i >> 6] >> (i & 63)) & 1; };
    const size_t end = rowStart + static_cast<size_t>(last);
    size_t i = rowStart + static_cast<size_t>(first);
    while (i < end) {
        while (i < end && marked(i))
            ++i;
        // [i, j): cells touched for the first time; their values go in one block.
        size_t j = i;
        while (j < end && !marked(j)) {
            p.touched[j >> 6] |= uint64_t{1} << (j & 63);
            ++j;
        }
        if (j == i)
            continue;
        if (!p.segments.empty() && p.segments.back().start + p.segments.back().count == i)
            p.segments.back().count += j - i;
        else
            p.segments.push_back({i, j - i, p.old.size() / size});
        p.old.insert(p.old.end(), view.bytes + i * size, view.bytes + j * size);
        i = j;
    }
    any_ = true;
}

void CCellJournal::clearMarks(Plane& p)
{
    for (const Segment& s : p.segments)
        for (size_t i = s.start; i < s.start + s.count; ++i)
            if ((i >> 6) < p.touched.size())
                p.touched[i >> 6] &= ~(uint64_t{1} << (i & 63));
    p.segments.clear();
    p.old.clear();
    if (p.old.capacity() > (size_t{1} << 20)) {
        p.old.shrink_to_fit();
        p.segments.shrink_to_fit();
    }
}

std::unique_ptr<CEditOp> CCellJournal::close(const CMap& map)
{
    std::vector<PlaneChange> changes;
    for (int32_t plane = 0; plane < kPlaneCount && any_; ++plane) {
        Plane& p = planes_[plane];
        if (p.segments.empty())
            continue;
        const MapPlane view = MapHistoryAccess::plane(map, plane);
        if (!view.bytes || (view.cells() + 63) / 64 != p.touched.size()) {
            // The plane went away under the journal; nothing is left to compare.
            clearMarks(p);
            continue;
        }
        const size_t size = view.elementSize;
        std::sort(p.segments.begin(), p.segments.end(),
                  [](const Segment& a, const Segment& b) { return a.start < b.start; });
        PlaneChange c;
        c.plane = plane;
        c.elementSize = size;
        c.cells = view.cells();
        size_t runStart = 0, runCount = 0, lastEnd = 0;
        auto flush = [&] {
            if (runCount == 0)
                return;
            putVarint(c.runs, runStart - lastEnd);
            putVarint(c.runs, runCount);
            lastEnd = runStart + runCount;
            runCount = 0;
        };
        for (const Segment& s : p.segments) {
            const uint8_t* before = p.old.data() + s.valueAt * size;
            const uint8_t* now = view.bytes + s.start * size;
            size_t k = 0;
            while (k < s.count) {
                while (k < s.count && std::memcmp(before + k * size, now + k * size, size) == 0)
                    ++k;
                // [k, e): cells of the segment that differ, kept as one block.
                size_t e = k;
                while (e < s.count && std::memcmp(before + e * size, now + e * size, size) != 0)
                    ++e;
                if (e == k)
                    continue;
                const size_t cell = s.start + k;
                if (runCount == 0 || runStart + runCount != cell) {
                    flush();
                    runStart = cell;
                }
                runCount += e - k;
                c.oldValues.insert(c.oldValues.end(), before + k * size, before + e * size);
                c.newValues.insert(c.newValues.end(), now + k * size, now + e * size);
                k = e;
            }
        }
        flush();
        clearMarks(p);
        if (!c.runs.empty()) {
            c.runs.shrink_to_fit();
            c.oldValues.shrink_to_fit();
            c.newValues.shrink_to_fit();
            changes.push_back(std::move(c));
        }
    }
    any_ = false;
    if (changes.empty())
        return nullptr;
    return std::make_unique<CCellChange>(std::move(changes));
}

void CCellJournal::discard()
{
    for (Plane& p : planes_) {
        p.segments.clear();
        p.old.clear();
        p.touched.clear();
    }
    any_ = false;
}
