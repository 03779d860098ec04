/*
 * Changes map cells in groups: connected regions, rectangles, or all cells whose tile number a
 * rule maps to another. The fills look at a plane through a PlaneView, which points into the map's
 * own cells, and write with fillCells; scanFill relies on reading its own writes back. The
 * renumbering functions turn a rule into a table with one entry per tile number and pass it to
 * remapTiles. The render string ties in the layer functions: the order of its digits decides on
 * which layers tile 0 is a picture and on which it is an empty cell.
 */
#include "editor/map/map_tools.h"

#include "editor/map/map.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kObstructionPlane = 6;
constexpr int32_t kZonePlane = 7;

// A plane's cells as the tools compare them.
struct PlaneView {
    // At most one of the two pointers is set: tiles for the 16-bit layers, bytes for the 8-bit
    // obstructions and zones.
    const uint16_t* tiles = nullptr;
    const uint8_t* bytes = nullptr;
    bool flags = false;  // obstructions: any non-zero byte is set
    int32_t width = 0;
    int32_t height = 0;

    bool valid() const { return (tiles || bytes) && width > 0 && height > 0; }
    bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A plane number out of range, or a layer the map does not have, gives the empty view, which
// valid() rejects. The view owns nothing and must not outlive the planes it points to.
PlaneView viewOf(const CMap& map, int32_t plane)
{
    PlaneView view;
    if (plane >= 0 && plane < MaxLayers) {
        if (plane >= map.layerCount())
            return view;
        LayerInfo info{};
        map.getLayerInfo(info, plane);
        view.tiles = map.layerTiles(plane);
        view.width = info.width;
        view.height = info.height;
    } else if (plane == kObstructionPlane || plane == kZonePlane) {
        view.bytes = plane == kObstructionPlane ? map.obstructionGrid() : map.zoneGrid();
        view.flags = plane == kObstructionPlane;
        view.width = map.width();
        view.height = map.height();
    }
    return view;
}

// The value as the plane stores it.
uint16_t stored(int32_t plane, uint16_t value)
{
    // Only 1 sets an obstruction, so 2 clears it; a zone keeps the low byte, so 300 becomes 44.
    // fillRegion needs this form to compare the new value with what a cell holds.
    if (plane == kObstructionPlane)
        return value == 1 ? 1 : 0;
    if (plane == kZonePlane)
        return static_cast<uint8_t>(value);
    return value;
}

// A cell to fill from, and the span of the row it was found beside: that
// span is filled already, so the scan back into its row passes over it.
struct Seed {
    int32_t x;
    int32_t y;
    int32_t fromY;
    int32_t fromLeft;
    int32_t fromRight;
};

// The scan-line fill over one kind of cell: each span found is written at
// once, so a written cell no longer matches and is never visited again.
template <typename Cell, typename Read>
int64_t scanFill(CMap& map, int32_t plane, const PlaneView& view, const Cell* cells, Read read, int32_t x, int32_t y,
                 uint16_t target, uint16_t value)
{
    const int32_t w = view.width;
    const int32_t h = view.height;
    int64_t filled = 0;
    std::vector<Seed> stack;
    // Row -1 is never searched, so the first seed has no row of origin and both of its neighbours
    // are scanned in full.
    stack.push_back({x, y, -1, 0, 0});
    // One seed for each run of matching cells of row ny in [from, to).
    auto seedRuns = [&](int32_t ny, int32_t from, int32_t to, int32_t left, int32_t right, int32_t fromY) {
        // The cast comes before the multiplication, so the offset of a cell in a large plane is
        // not computed in 32 bits. With matching cells at columns 2, 3 and 5 of [2, 6), seeds go
        // to 2 and 5. A run that reaches beyond the range is widened once its seed is taken up.
        const Cell* next = cells + static_cast<size_t>(ny) * w;
        int32_t i = from;
        while (i < to) {
            while (i < to && read(next[i]) != target)
                ++i;
            if (i == to)
                break;
            stack.push_back({i, ny, fromY, left, right});
            while (i < to && read(next[i]) == target)
                ++i;
        }
    };
    while (!stack.empty()) {
        const Seed seed = stack.back();
        stack.pop_back();
        const Cell* row = cells + static_cast<size_t>(seed.y) * w;
        // Two spans can seed the same run. Whichever seed is popped first fills it, and the later
        // one finds the new value here and is dropped.
        if (read(row[seed.x]) != target)
            continue;
        // The span is half-open: from a seed at 5 with columns 3 to 7 matching, left becomes 3 and
        // right 8, which gives 5 cells.
        int32_t left = seed.x;
        while (left > 0 && read(row[left - 1]) == target)
            --left;
        int32_t right = seed.x + 1;
        while (right < w && read(row[right]) == target)
            ++right;
        map.fillCells(plane, left, seed.y, right - left, value);
        filled += right - left;
        for (const int32_t ny : {seed.y - 1, seed.y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            if (ny != seed.fromY) {
                seedRuns(ny, left, right, left, right, seed.y);
                continue;
            }
            // Only the parts of this span that stick out past the span it came from are searched.
            // From [4, 8), a span [2, 10) searches [2, 4) and [8, 10). The clamps make both ranges
            // empty when this span lies within the old one.
            seedRuns(ny, left, std::min(right, std::max(left, seed.fromLeft)), left, right, seed.y);
            seedRuns(ny, std::max(left, std::min(right, seed.fromRight)), right, left, right, seed.y);
        }
    }
    return filled;
}

int64_t remapAll(CMap& map, int32_t layer, uint16_t (*rule)(uint32_t value, uint32_t a, uint32_t b), uint32_t a,
                 uint32_t b)
{
    // The rule runs once per tile number instead of once per cell. It is a plain function pointer,
    // so its lambdas cannot capture, and a and b travel as arguments.
    std::vector<uint16_t> table(CMap::kTileNumbers);
    for (uint32_t v = 0; v < table.size(); ++v)
        table[v] = rule(v, a, b);
    return map.remapTiles(layer, table.data());
}

}  // namespace

int64_t fillRegion(CMap& map, int32_t plane, int32_t x, int32_t y, uint16_t value)
{
    const PlaneView view = viewOf(map, plane);
    if (!view.valid() || !view.contains(x, y))
        return 0;
    const uint16_t wanted = stored(plane, value);
    const size_t at = static_cast<size_t>(y) * view.width + x;
    if (view.tiles) {
        const uint16_t target = view.tiles[at];
        // scanFill must not start with equal values: a written cell would still match the target,
        // and spans could be filled and seeded again without end.
        if (target == wanted)
            return 0;
        return scanFill(map, plane, view, view.tiles, [](uint16_t c) { return c; }, x, y, target, wanted);
    }
    if (view.flags) {
        // Any non-zero byte counts as set, so cells holding 1 and 7 belong to one region.
        const uint16_t target = view.bytes[at] != 0 ? 1 : 0;
        if (target == wanted)
            return 0;
        return scanFill(map, plane, view, view.bytes, [](uint8_t c) -> uint16_t { return c != 0 ? 1 : 0; }, x, y,
                        target, wanted);
    }
    const uint16_t target = view.bytes[at];
    if (target == wanted)
        return 0;
    return scanFill(map, plane, view, view.bytes, [](uint8_t c) -> uint16_t { return c; }, x, y, target, wanted);
}

int64_t fillRectangle(CMap& map, int32_t plane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t value)
{
    const PlaneView view = viewOf(map, plane);
    if (!view.valid())
        return 0;
    // The corners are sorted first and then cut to the plane: in a width of 10, x from 12 to -3
    // gives columns 0 to 9. A rectangle wholly outside, such as 12 to 15, ends with left 12 and
    // right 9 and is dropped below.
    const int32_t left = std::max(std::min(x0, x1), 0);
    const int32_t right = std::min(std::max(x0, x1), view.width - 1);
    const int32_t top = std::max(std::min(y0, y1), 0);
    const int32_t bottom = std::min(std::max(y0, y1), view.height - 1);
    if (left > right || top > bottom)
        return 0;
    for (int32_t y = top; y <= bottom; ++y)
        map.fillCells(plane, left, y, right - left + 1, value);
    // Counts the whole clipped area, including cells that held the value before.
    return int64_t{right - left + 1} * (bottom - top + 1);
}

int64_t replaceTile(CMap& map, uint16_t from, uint16_t to, int32_t layer)
{
    if (from == to)
        return 0;
    return remapAll(
        map, layer, [](uint32_t v, uint32_t a, uint32_t b) { return static_cast<uint16_t>(v == a ? b : v); }, from,
        to);
}

bool layerShowsTileZero(const CMap& map, int32_t layer)
{
    bool first = true;
    for (const char* c = map.renderString(); *c; ++c) {
        // Only the digits 1 to 6 name layers; other characters do not count as a first layer. In
        // "21" layer 1 is first and shows tile 0, layer 0 does not, and layer 4, which is not
        // named, does.
        if (*c < '1' || *c > '6')
            continue;
        if (*c - '1' == layer)
            return first;
        first = false;
    }
    return true;
}

bool renderStringWithLayer(const char* render, int32_t layer, char (&out)[20])
{
    static_assert(sizeof out == kMapRenderStringSize);
    // A longer string is cut to 19 characters, which leaves room for the terminator. The copy is
    // made before the checks, so out is a valid string even when the result is false.
    const size_t length = std::min(std::strlen(render), sizeof out - 1);
    std::memcpy(out, render, length);
    out[length] = '\0';
    if (layer < 0 || layer >= MaxLayers)
        return false;
    const char digit = static_cast<char>('1' + layer);
    if (std::memchr(out, digit, length))
        return true;
    if (length + 1 >= sizeof out)
        return false;
    size_t at = 0;
    for (size_t i = 0; i < length; ++i)
        if (out[i] >= '1' && out[i] <= '6')
            at = i + 1;
    // The tail moves together with its terminator. Adding layer 2 to "12R" finds at = 2, shifts
    // "R" by one and gives "123R".
    std::memmove(out + at + 1, out + at, length - at + 1);
    out[at] = digit;
    return true;
}

AddLayerResult addLayer(CMap& map)
{
    const int32_t layer = map.layerCount();
    if (layer >= MaxLayers)
        return AddLayerResult::kAllLayers;
    // Opened before the first mutation and kept in scope until the return, so the new layer and
    // the new render string fall into one change.
    const CMap::Change change(map);
    if (!map.setLayerCount(layer + 1))
        return AddLayerResult::kNoMemory;
    char render[kMapRenderStringSize];
    // The layer exists by now and is not taken back when its digit does not fit.
    if (!renderStringWithLayer(map.renderString(), layer, render))
        return AddLayerResult::kUnnamed;
    // The string may have named this digit before the layer existed; then it is left alone.
    if (std::strcmp(render, map.renderString()) != 0)
        map.setRenderString(render);
    return AddLayerResult::kAdded;
}

int64_t countTileUses(const CMap& map, uint16_t tile)
{
    int64_t uses = 0;
    for (int32_t layer = 0; layer < map.layerCount(); ++layer) {
        const PlaneView view = viewOf(map, layer);
        // An upper layer's zeros are empty cells, so counting them would report uses of a picture
        // that is not drawn there.
        if (view.valid() && (tile != 0 || layerShowsTileZero(map, layer)))
            uses += std::count(view.tiles, view.tiles + static_cast<size_t>(view.width) * view.height, tile);
    }
    return uses;
}

namespace {

// Renumbers every layer by the rule; a layer drawn over others keeps its
// empty cells (tile 0) empty.
void renumber(CMap& map, uint16_t (*rule)(uint32_t value, uint32_t index), uint32_t index)
{
    std::vector<uint16_t> table(CMap::kTileNumbers);
    for (uint32_t v = 0; v < table.size(); ++v)
        table[v] = rule(v, index);
    // Kept aside because entry 0 is rewritten for each layer. After an insertion at 0, the first
    // drawn layer turns 0 into 1, while the layers above it keep 0.
    const uint16_t zeroBecomes = table[0];
    for (int32_t layer = 0; layer < map.layerCount(); ++layer) {
        table[0] = layerShowsTileZero(map, layer) ? zeroBecomes : 0;
        map.remapTiles(layer, table.data());
    }
}

}  // namespace

void renumberForInsert(CMap& map, int32_t index)
{
    // The last number is refused too: no tile lies after it, so nothing could move.
    if (index < 0 || index >= CMap::kTileNumbers - 1)
        return;
    const CMap::Change change(map);
    // For index 5, tile 4 stays, 5 becomes 6 and 65534 becomes 65535.
    renumber(
        map,
        [](uint32_t v, uint32_t a) { return static_cast<uint16_t>(v >= a && v < CMap::kTileNumbers - 1 ? v + 1 : v); },
        static_cast<uint32_t>(index));
}

void renumberForDelete(CMap& map, int32_t index)
{
    // Here the last number is allowed, since its cells still have to become 0.
    if (index < 0 || index >= CMap::kTileNumbers)
        return;
    const CMap::Change change(map);
    // For index 5, tile 5 becomes 0, 6 becomes 5 and 4 stays.
    renumber(
        map, [](uint32_t v, uint32_t a) { return static_cast<uint16_t>(v == a ? 0 : v > a ? v - 1 : v); },
        static_cast<uint32_t>(index));
}
