// Reading and writing map files. A load reads the file whole and checks every
// count and length against the bytes it has and the map's capacities before
// it uses them; a map is taken over only when the whole file was read.
#include "common/log.h"
#include "editor/map/byte_reader.h"
#include "editor/map/file_stream.h"
#include "editor/map/large_array.h"
#include "editor/map/map.h"
#include "editor/map/memory_budget.h"
#include "editor/map/rle.h"
#include "editor/tileset/replacing_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint8_t kSignature[6] = {0x4D, 0x41, 0x50, 0xF9, 0x35, 0x00};
// These bytes are skipped on load and written back as zeros, so anything a file held there does
// not survive a load and save.
constexpr size_t kReservedHeaderBytes = 51;
// Only bytes 0 to 9 of a record carry data. The last two are ignored by the reader and written as
// 0.
constexpr size_t kLayerRecordSize = 12;
// Written after the end word, with its file position stored right behind the signature. Loading
// reads neither: it skips the position and stops at the end word.
constexpr uint8_t kTrailer[13] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9};

// Text fields are read as raw bytes of fixed size, while the map hands them out as plain C
// strings. A field with no terminator would let a later reader run on into its neighbours.
bool hasNul(const char* field, size_t size)
{
    return std::memchr(field, '\0', size) != nullptr;
}

// Copies the bytes at once, so callers may reuse or free their buffer after the call.
void putBytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

// Low byte first by shifting, whatever the machine's own order: 0x12345678 is stored as 78 56 34
// 12.
void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    putBytes(out, b, 4);
}

void putU16(std::vector<uint8_t>& out, uint16_t v)
{
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    putBytes(out, b, 2);
}

}  // namespace

// Reader and writer of CMap's private data. The file is read one section
// after the other, each by its own reader; every reader returns nullptr on
// success, else why the file is refused.
struct MapFileAccess {
    using Data = CMap::Data;

    // Where a reader writes a refusal that needs more than a fixed text.
    struct Why {
        // The returned refusal points into this buffer, so the Why has to outlive the use of that
        // pointer, and a second call overwrites the first text. Longer messages are cut at 159
        // characters.
        char text[160] = {};
        template <typename... Args>
        const char* operator()(const char* format, Args... args)
        {
            std::snprintf(text, sizeof text, format, args...);
            return text;
        }
    };

    static const char* parse(CByteReader& in, Data& m, Why& why);
    static const char* readHeader(CByteReader& in, Data& m);
    static const char* readLayerRecords(CByteReader& in, Data& m, Why& why);
    static const char* readLayerCells(CByteReader& in, Data& m, Why& why);
    static const char* readGrids(CByteReader& in, Data& m, Why& why);
    static const char* readZones(CByteReader& in, Data& m, Why& why);
    static const char* readChrNames(CByteReader& in, Data& m, Why& why);
    static const char* readEntities(CByteReader& in, Data& m, Why& why);
    static const char* readMoveScripts(CByteReader& in, Data& m, Why& why);
    static void encode(CMap& map, std::vector<uint8_t>& out);
};

namespace {

constexpr const char* kEnds = "the file ends early";
constexpr const char* kNoMemory = "not enough memory for the map";

}  // namespace

// Runs the readers in file order over one shared reader position. The order is fixed twice over:
// each section starts where the last one stopped, and the cell and grid readers need the sizes
// that readLayerRecords has stored.
const char* MapFileAccess::parse(CByteReader& in, Data& m, Why& why)
{
    const char* refused = readHeader(in, m);
    for (auto section : {readLayerRecords, readLayerCells, readGrids, readZones, readChrNames, readEntities,
                         readMoveScripts}) {
        // Tested at the top of the loop so that the header's result is covered as well; the result
        // of the last section is left for the test after the loop.
        if (refused != nullptr)
            return refused;
        refused = section(in, m, why);
    }
    if (refused != nullptr)
        return refused;
    // The end word has to be present, but its value is not looked at.
    uint32_t endWord = 0;
    return in.u32(endWord) ? nullptr : kEnds;
}

const char* MapFileAccess::readHeader(CByteReader& in, Data& m)
{
    // The signature is already behind the reader, so the four skipped bytes are the trailer
    // offset. The chain stops at the first read that fails, which keeps the fields in file order.
    if (!in.skip(4) || !in.bytes(m.tilesetName, kMapNameSize) || !in.bytes(m.musicName, kMapNameSize) ||
        !in.bytes(m.renderString, kMapRenderStringSize) || !in.u16(m.headerWordA) || !in.u16(m.headerWordB) ||
        !in.skip(kReservedHeaderBytes))
        return kEnds;
    if (!hasNul(m.tilesetName, kMapNameSize) || !hasNul(m.musicName, kMapNameSize) ||
        !hasNul(m.renderString, kMapRenderStringSize))
        return "a header text does not end within its field";
    return nullptr;
}

// Fills the layer count and records and allocates nothing. Every size that later sections use for
// allocating or decoding comes from here, so the limits have to hold before this returns.
const char* MapFileAccess::readLayerRecords(CByteReader& in, Data& m, Why& why)
{
    uint8_t layerCount = 0;
    if (!in.u8(layerCount))
        return kEnds;
    // Checked before the loop, because the count indexes tables of MaxLayers entries from here on.
    if (layerCount < 1 || layerCount > MaxLayers)
        return why("the layer count is %d (1 to %d allowed)", layerCount, MaxLayers);
    m.layerCount = layerCount;
    for (int32_t i = 0; i < layerCount; ++i) {
        const uint8_t* r = nullptr;
        if (!in.take(kLayerRecordSize, r))
            return kEnds;
        LayerInfo& l = m.layers[i];
        // The parallax values are signed bytes: a stored 0xFF becomes -1.
        l.parallaxMultX = static_cast<int8_t>(r[0]);
        l.parallaxDivX = static_cast<int8_t>(r[1]);
        l.parallaxMultY = static_cast<int8_t>(r[2]);
        l.parallaxDivY = static_cast<int8_t>(r[3]);
        // Sides are stored low byte first: bytes 0x2C and 0x01 give 0x012C, a side of 300.
        l.width = static_cast<uint16_t>(r[4] | r[5] << 8);
        l.height = static_cast<uint16_t>(r[6] | r[7] << 8);
        l.transMode = r[8];
        l.hline = r[9];
        // Refusing empty layers upholds the rule that a map always has a cell. Messages number
        // layers from 1, the code from 0.
        if (l.width == 0 || l.height == 0)
            return why("layer %d has no cells (%d x %d)", i + 1, l.width, l.height);
    }
    // A file whose codes are long enough for its sizes may still ask for
    // more memory than the machine has; that is refused before any of it is
    // allocated rather than left to fail, or to be killed, half way.
    uint64_t cellBytes = 2 * uint64_t{m.layers[0].width} * m.layers[0].height;  // the two grids
    // Tiles take two bytes a cell and the two grids one byte each at the size of layer 0. Two
    // layers of 100 x 100 give 20000 + 20000 + 20000 = 60000 bytes. Six layers at full size come
    // to about 60 thousand million bytes, hence the 64-bit sum.
    for (int32_t i = 0; i < layerCount; ++i)
        cellBytes += 2 * uint64_t{m.layers[i].width} * m.layers[i].height;
    if (!fitsInPhysicalMemory(cellBytes))
        return why("the map needs %llu MiB for its cells, more than the memory of this machine",
                   static_cast<unsigned long long>(cellBytes >> 20));
    return nullptr;
}

// Each layer is a 32-bit byte length followed by that many bytes of run-length code. The length
// must fit in the rest of the file, be plausible for the cell count, and then really decode to
// that count.
const char* MapFileAccess::readLayerCells(CByteReader& in, Data& m, Why& why)
{
    for (int32_t i = 0; i < m.layerCount; ++i) {
        // Widened before multiplying: 65535 x 65535 is 4294836225, more than a signed 32-bit
        // product can hold.
        const size_t count = size_t{m.layers[i].width} * m.layers[i].height;
        uint32_t size = 0;
        const uint8_t* code = nullptr;
        if (!in.u32(size) || !in.take(size, code))
            return kEnds;
        // Checked before the cells are allocated, so a file cannot ask for
        // far more memory than its own size justifies.
        if (size < rleMinBytes16(count))
            return why("the compressed data of layer %d is too short for its cells", i + 1);
        m.tiles[i] = arrayForOverwrite<uint16_t>(count);
        if (!m.tiles[i])
            return kNoMemory;
        // The length test above is only a lower bound, so code that passes it can still yield too
        // few cells. Demanding the exact count means no cell is left without a decoded value.
        if (rleDecodeChecked16Bytes(m.tiles[i].get(), count, code, size) != count)
            return why("the compressed data of layer %d is too short for its cells", i + 1);
    }
    return nullptr;
}

const char* MapFileAccess::readGrids(CByteReader& in, Data& m, Why& why)
{
    // Both grids share the size of layer 0, which load also makes the size of the map. The file
    // stores no separate size for them.
    const size_t gridCells = size_t{m.layers[0].width} * m.layers[0].height;
    struct Grid {
        // A reference to the pointer inside the Data, so that the allocation in the loop lands in
        // the map and not in a local copy.
        std::unique_ptr<uint8_t[]>& cells;
        const char* name;
    } grids[] = {{m.obstruction, "obstruction"}, {m.zones, "zone"}};
    for (Grid& g : grids) {
        uint32_t size = 0;
        const uint8_t* code = nullptr;
        if (!in.u32(size) || !in.take(size, code))
            return kEnds;
        // As for the layers, the length is tested before memory is asked for, and the decoded
        // count after.
        if (size < rleMinBytes8(gridCells))
            return why("the compressed %s grid is too short for its cells", g.name);
        g.cells = arrayForOverwrite<uint8_t>(gridCells);
        if (!g.cells)
            return kNoMemory;
        if (rleDecodeChecked8(g.cells.get(), gridCells, code, size) != gridCells)
            return why("the compressed %s grid is too short for its cells", g.name);
    }
    return nullptr;
}

const char* MapFileAccess::readZones(CByteReader& in, Data& m, Why& why)
{
    // Only the low 8 bits of the zone count are used: at most 255 records,
    // which the table holds.
    uint32_t zoneCount = 0;
    if (!in.u32(zoneCount))
        return kEnds;
    // A stored count of 0x0103 therefore reads 3 records.
    const size_t zones = zoneCount & 0xFF;
    // Records are copied straight into the structs, so the memory layout of ZoneInfo is the file
    // format: changing its fields or padding changes what files can be read.
    if (!in.bytes(m.zoneInfo, zones * sizeof(ZoneInfo)))
        return kEnds;
    for (size_t i = 0; i < zones; ++i)
        if (!hasNul(m.zoneInfo[i].description, sizeof m.zoneInfo[i].description))
            return why("the description of zone %zu does not end within its field", i);
    return nullptr;
}

const char* MapFileAccess::readChrNames(CByteReader& in, Data& m, Why& why)
{
    uint8_t chrCount = 0;
    if (!in.u8(chrCount))
        return kEnds;
    // Has to come before the read below, which writes 60 bytes for each name into a table of 100.
    // A byte count could go up to 255.
    if (chrCount > kMapChrNames)
        return why("the file names %d CHR files (at most %d)", chrCount, kMapChrNames);
    if (!in.bytes(m.chrNames, size_t{chrCount} * kMapChrNameSize))
        return kEnds;
    for (int32_t i = 0; i < chrCount; ++i)
        if (!hasNul(m.chrNames[i], kMapChrNameSize))
            return why("CHR name %d does not end within its field", i);
    return nullptr;
}

const char* MapFileAccess::readEntities(CByteReader& in, Data& m, Why& why)
{
    // The count needs no limit test: a byte holds at most 255, which is the size of the entity
    // table. The records are raw EntityInfo structs, so that layout is part of the file format
    // too.
    if (!in.u8(m.entityCount) || !in.bytes(m.entities, size_t{m.entityCount} * sizeof(EntityInfo)))
        return kEnds;
    for (int32_t i = 0; i < m.entityCount; ++i) {
        EntityInfo& e = m.entities[i];
        if (!hasNul(e.name, sizeof e.name))
            return why("the name of entity %d does not end within its field", i);
        // The file keeps the position in tiles. The tile fields must be taken before the position
        // is scaled below: a stored 5 gives tileX 5 and then posX 80. Only the low 16 bits reach
        // the tile fields.
        e.tileX = static_cast<uint16_t>(e.posX);
        e.tileY = static_cast<uint16_t>(e.posY);
        // In memory the position is in pixels of 16-pixel tiles; the product
        // wraps as the stored 32 bits do.
        e.posX = static_cast<int32_t>(static_cast<uint32_t>(e.posX) * 16u);
        e.posY = static_cast<int32_t>(static_cast<uint32_t>(e.posY) * 16u);
    }
    return nullptr;
}

// The section holds a script count, the size of the text block, one offset for each script and
// then the block itself. The length of a script is not stored; it follows from the offset of the
// next one.
const char* MapFileAccess::readMoveScripts(CByteReader& in, Data& m, Why& why)
{
    uint8_t scriptCount = 0;
    uint32_t textSize = 0;
    if (!in.u8(scriptCount) || !in.u32(textSize))
        return kEnds;
    if (scriptCount > kMapMoveScripts)
        return why("the file holds %d movement scripts (at most %d)", scriptCount, kMapMoveScripts);
    // One slot more than there can be scripts, for the end of the text block.
    uint32_t offsets[kMapMoveScripts + 1] = {};
    for (int32_t i = 0; i < scriptCount; ++i)
        if (!in.u32(offsets[i]))
            return kEnds;
    // Gives the last script an end like the others. With offsets 0, 5, 5 and a text size of 9, the
    // three scripts have lengths 5, 0 and 4.
    offsets[scriptCount] = textSize;
    const uint8_t* text = nullptr;
    if (!in.take(textSize, text))
        return kEnds;
    // All offsets in order before any is used: with the last one at the
    // text size, every script then lies inside the text block.
    for (int32_t i = 0; i < scriptCount; ++i)
        if (offsets[i] > offsets[i + 1])
            return why("the offsets of movement scripts %d and %d are out of order", i, i + 1);
    for (int32_t i = 0; i < scriptCount; ++i) {
        const uint8_t* start = text + offsets[i];
        const size_t length = offsets[i + 1] - offsets[i];
        // An empty slice is allowed and leaves the script as the empty text it is in a fresh Data.
        if (length == 0)
            continue;
        // The search stays within the script's own slice and within the 200 bytes of its slot, so
        // a terminator belonging to the next script is not accepted.
        const void* end = std::memchr(start, '\0', std::min(length, kMapMoveScriptSize));
        if (end == nullptr)
            return why("movement script %d is longer than %zu characters or does not end", i,
                       kMapMoveScriptSize - 1);
        // The terminator is not copied. The slot is already zero from the value-initialised Data,
        // and at most 199 characters are copied, so the text still ends.
        std::memcpy(m.moveScripts[i], start, static_cast<const uint8_t*>(end) - start);
    }
    return nullptr;
}

// Reads the file into memory, parses it into a separate Data and moves that into the map as the
// last step. Each earlier return leaves d_ untouched and only sets lastError_.
bool CMap::load(const char* fileName)
{
    const char* name = fileName != nullptr ? fileName : "";
    lastError_.clear();
    logWrite("Loading map, %s", name);

    std::unique_ptr<uint8_t[]> file;
    size_t fileSize = 0;
    {
        CFileStream stream;
        if (!stream.openRead(name, true)) {
            lastError_ = stream.openErrorText(name);
            return false;
        }
        if (!stream.readRest(file, fileSize)) {
            // A buffer that exists means the memory was there and the reading failed; none means
            // the allocation failed.
            lastError_ = file ? "the file cannot be read" : "not enough memory to read the file";
            logWrite("Map %s refused: %s", name, lastError_.c_str());
            return false;
        }
    }

    // The size is tested first so that the comparison never reads past the end of a very short
    // file.
    if (fileSize < sizeof kSignature || std::memcmp(file.get(), kSignature, sizeof kSignature) != 0) {
        // One byte more than the signature and all zero, so the bytes copied in can be logged as a
        // terminated string.
        char shown[sizeof kSignature + 1] = {};
        std::memcpy(shown, file.get(), std::min(fileSize, sizeof kSignature));
        logWrite("%s Map Sig doesn't match", shown);
        lastError_ = "the file is no map file (its signature does not match)";
        return false;
    }

    // The reader works on the file buffer, so that buffer has to stay alive until parsing is done.
    CByteReader in(file.get() + sizeof kSignature, fileSize - sizeof kSignature);
    // Declared outside the try block because a refusal may point into it, and that text is used
    // until it is copied to lastError_ below.
    MapFileAccess::Why why;
    const char* refused = nullptr;
    // The parentheses matter: they zero the tables, which the readers fill only as far as the
    // file's counts go. Without them, unused names and scripts would hold leftover memory.
    std::unique_ptr<Data> loaded(new (std::nothrow) Data());
    try {
        refused = loaded ? MapFileAccess::parse(in, *loaded, why) : kNoMemory;
    } catch (const std::bad_alloc&) {
        refused = kNoMemory;
    }
    if (refused != nullptr) {
        lastError_ = refused;
        logWrite("Map %s refused: %s", name, refused);
        return false;
    }

    // Slots beyond the loaded layers keep their records; the entity flag is
    // the user's and stays.
    Data& m = *loaded;
    for (int32_t i = m.layerCount; i < MaxLayers; ++i)
        m.layers[i] = d_.layers[i];
    // Layers in the file are shown, while unused layers, the obstructions (6) and the zones (7)
    // are hidden. With 3 layers, flags 0 to 2 are set and 3 to 7 cleared.
    for (int32_t i = 0; i < 8; ++i)
        m.visible[i] = i < m.layerCount;
    m.visible[8] = d_.visible[8];
    // Layer 0 gives the map its size. Other layers may differ, as each keeps the size from its own
    // record.
    m.width = m.layers[0].width;
    m.height = m.layers[0].height;
    // Frees the old layers and grids, so pointers got earlier from layerTiles or the grid getters
    // are no longer valid.
    d_ = std::move(m);
    // Told only after the new document is in place, so a watcher that reads the map here sees the
    // loaded one. A refused load tells it nothing.
    if (observer_)
        observer_->mapReplaced();
    logOK();
    return true;
}

void MapFileAccess::encode(CMap& map, std::vector<uint8_t>& out)
{
    Data& m = map.d_;
    // Room for the worst case, so the buffer never moves while it fills;
    // pages that are not written cost nothing.
    size_t bound = 1024 + sizeof m.zoneInfo + sizeof m.chrNames + sizeof m.entities + sizeof m.moveScripts +
                   4 * kMapMoveScripts;
    // The 16-bit capacity counts words, hence the factor of 2; the 4 is the length field before
    // each layer.
    for (int32_t i = 0; i < m.layerCount; ++i)
        bound += 4 + 2 * rleEncode16Capacity(size_t{m.layers[i].width} * m.layers[i].height);
    bound += 2 * (4 + rleEncode8Capacity(size_t{m.layers[0].width} * m.layers[0].height));
    out.clear();
    // May throw when memory is short, as may the work buffers below; save catches it.
    out.reserve(bound);
    putBytes(out, kSignature, sizeof kSignature);
    putU32(out, 0);  // trailer offset, filled in at the end
    putBytes(out, m.tilesetName, kMapNameSize);
    putBytes(out, m.musicName, kMapNameSize);
    putBytes(out, m.renderString, kMapRenderStringSize);
    putU16(out, m.headerWordA);
    putU16(out, m.headerWordB);
    out.insert(out.end(), kReservedHeaderBytes, 0);

    // From here on the order and widths must match the readers in parse one for one, since the
    // file has no section marks to find a place by.
    out.push_back(static_cast<uint8_t>(m.layerCount));
    for (int32_t i = 0; i < m.layerCount; ++i) {
        const LayerInfo& l = m.layers[i];
        const uint8_t r[kLayerRecordSize] = {static_cast<uint8_t>(l.parallaxMultX),
                                             static_cast<uint8_t>(l.parallaxDivX),
                                             static_cast<uint8_t>(l.parallaxMultY),
                                             static_cast<uint8_t>(l.parallaxDivY),
                                             static_cast<uint8_t>(l.width),
                                             static_cast<uint8_t>(l.width >> 8),
                                             static_cast<uint8_t>(l.height),
                                             static_cast<uint8_t>(l.height >> 8),
                                             l.transMode,
                                             l.hline,
                                             0,
                                             0};
        putBytes(out, r, sizeof r);
    }

    // Work buffers sized for the encoders' worst case; the 16-bit code is
    // stored little-endian, which is this machine's order.
    size_t largest = 0;
    // Layers may differ in size, so one buffer fit for the largest serves them all.
    for (int32_t i = 0; i < m.layerCount; ++i)
        largest = std::max(largest, size_t{m.layers[i].width} * m.layers[i].height);
    {
        std::vector<uint16_t> work(rleEncode16Capacity(largest));
        for (int32_t i = 0; i < m.layerCount; ++i) {
            const size_t count = size_t{m.layers[i].width} * m.layers[i].height;
            size_t bytes = 0;
            // The encoder reports its result in bytes, not in 16-bit words, and that number is
            // what the loader takes as the length.
            rleEncode16(work.data(), count, bytes, m.tiles[i].get());
            putU32(out, static_cast<uint32_t>(bytes));
            putBytes(out, work.data(), bytes);
        }
    }
    {
        const size_t count = size_t{m.layers[0].width} * m.layers[0].height;
        std::vector<uint8_t> work(rleEncode8Capacity(count));
        // Obstructions first, then zones, the order readGrids expects.
        for (const uint8_t* grid : {m.obstruction.get(), m.zones.get()}) {
            size_t bytes = 0;
            rleEncode8(work.data(), count, bytes, grid);
            putU32(out, static_cast<uint32_t>(bytes));
            putBytes(out, work.data(), bytes);
        }
    }

    // Only the first records up to this count are written, so it has to reach as far as the last
    // zone worth keeping. The same holds for the CHR names and movement scripts below.
    const int32_t zones = map.countUsedZones();
    putU32(out, static_cast<uint32_t>(zones));
    putBytes(out, m.zoneInfo, sizeof(ZoneInfo) * zones);

    const int32_t chrNames = map.countUsedChrNames();
    out.push_back(static_cast<uint8_t>(chrNames));
    putBytes(out, m.chrNames, kMapChrNameSize * chrNames);

    for (int32_t i = 0; i < m.entityCount; ++i) {
        m.entities[i].posX = m.entities[i].tileX;
        m.entities[i].posY = m.entities[i].tileY;
    }
    out.push_back(m.entityCount);
    putBytes(out, m.entities, sizeof(EntityInfo) * m.entityCount);

    const int32_t scripts = map.countUsedMoveScripts();
    uint32_t offsets[kMapMoveScripts + 1] = {};
    // Running sum of the text lengths with their terminators. For the scripts "ab", "" and "xyz"
    // the offsets are 0, 3 and 4, and the entry after them, 8, is the size of the text block.
    for (int32_t i = 0; i < scripts; ++i)
        offsets[i + 1] = offsets[i] + static_cast<uint32_t>(std::strlen(m.moveScripts[i])) + 1;
    out.push_back(static_cast<uint8_t>(scripts));
    // The total goes ahead of the table and is not repeated in it; readMoveScripts puts it back as
    // the end of the last script.
    putU32(out, offsets[scripts]);
    for (int32_t i = 0; i < scripts; ++i)
        putU32(out, offsets[i]);
    for (int32_t i = 0; i < scripts; ++i)
        putBytes(out, m.moveScripts[i], std::strlen(m.moveScripts[i]) + 1);

    putU32(out, 0);  // end word
    // Counted from the start of the file, signature included.
    const uint32_t trailerOffset = static_cast<uint32_t>(out.size());
    putBytes(out, kTrailer, sizeof kTrailer);
    // Fills the four bytes reserved right after the 6-byte signature, low byte first. An offset of
    // 0x1234 is stored as 34 12 00 00.
    for (int k = 0; k < 4; ++k)
        out[6 + k] = static_cast<uint8_t>(trailerOffset >> (8 * k));
}

// Builds the whole file in memory before opening anything, so running out of memory while encoding
// does not touch the target. Each failure sets lastError_ and writes one log line.
bool CMap::save(const char* fileName, CReplacingSet* set)
{
    const char* name = fileName != nullptr ? fileName : "";
    lastError_.clear();
    std::vector<uint8_t> bytes;
    try {
        MapFileAccess::encode(*this, bytes);
    } catch (const std::bad_alloc&) {
        lastError_ = "not enough memory to write the map";
        logWrite("Error writing map %s: %s", name, lastError_.c_str());
        return false;
    }
    CReplacingFile file(name, set);
    if (!file.open()) {
        lastError_ = file.errorString();
        logWrite("Error writing map %s: %s", name, lastError_.c_str());
        return false;
    }
    // Nothing is tested here; the result of commit decides whether the save succeeded.
    file.write(bytes.data(), bytes.size());
    if (!file.commit()) {
        lastError_ = file.errorString();
        logWrite("Error writing map %s: %s", name, lastError_.c_str());
        return false;
    }
    return true;
}
