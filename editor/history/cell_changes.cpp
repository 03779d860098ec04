/*
 * Records which map cells an edit changes and turns them into an operation that can be undone and
 * redone. touch() must run before the cells change: it saves the first value of each cell and
 * marks it in a bitmap, so later touches of the same cell add nothing. close() compares those
 * saved values with the map as it is now and keeps just the cells that differ, as compact runs
 * with old and new values. The resulting CCellChange writes one or the other set of values back
 * through the same runs.
 */
#include "editor/history/cell_changes.h"

#include "editor/history/edit_history.h"

#include <algorithm>
#include <cstring>

namespace {

// Seven bits go into a byte, lowest first, and the top bit says that more follow. 300 becomes AC
// 02: its low seven bits are 2C, plus the flag, and 300 >> 7 leaves 2.
void putVarint(std::vector<uint8_t>& out, size_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Moves at past the bytes it reads. Returns false when the input ends inside a number or no last
// byte turns up within ten bytes.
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

    // Copies values into the plane along the runs. With cells 10 to 12 and 20 to 21 changed, the
    // runs read 10, 3, 7, 2, the 7 being counted from cell 13. A false result can come after
    // earlier runs were already written, so the caller must then treat the map's state as unknown.
    bool write(CMap& map, const std::vector<uint8_t>& values) const
    {
        const MapPlane p = MapHistoryAccess::plane(map, plane);
        // Runs count cells across the whole plane, so they fit only a plane with the same element
        // size and cell count as when recorded.
        if (!p.bytes || p.elementSize != elementSize || p.cells() != cells)
            return false;
        size_t at = 0, end = 0, taken = 0;
        while (at < runs.size()) {
            size_t gap = 0, count = 0;
            if (!getVarint(runs, at, gap) || !getVarint(runs, at, count))
                return false;
            const size_t start = end + gap;
            // Comparing count with cells - start, after start is known to be in range, keeps the
            // sum start + count from wrapping round.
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

    // Each entry covers a different plane, so undo and redo can both go through them in the same
    // order.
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
        // Capacities are counted rather than sizes, because they are what the vectors really
        // occupy.
        size_t n = sizeof *this + planes_.capacity() * sizeof(PlaneChange);
        for (const PlaneChange& p : planes_)
            n += p.runs.capacity() + p.oldValues.capacity() + p.newValues.capacity();
        return n;
    }
    uint32_t changes() const override { return kChangeCells; }

private:
    std::vector<PlaneChange> planes_;
};

// The first cell in [i, end) whose mark is `marked`, or end; a word of 64
// marks at a time.
size_t findMark(const std::vector<uint64_t>& marks, size_t i, size_t end, bool marked)
{
    while (i < end) {
        uint64_t word = marks[i >> 6];
        if (!marked)
            word = ~word;
        // The shift drops the marks before i, so the count of trailing zeros is the distance from
        // i. For i = 70 the second word is shifted by 6, and three trailing zeros give cell 73.
        word >>= (i & 63);
        if (word != 0)
            return std::min(end, i + static_cast<size_t>(__builtin_ctzll(word)));
        // Nothing in the rest of this word, so go on at the next multiple of 64: from 70 to 128.
        i = (i | 63) + 1;
    }
    return end;
}

// Sets (or clears) the marks of [i, end).
void setMarks(std::vector<uint64_t>& marks, size_t i, size_t end, bool marked)
{
    while (i < end) {
        const size_t bit = i & 63;
        const size_t n = std::min<size_t>(64 - bit, end - i);
        // A shift by 64 is undefined in C++, so a full word gets its own mask. For [60, 70) the
        // first pass sets bits 60 to 63 and the second sets bits 0 to 5 of the next word.
        const uint64_t mask = (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << bit;
        if (marked)
            marks[i >> 6] |= mask;
        else
            marks[i >> 6] &= ~mask;
        i += n;
    }
}

// Where [k, count) of two value arrays first differ (differ set) or first
// agree (differ clear); count when nowhere.
template <typename Value>
Value valueAt(const uint8_t* p, size_t k)
{
    Value v;
    // The bytes need not be aligned for Value, so they are copied out instead of read through a
    // cast pointer.
    std::memcpy(&v, p + k * sizeof(Value), sizeof(Value));
    return v;
}

template <typename Value>
size_t scanValues(const uint8_t* a, const uint8_t* b, size_t k, size_t count, bool differ)
{
    while (k < count && (valueAt<Value>(a, k) != valueAt<Value>(b, k)) != differ)
        ++k;
    return k;
}

// One- and two-byte cells are compared as whole integers; other sizes go through memcmp with the
// same result.
size_t scan(const uint8_t* a, const uint8_t* b, size_t size, size_t k, size_t count, bool differ)
{
    if (size == 2)
        return scanValues<uint16_t>(a, b, k, count, differ);
    if (size == 1)
        return scanValues<uint8_t>(a, b, k, count, differ);
    while (k < count && (std::memcmp(a + k * size, b + k * size, size) != 0) != differ)
        ++k;
    return k;
}

}  // namespace

void CCellJournal::touch(const CMap& map, int32_t plane, int32_t x, int32_t y, int32_t count)
{
    if (plane < 0 || plane >= kPlaneCount || count < 1)
        return;
    const MapPlane view = MapHistoryAccess::plane(map, plane);
    if (!view.bytes || y < 0 || y >= view.height || x >= view.width)
        return;
    // In 64 bits the sum cannot overflow. With x = -2, count = 5 and a width of 10 the span is
    // [-2, 3), clipped to [0, 3).
    int64_t first = x, last = int64_t{x} + count;  // [first, last) of the row
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, view.width);
    if (first >= last)
        return;

    Plane& p = planes_[plane];
    const size_t cells = view.cells();
    const size_t words = (cells + 63) / 64;
    // The bitmap is made on the first touch and again when the plane needs another number of
    // words.
    if (p.touched.size() != words)
        p.touched.assign(words, 0);
    const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(view.width);
    const size_t size = view.elementSize;
    const size_t end = rowStart + static_cast<size_t>(last);
    size_t i = rowStart + static_cast<size_t>(first);
    while (i < end) {
        // Cells already marked are skipped, since their value from before the step is in old
        // already and the current one may be an intermediate state.
        i = findMark(p.touched, i, end, false);
        // [i, j): cells touched for the first time; their values go in one block.
        const size_t j = findMark(p.touched, i, end, true);
        // Happens only when no unmarked cell was left and i has reached end, so this ends the
        // loop.
        if (j == i)
            continue;
        setMarks(p.touched, i, j, true);
        // The last segment's values end exactly where old ends, so a block that follows it
        // directly in the plane can simply lengthen it. Otherwise a new segment notes its place in
        // old, counted in cells, before the values are appended.
        if (!p.segments.empty() && p.segments.back().start + p.segments.back().count == i)
            p.segments.back().count += j - i;
        else
            p.segments.push_back({i, j - i, p.old.size() / size});
        p.old.insert(p.old.end(), view.bytes + i * size, view.bytes + j * size);
        i = j;
    }
    any_ = true;
}

// Clears just the marks named by the segments, so a small edit on a big map does not pay for the
// whole bitmap. Buffers are kept for the next step unless old has grown beyond 1 MiB.
void CCellJournal::clearMarks(Plane& p)
{
    for (const Segment& s : p.segments)
        if (s.start + s.count <= p.touched.size() * 64)
            setMarks(p.touched, s.start, s.start + s.count, false);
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
        // Segments lie in the order of touching. Runs need rising cell numbers, or the unsigned
        // gap runStart - lastEnd would wrap; the segments cannot overlap, as a cell is recorded
        // once.
        std::sort(p.segments.begin(), p.segments.end(),
                  [](const Segment& a, const Segment& b) { return a.start < b.start; });
        PlaneChange c;
        c.plane = plane;
        c.elementSize = size;
        c.cells = view.cells();
        // Room for every touched cell at once: a large step then grows its
        // value arrays no more than once.
        size_t touchedCells = 0;
        for (const Segment& s : p.segments)
            touchedCells += s.count;
        c.oldValues.reserve(touchedCells * size);
        c.newValues.reserve(touchedCells * size);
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
                k = scan(before, now, size, k, s.count, true);
                // [k, e): cells of the segment that differ, kept as one block.
                const size_t e = scan(before, now, size, k, s.count, false);
                if (e == k)
                    continue;
                const size_t cell = s.start + k;
                // A block that starts where the open run ends joins it, even across two segments.
                // With cells 10, 11 and 14 changed, the runs become (10, 2) and (2, 1), the second
                // gap counted from cell 12.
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
        // No runs means that every touched cell of the plane has its first value again, so the
        // plane is left out.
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

// Drops the bitmaps too, unlike clearMarks(), so the next touch() builds them for whatever map is
// there then.
void CCellJournal::discard()
{
    for (Plane& p : planes_) {
        p.segments.clear();
        p.old.clear();
        p.touched.clear();
    }
    any_ = false;
}
