/*
 * Holds the editable map: tile layers, an obstruction plane, a zone plane, and fixed tables of
 * zones, entities, names and scripts, all kept in d_. Setters check their index or cell, ignore
 * what is out of range, and announce a change to the observer before they store it. Each tile
 * layer has its own width and height, which may differ from the map's, so layer cells are
 * addressed with the layer's width and the two planes with the map's. Operations that need new
 * arrays allocate them before touching the old ones. Copying fills a CLayerClipboard with blocks
 * of tiles, and pasting clips those blocks to the map and to the target layer.
 */
#include "editor/map/map.h"

#include "common/log.h"
#include "editor/map/memory_budget.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr int32_t kDefaultSide = 100;

// Stores text cut to the field, the rest of the field zero-filled.
void storeText(char* field, size_t size, const char* text)
{
    // Zeroing first and copying at most size - 1 characters keeps the last byte 0, so the text
    // always ends. The text must not point into the field itself, because it would be wiped before
    // the copy. A null text stores an empty one.
    std::memset(field, 0, size);
    if (text != nullptr)
        std::strncpy(field, text, size - 1);
}

bool zoneInUse(const ZoneInfo& z)
{
    // One non-zero value is enough; a zone without a description still counts when it has, say,
    // only a delay.
    return z.description[0] != '\0' || z.script != 0 || z.chance != 0 || z.delay != 0 ||
           z.adjacentActivation != 0 || z.entityScript != 0;
}

// The counts of used entries: index 0 is never examined, so an empty list
// still counts as one entry.
template <typename InUse>
int32_t countUsed(int32_t last, InUse inUse)
{
    // Searches down from the end, so gaps below the highest used entry are counted too: with
    // entries 2 and 5 in use the result is 6, which is how many entries from index 0 on must be
    // kept to lose none.
    for (int32_t i = last; i >= 1; --i)
        if (inUse(i))
            return i + 1;
    return 1;
}

size_t cells(int32_t w, int32_t h)
{
    // Both sides are widened before the multiplication, so the product is not limited to 32 bits.
    // Neither side may be negative, as it would turn into a huge count.
    return static_cast<size_t>(w) * static_cast<size_t>(h);
}

}  // namespace

void CLayerClipboard::clear()
{
    // The block size and the allLayers_ flag stay as they were; a paste goes by present_ and so
    // finds nothing to do.
    for (int32_t i = 0; i < MaxLayers; ++i) {
        blocks_[i].reset();
        present_[i] = false;
    }
}

CMap::CMap()
{
    initDefaults();
}

CMap::~CMap() = default;

void CMap::initDefaults()
{
    // One "replaced" tells the watcher everything; the setters below stay
    // quiet.
    CMapObserver* const watcher = std::exchange(observer_, nullptr);
    for (auto& tiles : d_.tiles)
        tiles.reset();
    d_.obstruction.reset();
    d_.zones.reset();
    // make_unique zero-fills these arrays, so the new map starts with tile 0, no obstruction and
    // zone 0 in every cell.
    const size_t n = cells(kDefaultSide, kDefaultSide);
    d_.tiles[0] = std::make_unique<uint16_t[]>(n);
    d_.layerCount = 1;
    d_.obstruction = std::make_unique<uint8_t[]>(n);
    d_.zones = std::make_unique<uint8_t[]>(n);
    LayerInfo& l0 = d_.layers[0];
    l0.parallaxMultX = l0.parallaxDivX = l0.parallaxMultY = l0.parallaxDivY = 1;
    l0.width = l0.height = kDefaultSide;
    d_.width = d_.height = kDefaultSide;
    setMusicName("");
    setTilesetName("untitled.tix");
    setRenderString("1E");
    // The observer comes back only after the last setter, and is then told once that the whole map
    // was replaced.
    observer_ = watcher;
    if (observer_)
        observer_->mapReplaced();
}

// Changes the map and all its layers to one common size, keeping the top left part that old and
// new share and filling the rest with 0. Sides out of range are clamped, not refused; false means
// there was not enough memory and nothing changed.
bool CMap::resize(int32_t newWidth, int32_t newHeight)
{
    const int32_t w = std::clamp(newWidth, 1, kMapMaxSide);
    const int32_t h = std::clamp(newHeight, 1, kMapMaxSide);
    const size_t n = cells(w, h);
    // Each cell takes one byte for its zone, one for its obstruction and two per layer: 100 x 100
    // cells with 3 layers need 10000 * 8 = 80000 bytes.
    if (!fitsInPhysicalMemory(uint64_t{n} * (2 + 2 * uint64_t(d_.layerCount)))) {
        logWrite("Not enough memory to resize the map to %d x %d", w, h);
        return false;
    }
    // Everything is allocated before anything is replaced, so a map too big
    // for memory leaves the old one whole.
    std::unique_ptr<uint8_t[]> zones, obstruction;
    std::unique_ptr<uint16_t[]> tiles[MaxLayers];
    try {
        zones = std::make_unique<uint8_t[]>(n);
        obstruction = std::make_unique<uint8_t[]>(n);
        for (int32_t i = 0; i < d_.layerCount; ++i)
            tiles[i] = std::make_unique<uint16_t[]>(n);
    } catch (const std::bad_alloc&) {
        logWrite("Not enough memory to resize the map to %d x %d", w, h);
        return false;
    }
    const Change change(observer_);
    // Announced while the map still has its old size and contents, and only once no allocation can
    // fail any more.
    if (observer_)
        observer_->mapResizing(w, h);
    const int32_t keepW = std::min(d_.width, w);
    const int32_t keepH = std::min(d_.height, h);
    for (int32_t y = 0; y < keepH; ++y) {
        // Rows are copied one by one because their starting points move with the width. Going from
        // 100 to 50 columns, row 2 is read from index 200 and written to index 100, with its first
        // 50 cells kept.
        const size_t from = static_cast<size_t>(y) * d_.width;
        const size_t to = static_cast<size_t>(y) * w;
        std::memcpy(zones.get() + to, d_.zones.get() + from, keepW);
        std::memcpy(obstruction.get() + to, d_.obstruction.get() + from, keepW);
    }
    for (int32_t i = 0; i < d_.layerCount; ++i) {
        // Each layer keeps the area it shares with the new size, measured in
        // its own old size (which a file may have made differ from layer 0's).
        LayerInfo& info = d_.layers[i];
        const int32_t lw = std::min<int32_t>(info.width, w);
        const int32_t lh = std::min<int32_t>(info.height, h);
        if (d_.tiles[i]) {
            for (int32_t y = 0; y < lh; ++y)
                std::memcpy(tiles[i].get() + static_cast<size_t>(y) * w,
                            d_.tiles[i].get() + static_cast<size_t>(y) * info.width, lw * sizeof(uint16_t));
        }
        d_.tiles[i] = std::move(tiles[i]);
        info.width = static_cast<uint16_t>(w);
        info.height = static_cast<uint16_t>(h);
    }
    d_.zones = std::move(zones);
    d_.obstruction = std::move(obstruction);
    // The size changes last, because the copying above uses the old width to find the old rows.
    d_.width = w;
    d_.height = h;
    return true;
}

// Adds empty layers on top or drops the highest ones. The layers that remain keep their tiles and
// records, and a dropped layer's tiles are freed. Returns false, with the map unchanged, for a
// count out of range or when memory runs out.
bool CMap::setLayerCount(int32_t count)
{
    if (count < 1 || count > MaxLayers)
        return false;
    const size_t n = cells(d_.width, d_.height);
    std::unique_ptr<uint16_t[]> added[MaxLayers];
    try {
        // Does nothing when the count shrinks or stays the same, so only growing can run out of
        // memory.
        for (int32_t i = d_.layerCount; i < count; ++i)
            added[i] = std::make_unique<uint16_t[]>(n);
    } catch (const std::bad_alloc&) {
        logWrite("Not enough memory for %d layers", count);
        return false;
    }
    const Change change(observer_);
    if (observer_)
        observer_->layerCountChanging(count);
    for (int32_t i = d_.layerCount; i < count; ++i) {
        d_.tiles[i] = std::move(added[i]);
        // A new layer gets the map's present size, which must match the n cells allocated for it
        // above, and parallax ratios of 1/1.
        d_.layers[i] = LayerInfo{1, 1, 1, 1, static_cast<uint16_t>(d_.width), static_cast<uint16_t>(d_.height), 0, 0};
        d_.visible[i] = true;
    }
    for (int32_t i = count; i < MaxLayers; ++i) {
        d_.tiles[i].reset();
        d_.visible[i] = false;
    }
    d_.layerCount = count;
    return true;
}

void CMap::getLayerInfo(LayerInfo& out, int32_t layer) const
{
    if (layer >= 0 && layer < d_.layerCount)
        out = d_.layers[layer];
}

void CMap::setLayerInfo(const LayerInfo& info, int32_t layer)
{
    if (layer < 0 || layer >= d_.layerCount)
        return;
    const Change change(observer_);
    notifyRecords();
    LayerInfo& stored = d_.layers[layer];
    // The caller's width and height are ignored: they describe the layer's tile array, which is
    // not reallocated here, and other values would send cell lookups to wrong places or past its
    // end.
    const uint16_t w = stored.width;
    const uint16_t h = stored.height;
    stored = info;
    stored.width = w;
    stored.height = h;
    // A divisor of 0 is never stored. A ratio such as 3/0 becomes 0/1, so code that divides by it
    // gets 0 instead of a division by zero.
    if (stored.parallaxDivX == 0) {
        stored.parallaxDivX = 1;
        stored.parallaxMultX = 0;
    }
    if (stored.parallaxDivY == 0) {
        stored.parallaxDivY = 1;
        stored.parallaxMultY = 0;
    }
}

bool CMap::cellInMap(int32_t x, int32_t y) const
{
    return x >= 0 && y >= 0 && x < d_.width && y < d_.height;
}

bool CMap::cellInLayer(int32_t x, int32_t y, int32_t layer) const
{
    // Tests against the layer's own size, not the map's, so a cell inside the map can still be
    // outside a smaller layer. tileAt and setTile rely on this for their array index.
    return layer >= 0 && layer < d_.layerCount && d_.tiles[layer] && x >= 0 && y >= 0 &&
           x < d_.layers[layer].width && y < d_.layers[layer].height;
}

uint16_t CMap::tileAt(int32_t x, int32_t y, int32_t layer) const
{
    if (!cellInLayer(x, y, layer))
        return 0;
    return d_.tiles[layer][static_cast<size_t>(y) * d_.layers[layer].width + x];
}

void CMap::setTile(int32_t x, int32_t y, int32_t layer, uint16_t tile)
{
    if (!cellInLayer(x, y, layer))
        return;
    const Change change(observer_);
    notifyCells(layer, x, y, 1);
    d_.tiles[layer][static_cast<size_t>(y) * d_.layers[layer].width + x] = tile;
}

// Fills a horizontal run in one plane: a tile layer by its index, 6 for obstruction or 7 for
// zones. Any other plane, and any layer the map does not have, is ignored.
void CMap::fillCells(int32_t plane, int32_t x, int32_t y, int32_t count, uint16_t value)
{
    int32_t width = d_.width;
    int32_t height = d_.height;
    if (plane >= 0 && plane < MaxLayers) {
        if (plane >= d_.layerCount || !d_.tiles[plane])
            return;
        width = d_.layers[plane].width;
        height = d_.layers[plane].height;
    } else if (plane != 6 && plane != 7) {
        return;
    }
    // The run is clipped at both ends, in 64 bits so that x + count cannot overflow. With x = -3,
    // count = 10 and a width of 100 it becomes from = 0 and to = 7, so 7 cells are filled.
    const int64_t from = std::max<int64_t>(x, 0);
    const int64_t to = std::min<int64_t>(int64_t{x} + count, width);
    if (y < 0 || y >= height || to <= from)
        return;
    const Change change(observer_);
    notifyCells(plane, static_cast<int32_t>(from), y, static_cast<int32_t>(to - from));
    const size_t start = static_cast<size_t>(y) * width + static_cast<size_t>(from);
    const size_t n = static_cast<size_t>(to - from);
    if (plane < MaxLayers)
        std::fill_n(d_.tiles[plane].get() + start, n, value);
    else if (plane == 6)
        std::memset(d_.obstruction.get() + start, value == 1 ? 1 : 0, n);
    else
        std::memset(d_.zones.get() + start, static_cast<uint8_t>(value), n);
}

// Replaces each tile t by table[t] in one layer, or in all of them for -1, and returns how many
// cells changed. The table is indexed by the tile value itself, so it needs an entry for every
// value the layers hold; 65536 entries cover them all.
int64_t CMap::remapTiles(int32_t layer, const uint16_t* table)
{
    if (table == nullptr || layer < -1 || layer >= d_.layerCount)
        return 0;
    const Change change(observer_);
    int64_t changed = 0;
    const int32_t first = layer < 0 ? 0 : layer;
    const int32_t last = layer < 0 ? d_.layerCount - 1 : layer;
    for (int32_t l = first; l <= last; ++l) {
        uint16_t* tiles = d_.tiles[l].get();
        if (!tiles)
            continue;
        const int32_t w = d_.layers[l].width;
        const int32_t h = d_.layers[l].height;
        for (int32_t y = 0; y < h; ++y) {
            uint16_t* row = tiles + static_cast<size_t>(y) * w;
            int32_t x = 0;
            while (x < w) {
                if (table[row[x]] == row[x]) {
                    ++x;
                    continue;
                }
                // Neighbouring cells that change are gathered into one run and announced together.
                // If the table maps only 5 to 9, the row 5 5 7 gives one run of 2 cells.
                int32_t end = x + 1;
                while (end < w && table[row[end]] != row[end])
                    ++end;
                notifyCells(l, x, y, end - x);
                // Each cell is looked up once, and x then moves past the run, so a table that
                // exchanges two tiles, 5 to 9 and 9 to 5, works in a single pass.
                for (int32_t i = x; i < end; ++i)
                    row[i] = table[row[i]];
                changed += end - x;
                x = end;
            }
        }
    }
    return changed;
}

// Hands out the layer's own array, row by row in the layer's width, or null for a layer out of
// range. Writes through it reach no observer, and the pointer does not outlast a resize, which
// replaces the array.
uint16_t* CMap::layerTiles(int32_t layer)
{
    return layer >= 0 && layer < d_.layerCount ? d_.tiles[layer].get() : nullptr;
}

const uint16_t* CMap::layerTiles(int32_t layer) const
{
    return layer >= 0 && layer < d_.layerCount ? d_.tiles[layer].get() : nullptr;
}

bool CMap::isVisible(int32_t index) const
{
    // Valid indices are the layers in use and 6 to 8; those in between belong to layers the map
    // does not have and read as hidden.
    if ((index >= 0 && index < d_.layerCount) || (index >= 6 && index <= 8))
        return d_.visible[index];
    return false;
}

void CMap::setVisible(int32_t index, bool visible)
{
    if ((index >= 0 && index < d_.layerCount) || (index >= 6 && index <= 8))
        d_.visible[index] = visible;
}

bool CMap::isObstructed(int32_t x, int32_t y) const
{
    // Outside the map counts as blocked, so a caller testing a neighbouring cell needs no check of
    // its own at the edge. zoneAt answers 0 there.
    if (!cellInMap(x, y))
        return true;
    return d_.obstruction[static_cast<size_t>(y) * d_.width + x] != 0;
}

void CMap::setObstructed(int32_t x, int32_t y, uint8_t flag)
{
    if (!cellInMap(x, y))
        return;
    const Change change(observer_);
    notifyCells(6, x, y, 1);
    // Stored strictly as 0 or 1: a flag of 2 clears the cell.
    d_.obstruction[static_cast<size_t>(y) * d_.width + x] = flag == 1 ? 1 : 0;
}

uint8_t CMap::zoneAt(int32_t x, int32_t y) const
{
    if (!cellInMap(x, y))
        return 0;
    return d_.zones[static_cast<size_t>(y) * d_.width + x];
}

void CMap::setZone(int32_t x, int32_t y, uint8_t zone)
{
    if (!cellInMap(x, y))
        return;
    const Change change(observer_);
    notifyCells(7, x, y, 1);
    d_.zones[static_cast<size_t>(y) * d_.width + x] = zone;
}

void CMap::getZoneInfo(ZoneInfo& out, int32_t zone) const
{
    if (zone >= 0 && zone < kMapZoneCount)
        out = d_.zoneInfo[zone];
}

void CMap::setZoneInfo(const ZoneInfo& info, int32_t zone)
{
    if (zone >= 0 && zone < kMapZoneCount) {
        const Change change(observer_);
        notifyRecords();
        d_.zoneInfo[zone] = info;
        // A description that fills its field is cut so it always ends.
        d_.zoneInfo[zone].description[sizeof info.description - 1] = '\0';
    }
}

void CMap::getEntity(EntityInfo& out, int32_t index) const
{
    if (index >= 0 && index < d_.entityCount)
        out = d_.entities[index];
}

void CMap::setEntity(const EntityInfo& info, int32_t index)
{
    if (index >= 0 && index < d_.entityCount) {
        const Change change(observer_);
        notifyRecords();
        d_.entities[index] = info;
        // A name that fills its field loses its last character, so it always ends.
        d_.entities[index].name[sizeof info.name - 1] = '\0';
    }
}

int32_t CMap::entityAt(int32_t x, int32_t y) const
{
    // When several entities share a cell, the one with the lowest index is found.
    for (int32_t i = 0; i < d_.entityCount; ++i)
        if (d_.entities[i].tileX == x && d_.entities[i].tileY == y)
            return i;
    return -1;
}

// Appends an entity and returns its index, or -1 when the table is full. The position is not
// compared with the map's size, and it is stored in 16 bits, so callers must pass coordinates from
// 0 to 65535.
int32_t CMap::addEntity(int32_t x, int32_t y)
{
    if (d_.entityCount >= kMapMaxEntities)
        return -1;
    const Change change(observer_);
    notifyRecords();
    const int32_t index = d_.entityCount;
    EntityInfo& e = d_.entities[index];
    e = EntityInfo{};
    e.tileX = static_cast<uint16_t>(x);
    e.tileY = static_cast<uint16_t>(y);
    e.speed = 4;
    ++d_.entityCount;
    return index;
}

void CMap::deleteEntity(int32_t index)
{
    if (index < 0 || index >= d_.entityCount)
        return;
    const Change change(observer_);
    notifyRecords();
    const int32_t last = d_.entityCount - 1;
    // Closes the gap and keeps the order. Deleting index 1 of 5 moves the three entities 2 to 4
    // down to 1 to 3 and blanks entry 4. Indices above the deleted one therefore shift, and any a
    // caller still holds must be adjusted.
    std::memmove(&d_.entities[index], &d_.entities[index + 1], sizeof(EntityInfo) * (last - index));
    d_.entities[last] = EntityInfo{};
    --d_.entityCount;
}

const char* CMap::chrName(int32_t index) const
{
    return index >= 0 && index < kMapChrNames ? d_.chrNames[index] : nullptr;
}

void CMap::setChrName(const char* text, int32_t index)
{
    if (index < 0 || index >= kMapChrNames)
        return;
    const Change change(observer_);
    notifyRecords();
    storeText(d_.chrNames[index], kMapChrNameSize, text);
}

const char* CMap::moveScript(int32_t index) const
{
    return index >= 0 && index < kMapMoveScripts ? d_.moveScripts[index] : nullptr;
}

void CMap::setMoveScript(const char* text, int32_t index)
{
    if (index < 0 || index >= kMapMoveScripts)
        return;
    const Change change(observer_);
    notifyRecords();
    storeText(d_.moveScripts[index], kMapMoveScriptSize, text);
}

void CMap::setRenderString(const char* text)
{
    const Change change(observer_);
    notifyRecords();
    storeText(d_.renderString, kMapRenderStringSize, text);
}

void CMap::setMusicName(const char* text)
{
    const Change change(observer_);
    notifyRecords();
    storeText(d_.musicName, kMapNameSize, text);
}

void CMap::setTilesetName(const char* text)
{
    const Change change(observer_);
    notifyRecords();
    storeText(d_.tilesetName, kMapNameSize, text);
}

void CMap::setHeaderWords(uint16_t wordA, uint16_t wordB)
{
    const Change change(observer_);
    notifyRecords();
    d_.headerWordA = wordA;
    d_.headerWordB = wordB;
}

int32_t CMap::countUsedZones() const
{
    return countUsed(kMapZoneCount - 1, [this](int32_t i) { return zoneInUse(d_.zoneInfo[i]); });
}

int32_t CMap::countUsedChrNames() const
{
    return countUsed(kMapChrNames - 1, [this](int32_t i) { return d_.chrNames[i][0] != '\0'; });
}

int32_t CMap::countUsedMoveScripts() const
{
    return countUsed(kMapMoveScripts - 1, [this](int32_t i) { return d_.moveScripts[i][0] != '\0'; });
}

// Copies one layer's cells into a block of the clipboard. The caller must have set the clipboard's
// block size first, since it decides how many cells are read from (x0, y0) on.
bool CMap::copyInto(CLayerClipboard& clipboard, int32_t block, int32_t layer, int32_t x0, int32_t y0) const
{
    const int32_t w = clipboard.blockWidth_;
    const int32_t h = clipboard.blockHeight_;
    std::unique_ptr<uint16_t[]> cellsOut(new (std::nothrow) uint16_t[cells(w, h)]);
    if (!cellsOut) {
        logWrite("Not enough memory to copy %d x %d cells", w, h);
        // Blocks copied earlier in the same operation go too, so a failed copy never leaves only
        // some of the layers to paste.
        clipboard.clear();
        return false;
    }
    // tileAt keeps the read inside the layer's own array; a layer smaller
    // than the map gives 0 beyond its edge.
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i)
            cellsOut[static_cast<size_t>(j) * w + i] = tileAt(x0 + i, y0 + j, layer);
    clipboard.blocks_[block] = std::move(cellsOut);
    clipboard.present_[block] = true;
    return true;
}

namespace {

// The copied rectangle after the edge rule; false when nothing is copied.
bool copyExtent(int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t& w,
                int32_t& h)
{
    // The end column and row are not part of the copy: x0 = 2 and x1 = 5 give 3 columns. In a map
    // 100 wide, x1 = 99 stops before the last column, while x1 = 100 or more includes it.
    const int64_t ww = x1 >= width ? int64_t{width} - x0 : int64_t{x1} - x0;
    const int64_t hh = y1 >= height ? int64_t{height} - y0 : int64_t{y1} - y0;
    if (x0 < 0 || y0 < 0 || ww < 1 || hh < 1)
        return false;
    w = static_cast<int32_t>(ww);
    h = static_cast<int32_t>(hh);
    return true;
}

}  // namespace

bool CMap::copyRect(CLayerClipboard& clipboard, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t layer) const
{
    int32_t w = 0, h = 0;
    // An empty rectangle is no failure: the result is true and the clipboard keeps what it held.
    // Only a lack of memory gives false.
    if (!copyExtent(d_.width, d_.height, x0, y0, x1, y1, w, h))
        return true;
    clipboard.clear();
    clipboard.blockWidth_ = w;
    clipboard.blockHeight_ = h;
    clipboard.allLayers_ = false;
    // A single layer always goes into block 0, whatever its number, so paste can put it on any
    // layer.
    return copyInto(clipboard, 0, layer, x0, y0);
}

bool CMap::copyRectVisible(CLayerClipboard& clipboard, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
{
    int32_t w = 0, h = 0;
    if (!copyExtent(d_.width, d_.height, x0, y0, x1, y1, w, h))
        return true;
    clipboard.clear();
    clipboard.blockWidth_ = w;
    clipboard.blockHeight_ = h;
    clipboard.allLayers_ = true;
    // Here the block number is the layer number. Hidden layers get no block, and a later paste
    // leaves them alone.
    for (int32_t i = 0; i < MaxLayers && i < d_.layerCount; ++i)
        if (d_.visible[i] && !copyInto(clipboard, i, i, x0, y0))
            return false;
    return true;
}

void CMap::pasteBlock(const CLayerClipboard& clipboard, int32_t block, int32_t layer, int32_t x, int32_t y,
                      bool zeroIsClear)
{
    const uint16_t* src = clipboard.blocks_[block].get();
    // A start left of or above the map pastes nothing at all; the block is cut only at the right
    // and bottom edges.
    if (src == nullptr || x < 0 || y < 0)
        return;
    if (layer < 0 || layer >= d_.layerCount || !d_.tiles[layer])
        return;
    // The block stops at the map's edge and at the layer's, which a file
    // may have made smaller than the map.
    const LayerInfo& info = d_.layers[layer];
    const int32_t bw = clipboard.blockWidth_;
    // A block 10 wide pasted at x = 95 on a map and layer 100 wide is cut to 5 columns. A start
    // beyond the edge gives a width below 1 and ends the paste.
    const int64_t w = std::min<int64_t>({int64_t{bw}, int64_t{d_.width} - x, int64_t{info.width} - x});
    const int64_t h = std::min<int64_t>({int64_t{clipboard.blockHeight_}, int64_t{d_.height} - y,
                                         int64_t{info.height} - y});
    if (w < 1 || h < 1)
        return;
    for (int64_t j = 0; j < h; ++j) {
        // The whole row is announced, including cells that zeroIsClear then leaves as they are.
        notifyCells(layer, x, static_cast<int32_t>(y + j), static_cast<int32_t>(w));
        // Source rows are the full block width apart even when the paste is cut narrower; stepping
        // by w would slant the picture.
        const uint16_t* from = src + j * bw;
        uint16_t* to = d_.tiles[layer].get() + static_cast<size_t>(y + j) * info.width + x;
        for (int64_t i = 0; i < w; ++i)
            if (!zeroIsClear || from[i] != 0)
                to[i] = from[i];
    }
}

void CMap::paste(const CLayerClipboard& clipboard, int32_t x, int32_t y, int32_t layer)
{
    const Change change(observer_);
    // A copy of all visible layers returns each block to the layer it came from, ignoring the
    // layer argument, and its zeros leave the tiles below untouched. A single-layer copy goes to
    // the given layer and its zeros erase.
    if (clipboard.allLayers_) {
        for (int32_t i = 0; i < MaxLayers && i < d_.layerCount; ++i)
            if (clipboard.present_[i])
                pasteBlock(clipboard, i, i, x, y, true);
        return;
    }
    if (clipboard.present_[0])
        pasteBlock(clipboard, 0, layer, x, y, false);
}

void CMap::swap(CMap& other)
{
    if (&other == this)
        return;
    // Contents and last errors change places, but each map keeps its own observer, which is why
    // both are told of a replacement. Tile pointers taken earlier from layerTiles now belong to
    // the other map.
    std::swap(d_, other.d_);
    lastError_.swap(other.lastError_);
    if (observer_)
        observer_->mapReplaced();
    if (other.observer_)
        other.observer_->mapReplaced();
}
