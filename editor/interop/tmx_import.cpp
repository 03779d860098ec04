// The reader of TMX maps: XML through pugixml, layer data as XML, CSV or
// base64 with no, zlib, gzip or zstd compression, finite and infinite maps,
// tilesets inline or in TSX files, cut from one image (margin, spacing,
// colour key) or made of single images. Every tileset's tiles go into one
// engine tileset, in gid order after an empty tile 0; each flipped or rotated
// variant that the layers use becomes a tile of its own after them. Maps
// written by exportTmx carry the engine's data in their properties (see
// tmx_export.cpp) and come back the same map.
#include "editor/interop/tmx_import.h"

#include "editor/interop/png_rows.h"
#include "editor/interop/tmx_text.h"
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"
#include "platform/files/file_names.h"
#include "platform/files/regular_file.h"

#include <pugixml.hpp>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include <unistd.h>

namespace {

using Props = std::map<std::string, std::string>;

// The top four bits of a gid are flags and the low 28 the tile number, so 0x80000005 is gid 5
// mirrored left to right. Layer cells keep the flags until engineTile splits them off with
// kGidMask.
constexpr uint32_t kFlipH = 0x80000000u;
constexpr uint32_t kFlipV = 0x40000000u;
constexpr uint32_t kFlipD = 0x20000000u;
constexpr uint32_t kRotateHex = 0x10000000u;
constexpr uint32_t kGidMask = 0x0FFFFFFFu;
constexpr int32_t kMaxTiles = 65536;  // tile numbers are 16 bits

// Refusals travel up as this; the public function turns it into the error.
struct Refusal {
    // Empty when the reason concerns the map as a whole rather than one file that could not be
    // read or parsed.
    std::string file;
    std::string reason;
};

// Keeps the trailing slash so that joinPath can simply append: "maps/a.tmx" gives "maps/", and a
// bare "a.tmx" gives an empty folder.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    // Absolute names stand as they are; an empty one stays empty instead of turning into the
    // folder itself.
    if (name.empty() || name[0] == '/')
        return name;
    return folder + name;
}

std::string quoted(const std::string& name)
{
    return "'" + name + "'";
}

// The bytes of a file read from outside; false with the reason in why when
// it cannot be opened, is no regular file or cannot be read.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& why)
{
    files::ReadableFile file = files::openReadable(path);
    if (file.fd < 0) {
        why = files::openFailureText(path, file);
        return false;
    }
    // The result is held until the descriptor is closed, so a failed read does not leak it.
    const bool read = files::readAll(file, out);
    ::close(file.fd);
    if (!read)
        why = "cannot read the file";
    return read;
}

// zlib or gzip data (windowBits picks which), inflated until its end or the
// expected size, whichever comes first; false when damaged or short.
bool inflateAll(const uint8_t* data, size_t size, int windowBits, size_t expected, std::vector<uint8_t>& out,
                bool stopAtExpected)
{
    // inflateInit2 reads the allocator fields, so the stream must be zeroed first; zeroes select
    // zlib's own allocator.
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return false;
    out.clear();
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(std::min<size_t>(size, 0x7FFFFFFF));
    int result = Z_OK;
    uint8_t chunk[65536];
    while (result == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        // The test is "more than", not "at least", so that a caller can tell too much data from
        // just enough. It also bounds memory: with 400 bytes expected, a huge stream stops after
        // its first 65536-byte chunk and the caller sees a size other than 400.
        if (stopAtExpected && out.size() > expected)
            break;
        if (result == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    // With stopAtExpected, having the expected number of bytes is enough, even if the end of the
    // stream was not reached. Success therefore does not mean the size is right, and both callers
    // compare out.size() themselves.
    return result == Z_STREAM_END || (stopAtExpected && out.size() >= expected);
}

// Each character adds 6 bits to an accumulator, and a byte leaves as soon as 8 are waiting. "AQI="
// has the values 0, 16 and 8: after Q, 12 bits are held and byte 1 comes out; after I, 10 bits are
// held and byte 2 comes out. The 2 bits left over are dropped.
bool decodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    out.clear();
    uint32_t bits = 0;
    int count = 0;
    bool ended = false;
    for (char c : text) {
        // Layer text in XML is usually indented and broken over lines, so white space is passed
        // over anywhere, even after the padding.
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        // After the first '=' only more padding or white space may follow. The amount of padding
        // is not checked here; decodeData finds missing bytes by the total size.
        if (c == '=') {
            ended = true;
            continue;
        }
        const int v = value(c);
        if (v < 0 || ended)
            return false;
        bits = bits << 6 | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return true;
}

// One cut tile: tile-size R, G, B, A.
using TilePixels = std::vector<uint8_t>;

// One tileset element as read. The tiles stay here under their local ids until buildTileset copies
// them into the engine's numbering.
struct Tileset {
    // A gid minus this is the tile's local id, the index into tiles and present.
    uint32_t firstGid = 0;
    std::string name;
    std::string kind;  // tarnix.tiles: engine, marks or empty
    std::vector<TilePixels> tiles;
    std::vector<uint8_t> present;  // image collections may leave ids out
    // The tilecount attribute, or -1 when it is absent. It can be lower than the number of tiles
    // cut, since the last row of an image may have unused places.
    int32_t declaredCount = 0;
    int32_t engineBase = 0;  // engine index of tile id 0 (engine and foreign tilesets)
};

struct TileLayer {
    std::string name;
    // False also when a group around the layer is hidden.
    bool visible = true;
    double parallaxX = 1.0;
    double parallaxY = 1.0;
    Props props;
    // Row by row, with the flip flags still in the top bits; 0 is an empty cell.
    std::vector<uint32_t> gids;  // map width x height
};

struct Entity {
    EntityInfo info{};
    bool full = false;  // from an entity layer of our own: every field given
};

// Reads a whole document into its members and then builds the engine's map and tileset from them.
// The stages depend on each other: the header gives the tile size that readTileset checks, the
// layers must be read before buildTileset looks for the highest tile in use, and buildMap may
// still add tiles. A refusal leaves by exception from any depth, before the caller's map or
// tileset has been touched.
class Importer {
public:
    Importer(std::string path, std::string tilesetName, size_t documentLimit)
        : path_(std::move(path)), tilesetName_(std::move(tilesetName)), documentLimit_(documentLimit)
    {
    }

    void run(CMap& map, CTileset& tileset);

private:
    [[noreturn]] void refuse(const std::string& reason) { throw Refusal{"", reason}; }
    [[noreturn]] void refuseFile(const std::string& file, const std::string& reason) { throw Refusal{file, reason}; }

    void parseDocument(pugi::xml_document& doc, const std::string& file, std::vector<uint8_t>& bytes);
    void readMapHeader(const pugi::xml_node& m);
    void readTileset(const pugi::xml_node& node, const std::string& folder);
    void cutImage(Tileset& ts, const pugi::xml_node& image, const std::string& folder, int32_t margin,
                  int32_t spacing, const std::string& where);
    void readLayers(const pugi::xml_node& parent, bool parentVisible);
    void readTileLayer(const pugi::xml_node& node, bool visible);
    void readObjects(const pugi::xml_node& node);
    void decodeData(const pugi::xml_node& data, const std::string& where, int32_t width, int32_t height,
                    std::vector<uint32_t>& out);
    // The pointer goes into tilesets_, so it holds only while no tileset is added.
    const Tileset* tilesetOf(uint32_t gid) const;
    void buildTileset();
    uint16_t engineTile(uint32_t gid, const std::string& where, size_t cell);
    void buildMap(CMap& map);
    void readEntityFields(const Props& props, const pugi::xml_node& object, EntityInfo& e);

    std::string path_;
    std::string tilesetName_;
    size_t documentLimit_;
    // In cells. For an infinite map the header's values are replaced by the box around the chunks
    // before any layer is read.
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t tileW_ = 0;
    int32_t tileH_ = 0;
    bool infinite_ = false;
    int32_t originX_ = 0;  // infinite maps: the top-left cell of the chunks
    int32_t originY_ = 0;
    Props mapProps_;
    std::vector<Tileset> tilesets_;
    std::vector<TileLayer> layers_;
    // Layers with the grid property: they hold marks for obstructions or zones and do not count
    // against the engine's layer limit.
    std::vector<TileLayer> gridLayers_;
    std::vector<Entity> entities_;
    Props zoneProps_;
    bool hasEngineTileset_ = false;
    // The position in this list is the engine tile number. buildTileset fills it and engineTile
    // appends the flipped variants.
    std::vector<TilePixels> engineTiles_;
    // The first half of the key is the engine index of the unflipped tile, so all cells with the
    // same tile and flags share one variant.
    std::map<std::pair<uint32_t, uint32_t>, uint16_t> variants_;  // (gid, flags) -> engine tile
};

// Serves both the map and its TSX files, so the document limit holds for each of them alone.
void Importer::parseDocument(pugi::xml_document& doc, const std::string& file, std::vector<uint8_t>& bytes)
{
    std::string why;
    if (!readFileBytes(file, bytes, why))
        refuseFile(file, why);
    // Compression is recognised by gzip's two leading bytes, whatever the file is called.
    if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
        std::vector<uint8_t> plain;
        if (!inflateAll(bytes.data(), bytes.size(), 16 + MAX_WBITS, documentLimit_, plain, true))
            refuseFile(file, "the gzip data is damaged");
        // inflateAll stops only once it is past the limit, so a document of exactly the limit
        // passes and one byte more is refused.
        if (plain.size() > documentLimit_)
            refuseFile(file, "the gzip data expands to more than " + std::to_string(documentLimit_) + " bytes");
        bytes.swap(plain);
    }
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
    if (!parsed)
        refuseFile(file, std::string("not an XML file: ") + parsed.description() + " at byte " +
                             std::to_string(parsed.offset));
}

long long intAttribute(const pugi::xml_node& node, const char* name, long long fallback)
{
    const pugi::xml_attribute a = node.attribute(name);
    return a ? a.as_llong(fallback) : fallback;
}

void Importer::readMapHeader(const pugi::xml_node& m)
{
    // A map that does not state its orientation is taken as orthogonal.
    const std::string orientation = m.attribute("orientation").as_string("orthogonal");
    if (orientation != "orthogonal")
        refuse("the map is " + orientation + "; only orthogonal maps become engine maps");
    // The clamp comes before the narrowing, as a huge number could otherwise wrap into a plausible
    // one: 4294967312 would become 16. Clamped, it is 65536, which the check below still refuses.
    tileW_ = static_cast<int32_t>(std::clamp<long long>(intAttribute(m, "tilewidth", 0), 0, 1 << 16));
    tileH_ = static_cast<int32_t>(std::clamp<long long>(intAttribute(m, "tileheight", 0), 0, 1 << 16));
    if (tileW_ < 1 || tileH_ < 1 || tileW_ > 65535 || tileH_ > 65535)
        refuse("the map's tile size " + std::string(m.attribute("tilewidth").value()) + "x" +
               m.attribute("tileheight").value() + " is not 1 to 65535 pixels a side");
    infinite_ = m.attribute("infinite").as_int(0) != 0;
    const long long w = intAttribute(m, "width", 0);
    const long long h = intAttribute(m, "height", 0);
    // An infinite map's width and height are not judged here, because run works out the real size
    // from the chunks and checks that.
    if (!infinite_ && (w < 1 || h < 1 || w > kMapMaxSide || h > kMapMaxSide))
        refuse("the map is " + std::to_string(w) + "x" + std::to_string(h) + " tiles; an engine map is 1 to " +
               std::to_string(kMapMaxSide) + " tiles a side");
    width_ = static_cast<int32_t>(w);
    height_ = static_cast<int32_t>(h);
    mapProps_ = tmx::readProperties(m);
}

// Cuts the tiles row by row from the top left, so a tile's position in ts.tiles is its local id.
// The image must be read in full and colour-keyed before cutting.
void Importer::cutImage(Tileset& ts, const pugi::xml_node& image, const std::string& folder, int32_t margin,
                        int32_t spacing, const std::string& where)
{
    const std::string source = image.attribute("source").value();
    if (source.empty())
        refuse(where + " has an image without a file");
    const std::string imagePath = joinPath(folder, source);
    RgbaImage picture;
    std::string why;
    if (!readPngFile(imagePath, picture, why))
        refuseFile(imagePath, why);
    const std::string trans = image.attribute("trans").value();
    if (!trans.empty()) {
        const std::string hex = trans[0] == '#' ? trans.substr(1) : trans;
        std::string key;
        // fromHex turns the six digits into three raw bytes in key. The length is tested first, so
        // key[0] to key[2] exist in the loop below.
        if (hex.size() != 6 || !tmx::fromHex(hex, key))
            refuse(where + " has the colour key '" + trans + "', not RRGGBB");
        // Only red, green and blue are compared; a match becomes fully transparent black whatever
        // its alpha was. The casts matter where char is signed, since 0xFF would otherwise compare
        // as -1.
        for (size_t i = 0; i < picture.pixels.size(); i += 4)
            if (picture.pixels[i] == static_cast<uint8_t>(key[0]) &&
                picture.pixels[i + 1] == static_cast<uint8_t>(key[1]) &&
                picture.pixels[i + 2] == static_cast<uint8_t>(key[2]))
                std::memset(&picture.pixels[i], 0, 4);
    }
    const int64_t iw = picture.width;
    const int64_t ih = picture.height;
    // The last tile has no spacing after it, so one spacing is added before dividing. Four
    // 16-pixel tiles with margin 1 and spacing 2 take 72 pixels: (72 - 2 + 2) / 18 = 4. An image
    // smaller than its margins gives no tiles rather than a negative count.
    const int64_t columns = std::max<int64_t>(0, (iw - 2 * margin + spacing) / (tileW_ + spacing));
    const int64_t rows = std::max<int64_t>(0, (ih - 2 * margin + spacing) / (tileH_ + spacing));
    // Checked before any tile is allocated.
    if (columns * rows > kMaxTiles)
        refuse(where + " holds " + std::to_string(columns * rows) + " tiles; a tileset holds at most " +
               std::to_string(kMaxTiles));
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < columns; ++c) {
            TilePixels tile(static_cast<size_t>(tileW_) * tileH_ * 4);
            // With margin 1, spacing 2 and 16-pixel tiles, column 1 starts at pixel 1 + 18 = 19.
            const int64_t left = margin + c * (tileW_ + spacing);
            const int64_t top = margin + r * (tileH_ + spacing);
            for (int32_t y = 0; y < tileH_; ++y)
                std::memcpy(tile.data() + static_cast<size_t>(y) * tileW_ * 4,
                            picture.pixels.data() + ((top + y) * iw + left) * 4, static_cast<size_t>(tileW_) * 4);
            ts.tiles.push_back(std::move(tile));
            // present grows in step with tiles; engineTile indexes both with the same local id.
            ts.present.push_back(1);
        }
}

// The element in the map gives the first gid and perhaps the name of a TSX file; all else is read
// from node, which is either that same element or the root of the TSX file.
void Importer::readTileset(const pugi::xml_node& ref, const std::string& folder)
{
    Tileset ts;
    const long long firstGid = intAttribute(ref, "firstgid", 0);
    // Gid 0 means an empty cell and the bits above kGidMask are flags, so neither can start a
    // tileset.
    if (firstGid < 1 || firstGid > kGidMask)
        refuse("a tileset has the first gid '" + std::string(ref.attribute("firstgid").value()) + "'");
    ts.firstGid = static_cast<uint32_t>(firstGid);
    // node may point into this document, so it must live as long as the function and not just the
    // block that loads it.
    pugi::xml_document tsx;
    std::vector<uint8_t> bytes;
    pugi::xml_node node = ref;
    std::string tsFolder = folder;
    const std::string source = ref.attribute("source").value();
    if (!source.empty()) {
        const std::string tsxPath = joinPath(folder, source);
        parseDocument(tsx, tsxPath, bytes);
        node = tsx.child("tileset");
        if (!node)
            refuseFile(tsxPath, "not a TSX file (no tileset element)");
        // Images named in a TSX file are relative to that file, not to the map: "maps/" with
        // "../sets/a.tsx" gives the folder "maps/../sets/".
        tsFolder = folderOf(tsxPath);
    }
    ts.name = node.attribute("name").value();
    const std::string where = "tileset " + quoted(ts.name);
    const long long tw = intAttribute(node, "tilewidth", 0);
    const long long th = intAttribute(node, "tileheight", 0);
    // Every engine tile has the map's tile size, and the later copies rely on it. A tileset
    // without these attributes counts as 0x0 and is refused too.
    if (tw != tileW_ || th != tileH_)
        refuse(where + " has " + std::to_string(tw) + "x" + std::to_string(th) + " tiles, the map " +
               std::to_string(tileW_) + "x" + std::to_string(tileH_) + "; an engine tileset has one tile size");
    // A missing property yields an empty string, which marks the tileset as foreign, one whose
    // tiles get new engine numbers.
    ts.kind = tmx::readProperties(node)[tmx::kTilesProperty];
    ts.declaredCount = static_cast<int32_t>(std::clamp<long long>(intAttribute(node, "tilecount", -1), -1, kMaxTiles));
    // The upper bounds keep the 32-bit sums in cutImage, such as twice the margin, far from
    // overflow.
    const int32_t margin = static_cast<int32_t>(std::clamp<long long>(intAttribute(node, "margin", 0), 0, 1 << 20));
    const int32_t spacing = static_cast<int32_t>(std::clamp<long long>(intAttribute(node, "spacing", 0), 0, 1 << 20));
    // The tileset is kept even without its tiles: tilesetOf must find it, and buildMap needs its
    // first gid to turn a mark into a value.
    if (ts.kind == tmx::kTilesMarks) {
        // The marks are ours: their images are not needed to read the grids.
        tilesets_.push_back(std::move(ts));
        return;
    }
    const pugi::xml_node image = node.child("image");
    if (image) {
        cutImage(ts, image, tsFolder, margin, spacing, where);
    } else {
        // A collection of single images, each one tile.
        for (const pugi::xml_node tile : node.children("tile")) {
            const pugi::xml_node tileImage = tile.child("image");
            // A tile element without an image only carries other data and adds nothing to a
            // collection.
            if (!tileImage)
                continue;
            const long long id = intAttribute(tile, "id", -1);
            if (id < 0 || id >= kMaxTiles)
                refuse(where + " has a tile with the id '" + std::string(tile.attribute("id").value()) + "'");
            const std::string imagePath = joinPath(tsFolder, tileImage.attribute("source").value());
            RgbaImage picture;
            std::string why;
            if (!readPngFile(imagePath, picture, why))
                refuseFile(imagePath, why);
            // transformTile and the final copy into the engine tileset take the pixel count from
            // the tile size, so no other size may get in.
            if (picture.width != static_cast<uint32_t>(tileW_) || picture.height != static_cast<uint32_t>(tileH_))
                refuse(where + ": the image of tile " + std::to_string(id) + " is " + std::to_string(picture.width) +
                       "x" + std::to_string(picture.height) + ", not the map's " + std::to_string(tileW_) + "x" +
                       std::to_string(tileH_) + " tile size");
            // Ids may come in any order and with gaps. With only ids 0 and 3 the list has four
            // entries; 1 and 2 are blank and not present. They still take up engine numbers, but a
            // cell that uses one is refused.
            if (ts.tiles.size() <= static_cast<size_t>(id)) {
                ts.tiles.resize(id + 1, TilePixels(static_cast<size_t>(tileW_) * tileH_ * 4, 0));
                ts.present.resize(id + 1, 0);
            }
            ts.tiles[id] = std::move(picture.pixels);
            ts.present[id] = 1;
        }
    }
    tilesets_.push_back(std::move(ts));
}

// Fills out with exactly width x height gids, row by row, from any of the three encodings. Too few
// or too many cells are refused, never padded or cut, since a wrong count would shift all rows
// after it.
void Importer::decodeData(const pugi::xml_node& data, const std::string& where, int32_t width, int32_t height,
                          std::vector<uint32_t>& out)
{
    const size_t cells = static_cast<size_t>(width) * height;
    out.assign(cells, 0);
    const std::string encoding = data.attribute("encoding").value();
    const std::string compression = data.attribute("compression").value();
    if (encoding.empty()) {
        if (!compression.empty())
            refuse(where + ": compression without an encoding");
        size_t i = 0;
        for (const pugi::xml_node tile : data.children("tile")) {
            if (i >= cells)
                refuse(where + " has more than its " + std::to_string(cells) + " cells");
            // Read as unsigned because a flipped gid uses the top bit. A tile element without a
            // gid is an empty cell.
            out[i++] = static_cast<uint32_t>(tile.attribute("gid").as_ullong(0));
        }
        if (i != cells)
            refuse(where + " has " + std::to_string(i) + " of its " + std::to_string(cells) + " cells");
        return;
    }
    if (encoding == "csv") {
        if (!compression.empty())
            refuse(where + ": compression '" + compression + "' with CSV data");
        const char* p = data.text().get();
        size_t i = 0;
        while (*p) {
            // Commas and white space are all treated as separators, so line breaks and a trailing
            // comma do no harm.
            while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t' || *p == ',')
                ++p;
            if (!*p)
                break;
            char* end = nullptr;
            const unsigned long long v = std::strtoull(p, &end, 10);
            // No digits leave end at p. A number too large for strtoull comes back as its maximum,
            // and "-1" wraps to the same value, so the upper bound catches both. 2147483653 is
            // valid: it is gid 5 with the horizontal flip.
            if (end == p || v > 0xFFFFFFFFull)
                refuse(where + ": the CSV data holds '" + std::string(p, std::min<size_t>(std::strlen(p), 12)) + "'");
            if (i >= cells)
                refuse(where + " has more than its " + std::to_string(cells) + " cells");
            out[i++] = static_cast<uint32_t>(v);
            p = end;
        }
        if (i != cells)
            refuse(where + " has " + std::to_string(i) + " of its " + std::to_string(cells) + " cells");
        return;
    }
    if (encoding != "base64")
        refuse(where + ": the encoding '" + encoding + "' is not supported (XML, CSV or base64)");
    std::vector<uint8_t> packed;
    if (!decodeBase64(data.text().get(), packed))
        refuse(where + ": the base64 data is damaged");
    std::vector<uint8_t> raw;
    const size_t bytes = cells * 4;
    if (compression.empty()) {
        raw.swap(packed);
    } else if (compression == "zlib" || compression == "gzip") {
        if (!inflateAll(packed.data(), packed.size(), compression == "zlib" ? MAX_WBITS : 16 + MAX_WBITS, bytes, raw,
                        true))
            refuse(where + ": the " + compression + " data is damaged");
    } else if (compression == "zstd") {
        // One spare byte exposes data that is too long. A 10x10 layer needs 400 bytes and gets
        // 401: a frame of 401 decodes and then fails the size check, and a longer one makes zstd
        // itself report an error.
        raw.resize(bytes + 1);
        const size_t n = ZSTD_decompress(raw.data(), raw.size(), packed.data(), packed.size());
        if (ZSTD_isError(n))
            refuse(where + ": the zstd data is damaged (" + ZSTD_getErrorName(n) + ")");
        raw.resize(n);
    } else {
        refuse(where + ": the compression '" + compression + "' is not supported (zlib, gzip or zstd)");
    }
    // The one size check for all compressions, and for none. The loop below relies on it when it
    // reads four bytes per cell.
    if (raw.size() != bytes)
        refuse(where + " holds " + std::to_string(raw.size() / 4) + " cells, not " + std::to_string(cells));
    // Gids are stored low byte first and are put together by shifts, so the machine's own byte
    // order does not matter: 05 00 00 80 is 0x80000005. Widening each byte before its shift keeps
    // the top one out of the sign bit of an int.
    for (size_t i = 0; i < cells; ++i)
        out[i] = uint32_t{raw[i * 4]} | uint32_t{raw[i * 4 + 1]} << 8 | uint32_t{raw[i * 4 + 2]} << 16 |
                 uint32_t{raw[i * 4 + 3]} << 24;
}

// Reads one layer to a full grid of the map's size, whether the file has it whole or in chunks, so
// that buildMap need not know the difference.
void Importer::readTileLayer(const pugi::xml_node& node, bool visible)
{
    TileLayer layer;
    layer.name = node.attribute("name").value();
    layer.visible = visible && node.attribute("visible").as_int(1) != 0;
    layer.parallaxX = node.attribute("parallaxx").as_double(1.0);
    layer.parallaxY = node.attribute("parallaxy").as_double(1.0);
    layer.props = tmx::readProperties(node);
    const std::string where = "layer " + quoted(layer.name);
    const pugi::xml_node data = node.child("data");
    if (!data)
        refuse(where + " has no data");
    if (!infinite_) {
        const long long w = intAttribute(node, "width", width_);
        const long long h = intAttribute(node, "height", height_);
        // A finite layer must cover the map exactly, as cells are addressed by the map's width
        // from here on.
        if (w != width_ || h != height_)
            refuse(where + " is " + std::to_string(w) + "x" + std::to_string(h) + ", not the map's " +
                   std::to_string(width_) + "x" + std::to_string(height_));
        decodeData(data, where, width_, height_, layer.gids);
    } else {
        // Cells that no chunk covers stay empty.
        layer.gids.assign(static_cast<size_t>(width_) * height_, 0);
        for (const pugi::xml_node chunk : data.children("chunk")) {
            const long long cx = intAttribute(chunk, "x", 0);
            const long long cy = intAttribute(chunk, "y", 0);
            const long long cw = intAttribute(chunk, "width", 0);
            const long long ch = intAttribute(chunk, "height", 0);
            const std::string chunkWhere = where + " chunk " + std::to_string(cx) + "," + std::to_string(cy);
            // Bounds the memory for a chunk before decodeData allocates it.
            if (cw < 1 || ch < 1 || cw > kMapMaxSide || ch > kMapMaxSide)
                refuse(chunkWhere + " is " + std::to_string(cw) + "x" + std::to_string(ch));
            std::vector<uint32_t> cells;
            pugi::xml_node copy = chunk;
            // A chunk's data has the layer's encoding and compression.
            pugi::xml_document holder;
            // decodeData looks for the encoding on the node it is given, so a stand-alone data
            // element is made from the layer's attributes and the chunk's content. It belongs to
            // holder, which has to outlive the call.
            pugi::xml_node dataCopy = holder.append_child("data");
            for (const pugi::xml_attribute a : data.attributes())
                dataCopy.append_attribute(a.name()) = a.value();
            for (const pugi::xml_node child : copy.children())
                dataCopy.append_copy(child);
            decodeData(dataCopy, chunkWhere, static_cast<int32_t>(cw), static_cast<int32_t>(ch), cells);
            for (long long y = 0; y < ch; ++y)
                for (long long x = 0; x < cw; ++x) {
                    // Moves the cell from the file's coordinates, which may be negative, to the
                    // map's. With an origin of -16, a chunk at -16 starts in column 0 and one at 0
                    // starts in column 16. Where chunks overlap, the later one wins, its empty
                    // cells included.
                    const long long mx = cx + x - originX_;
                    const long long my = cy + y - originY_;
                    if (mx >= 0 && my >= 0 && mx < width_ && my < height_)
                        layer.gids[static_cast<size_t>(my) * width_ + mx] = cells[y * cw + x];
                }
        }
    }
    // A grid layer goes into gridLayers_ only with a value for this property, which is why
    // buildMap can read it with at() and not fail.
    if (!layer.props[tmx::kGridProperty].empty())
        gridLayers_.push_back(std::move(layer));
    else
        layers_.push_back(std::move(layer));
}

void Importer::readObjects(const pugi::xml_node& node)
{
    const bool ours = !tmx::readProperties(node)[tmx::kEntitiesProperty].empty();
    for (const pugi::xml_node object : node.children("object")) {
        // Counts the objects of all object layers together and refuses before the one too many is
        // added.
        if (entities_.size() >= static_cast<size_t>(kMapMaxEntities))
            refuse("object layer " + quoted(node.attribute("name").value()) +
                   " brings the objects past " + std::to_string(kMapMaxEntities) +
                   ", the most entities an engine map holds");
        Entity e;
        e.full = ours;
        const double x = object.attribute("x").as_double(0);
        double y = object.attribute("y").as_double(0);
        // Tile objects stand on their bottom edge.
        if (object.attribute("gid"))
            y -= object.attribute("height").as_double(tileH_);
        // The small addition makes up for rounding in the file or the division: 47.9999999999 / 16
        // is just under 3 and would otherwise fall into column 2.
        long long col = static_cast<long long>(std::floor(x / tileW_ + 1e-9));
        long long row = static_cast<long long>(std::floor(y / tileH_ + 1e-9));
        // Our own entities may stand outside the map and keep their position within 16 bits, while
        // foreign objects are moved to the nearest cell inside. On a map 20 wide, column 25 stays
        // 25 for ours and becomes 19 for others.
        if (ours) {
            col = std::clamp<long long>(col, 0, 0xFFFF);
            row = std::clamp<long long>(row, 0, 0xFFFF);
        } else {
            col = std::clamp<long long>(col, 0, width_ - 1);
            row = std::clamp<long long>(row, 0, height_ - 1);
        }
        e.info.tileX = static_cast<uint16_t>(col);
        e.info.tileY = static_cast<uint16_t>(row);
        // The speed of an object without a speed property. It must be set before readEntityFields,
        // which overwrites it only when the property is there.
        e.info.speed = 4;
        readEntityFields(tmx::readProperties(object), object, e.info);
        entities_.push_back(e);
    }
}

// Fills e from the object's properties. What a property does not give stays as the caller set it;
// numbers that cannot be used are refused, while a plain name is made to fit.
void Importer::readEntityFields(const Props& props, const pugi::xml_node& object, EntityInfo& e)
{
    const std::string where = "object " + std::string(object.attribute("id").value());
    // An absent property leaves the field alone. The parameter is generic because the fields
    // differ in width, so high must be a value that the field can hold.
    auto number = [&](const char* name, long long high, auto& field) {
        const auto it = props.find(name);
        if (it == props.end())
            return;
        long long v = 0;
        if (!tmx::parseInteger(it->second, 0, high, v))
            refuse(where + ": property " + quoted(name) + " is '" + it->second + "', not 0 to " +
                   std::to_string(high));
        field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    };
    number("chrIndex", 255, e.chrIndex);
    number("isObstructed", 255, e.isObstructedFlag);
    number("obstructs", 255, e.obstructs);
    number("speed", 255, e.speed);
    number("movePattern", 255, e.movePattern);
    number("movementScript", 255, e.movementScript);
    number("steps", 0xFFFF, e.steps);
    number("delay", 0xFFFF, e.delay);
    number("wanderX1", 0xFFFF, e.wanderX1);
    number("wanderY1", 0xFFFF, e.wanderY1);
    number("wanderX2", 0xFFFF, e.wanderX2);
    number("wanderY2", 0xFFFF, e.wanderY2);
    number("activationScript", 0xFFFFFFFFll, e.activationScript);
    // A copy, because the object's visible name may have to be put in where the property is
    // missing.
    Props named = props;
    if (!named.count("tarnix.name") && !named.count("tarnix.name.hex"))
        named["tarnix.name"] = object.attribute("name").value();
    std::string name = named["tarnix.name"];
    bool found = false;
    std::string why;
    // The hex or padding property calls for the exact bytes of the name, so this path is strict
    // and refuses what it cannot restore.
    if (named.count("tarnix.name.hex") || named.count("tarnix.name.padding")) {
        if (!tmx::readTextProperty(named, "tarnix.name", e.name, sizeof e.name, found, why))
            refuse(where + ": " + why);
    } else {
        // A name from another editor may be longer or beyond Latin-1: cut
        // and replaced, rather than refused.
        std::string latin;
        // When the conversion fails, all bytes from 0x80 up are dropped, even for letters that
        // Latin-1 does have: "Łódź" leaves just "d".
        if (!tmx::utf8ToLatin1(name, latin)) {
            latin.clear();
            for (unsigned char c : name)
                if (c < 0x80)
                    latin.push_back(static_cast<char>(c));
        }
        // Clearing the field first and copying at most its size less one keeps the name
        // zero-terminated, with no stray bytes behind it.
        std::memset(e.name, 0, sizeof e.name);
        std::memcpy(e.name, latin.data(), std::min(latin.size(), sizeof e.name - 1));
    }
    const auto reserved = props.find("tarnix.reserved");
    if (reserved != props.end()) {
        std::string bytes;
        // The property holds eight areas back to back as one hexadecimal string. fields and sizes
        // run in parallel, and their order is the order of the bytes, so changing it would misread
        // maps already written.
        uint8_t* fields[] = {e.reserved12, &e.reserved18, e.reserved22, e.reserved36,
                             e.reserved42, e.reserved52, e.reserved58, e.reserved64};
        const size_t sizes[] = {sizeof e.reserved12, 1, sizeof e.reserved22, sizeof e.reserved36,
                                sizeof e.reserved42, sizeof e.reserved52, sizeof e.reserved58, sizeof e.reserved64};
        size_t total = 0;
        for (size_t s : sizes)
            total += s;
        // The total must match exactly, so the copies below can neither run past the string nor
        // leave an area half filled.
        if (!tmx::fromHex(reserved->second, bytes) || bytes.size() != total)
            refuse(where + ": property 'tarnix.reserved' is not " + std::to_string(total) + " hexadecimal bytes");
        size_t at = 0;
        for (size_t i = 0; i < 8; ++i) {
            std::memcpy(fields[i], bytes.data() + at, sizes[i]);
            at += sizes[i];
        }
    }
}

// Walks the elements in document order and goes down into groups, so nested layers come out as one
// flat list. That order gives the layer numbers when the file states none. Elements of other
// kinds, such as tilesets and properties, are passed over.
void Importer::readLayers(const pugi::xml_node& parent, bool parentVisible)
{
    for (const pugi::xml_node node : parent.children()) {
        const std::string kind = node.name();
        // A hidden group hides all layers within it, however deep.
        const bool visible = parentVisible && node.attribute("visible").as_int(1) != 0;
        if (kind == "layer")
            readTileLayer(node, visible);
        else if (kind == "objectgroup")
            readObjects(node);
        else if (kind == "group")
            readLayers(node, visible);
        else if (kind == "imagelayer")
            refuse("image layer " + quoted(node.attribute("name").value()) +
                   ": an engine map has tile layers only");
    }
}

// Takes the tileset with the highest first gid not above the given one, so the list need not be
// sorted: with first gids 1 and 101, gid 150 is local tile 49 of the second. Flags must be masked
// off beforehand. There is no check against the tileset's end, so callers check the local id; null
// means the gid lies below every tileset.
const Tileset* Importer::tilesetOf(uint32_t gid) const
{
    const Tileset* found = nullptr;
    for (const Tileset& ts : tilesets_)
        if (ts.firstGid <= gid && (!found || ts.firstGid > found->firstGid))
            found = &ts;
    return found;
}

// Tile pixels with TMX's flips: the diagonal first, then across, then down.
TilePixels transformTile(const TilePixels& src, int32_t w, int32_t h, uint32_t flags)
{
    TilePixels out(src.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Works backwards, finding for each target pixel the one it comes from, so the steps
            // are undone in reverse order. With the horizontal and diagonal flags on a 2x2 tile,
            // target (0,0) becomes (1,0) and then, swapped, (0,1): the lower left pixel moves to
            // the upper left, a quarter turn clockwise.
            int32_t sx = x;
            int32_t sy = y;
            if (flags & kFlipH)
                sx = w - 1 - sx;
            if (flags & kFlipV)
                sy = h - 1 - sy;
            // The swap stays inside the tile only when it is square, which engineTile makes sure
            // of before calling.
            if (flags & kFlipD)
                std::swap(sx, sy);
            std::memcpy(&out[(static_cast<size_t>(y) * w + x) * 4], &src[(static_cast<size_t>(sy) * w + sx) * 4], 4);
        }
    return out;
}

void Importer::buildTileset()
{
    // The engine tileset of a map we wrote keeps its numbers; every other
    // tileset follows, after an empty tile 0 when there is no such tileset.
    int32_t next = 1;
    for (Tileset& ts : tilesets_)
        if (ts.kind == tmx::kTilesEngine) {
            // Both would claim the numbers from 0 up.
            if (hasEngineTileset_)
                refuse("tileset " + quoted(ts.name) + " is a second engine tileset");
            hasEngineTileset_ = true;
            ts.engineBase = 0;
            // An image can have unused places after its last tile. Cut as 10 columns by 3 rows
            // with a tilecount of 25, the last 5 are dropped so the tileset keeps its size.
            int32_t count = static_cast<int32_t>(ts.tiles.size());
            if (ts.declaredCount >= 0)
                count = std::min(count, ts.declaredCount);
            ts.tiles.resize(count);
            engineTiles_ = ts.tiles;
            next = count;
        }
    // Empty cells become tile 0, so without an engine tileset that number is reserved for a blank
    // tile and foreign tiles start at 1.
    if (!hasEngineTileset_)
        engineTiles_.push_back(TilePixels(static_cast<size_t>(tileW_) * tileH_ * 4, 0));
    // Cells of the engine tileset may name tiles beyond its count (they
    // draw nothing); the others start after the highest.
    if (hasEngineTileset_)
        for (const TileLayer& layer : layers_)
            for (uint32_t gid : layer.gids) {
                const Tileset* ts = tilesetOf(gid & kGidMask);
                if (ts && ts->kind == tmx::kTilesEngine)
                    next = std::max<int32_t>(next, static_cast<int32_t>((gid & kGidMask) - ts->firstGid) + 1);
            }
    bool foreign = false;
    // The marks tileset adds no tiles, so it does not count as foreign.
    for (const Tileset& ts : tilesets_)
        foreign = foreign || ts.kind.empty();
    // With 100 engine tiles and a cell that names tile 120, the list is filled with blanks up to
    // 121 entries. Otherwise the first foreign tile would get a number that this cell already
    // uses. Without foreign tilesets there is no padding, and the tileset keeps its count.
    if (foreign)
        engineTiles_.resize(std::max<size_t>(engineTiles_.size(), next),
                            TilePixels(static_cast<size_t>(tileW_) * tileH_ * 4, 0));
    for (Tileset& ts : tilesets_) {
        if (!ts.kind.empty())
            continue;
        // Without an engine tileset, two foreign ones of 8 and 4 tiles get the bases 1 and 9.
        ts.engineBase = static_cast<int32_t>(engineTiles_.size());
        if (engineTiles_.size() + ts.tiles.size() > static_cast<size_t>(kMaxTiles))
            refuse("the tilesets hold more than " + std::to_string(kMaxTiles) + " tiles together");
        for (TilePixels& t : ts.tiles)
            engineTiles_.push_back(t);
    }
}

// Turns one layer cell into an engine tile number. The first use of a flipped tile appends its
// variant to engineTiles_, so the tile count is final only after the last cell.
uint16_t Importer::engineTile(uint32_t gid, const std::string& where, size_t cell)
{
    const uint32_t id = gid & kGidMask;
    // Decided on the number alone, so stray flags on an empty cell have no effect.
    if (id == 0)
        return 0;
    // The position is put into words only when a refusal needs it, as this function runs for every
    // cell of every layer.
    auto at = [&] {
        return where + " cell " + std::to_string(cell % width_) + "," + std::to_string(cell / width_);
    };
    const Tileset* ts = tilesetOf(id);
    if (!ts)
        refuse(at() + " holds gid " + std::to_string(id) + ", which no tileset covers");
    if (ts->kind == tmx::kTilesMarks)
        refuse(at() + " holds a mark of obstructions or zones");
    const uint32_t local = id - ts->firstGid;
    // A foreign tile must really exist: an id past the end or in a gap of an image collection is
    // refused.
    if (ts->kind.empty() && (local >= ts->tiles.size() || !ts->present[local]))
        refuse(at() + " holds tile " + std::to_string(local) + " of tileset " + quoted(ts->name) + ", which has " +
               std::to_string(ts->tiles.size()) + " tiles");
    // An engine cell may name a tile past the tileset's count, but the number still has to fit
    // into the map's 16 bits.
    if (ts->kind == tmx::kTilesEngine && local >= static_cast<uint32_t>(kMaxTiles))
        refuse(at() + " holds tile " + std::to_string(local) + ", beyond the 65536 an engine tileset holds");
    const uint32_t base = static_cast<uint32_t>(ts->engineBase) + local;
    const uint32_t flags = gid & (kFlipH | kFlipV | kFlipD);
    if (gid & kRotateHex)
        refuse(at() + " is rotated by 120 degrees, which only hexagonal maps know");
    if (flags == 0)
        return static_cast<uint16_t>(base);
    // The variants share one store across layers, so a tile used with the same flags a thousand
    // times is transformed once.
    const auto key = std::make_pair(base, flags);
    const auto found = variants_.find(key);
    if (found != variants_.end())
        return found->second;
    if ((flags & kFlipD) && tileW_ != tileH_)
        refuse(at() + " is rotated, which tiles of " + std::to_string(tileW_) + "x" + std::to_string(tileH_) +
               " cannot be");
    // Only a new variant needs room; one made earlier has already been returned, even when the
    // tileset is full.
    if (engineTiles_.size() >= static_cast<size_t>(kMaxTiles))
        refuse(at() + ": the flipped and rotated tiles bring the tileset past 65536 tiles");
    const TilePixels blank(static_cast<size_t>(tileW_) * tileH_ * 4, 0);
    // An engine tile past the end of the list has no pixels, so its variant is made from a blank.
    // source may point into engineTiles_, but the transformed copy is complete before push_back
    // can move the list.
    const TilePixels& source = base < engineTiles_.size() ? engineTiles_[base] : blank;
    engineTiles_.push_back(transformTile(source, tileW_, tileH_, flags));
    const auto index = static_cast<uint16_t>(engineTiles_.size() - 1);
    variants_[key] = index;
    return index;
}

// A parallax factor as the engine's signed 8-bit multiplier over divisor:
// the nearest fraction, the smallest divisor among equals.
void toFraction(double factor, int8_t& mult, int8_t& div)
{
    double best = 1e300;
    // For 0.75 the divisors 1 to 3 leave an error and 4 gives 3/4 exactly; 6/8 is no better, so
    // 3/4 stays. The small margin in the comparison keeps rounding noise from preferring a larger
    // divisor.
    for (int d = 1; d <= 127; ++d) {
        const double m = std::round(factor * d);
        // A factor out of reach for every divisor, such as 200, never gets past this line, and
        // mult and div keep what the caller had in them.
        if (m < -128 || m > 127)
            continue;
        const double err = std::fabs(m / d - factor);
        if (err < best - 1e-12) {
            best = err;
            mult = static_cast<int8_t>(m);
            div = static_cast<int8_t>(d);
        }
    }
}

// Builds a map of its own and swaps it into out at the very end, so a refusal halfway leaves out
// alone. buildTileset must have run, since engineTile relies on the bases it sets.
void Importer::buildMap(CMap& out)
{
    if (layers_.size() > static_cast<size_t>(MaxLayers)) {
        std::string names;
        for (const TileLayer& l : layers_)
            names += (names.empty() ? "" : ", ") + quoted(l.name);
        refuse("the map has " + std::to_string(layers_.size()) + " tile layers (" + names +
               "); an engine map holds at most " + std::to_string(MaxLayers));
    }
    auto map = std::make_unique<CMap>();
    if (!map->resize(width_, height_))
        refuse("a map of " + std::to_string(width_) + "x" + std::to_string(height_) + " tiles does not fit in memory");
    // A map without tile layers still gets one, left empty.
    const int32_t count = std::max<int32_t>(1, static_cast<int32_t>(layers_.size()));
    if (!map->setLayerCount(count))
        refuse("the layers of " + std::to_string(width_) + "x" + std::to_string(height_) +
               " tiles do not fit in memory");

    // Layer numbers of a map we wrote, when every tile layer has a distinct one.
    std::vector<int32_t> index(layers_.size());
    // Numbers from 0 to n-1 with none repeated must be a complete order. Three layers numbered 2,
    // 0, 1 are placed so; 0, 0, 1 is rejected as a whole.
    bool numbered = !layers_.empty();
    std::vector<bool> taken(layers_.size(), false);
    for (size_t i = 0; i < layers_.size() && numbered; ++i) {
        long long v = -1;
        // taken is looked at only once the number has parsed, so v is within its range by then.
        if (!tmx::parseInteger(layers_[i].props["tarnix.layer"], 0, static_cast<long long>(layers_.size()) - 1, v) ||
            taken[v])
            numbered = false;
        else {
            taken[v] = true;
            index[i] = static_cast<int32_t>(v);
        }
    }
    // Falls back to document order and overwrites all entries, including those the failed attempt
    // had set.
    for (size_t i = 0; i < layers_.size() && !numbered; ++i)
        index[i] = static_cast<int32_t>(i);

    const size_t cells = static_cast<size_t>(width_) * height_;
    for (size_t i = 0; i < layers_.size(); ++i) {
        TileLayer& layer = layers_[i];
        const std::string where = "layer " + quoted(layer.name);
        LayerInfo info{};
        // Starts from the layer's present values, so whatever the file does not give keeps them.
        map->getLayerInfo(info, index[i]);
        toFraction(layer.parallaxX, info.parallaxMultX, info.parallaxDivX);
        toFraction(layer.parallaxY, info.parallaxMultY, info.parallaxDivY);
        int mx = 0, dx = 0, my = 0, dy = 0;
        const std::string raw = layer.props["tarnix.parallax"];
        // The factor alone cannot tell 2/4 from 1/2, and toFraction gives 1/2 for both, so the
        // original pair is taken from this property. All four numbers must parse and fit into a
        // signed byte.
        if (!raw.empty() && std::sscanf(raw.c_str(), "%d/%d,%d/%d", &mx, &dx, &my, &dy) == 4 && mx >= -128 &&
            mx <= 127 && dx >= -128 && dx <= 127 && my >= -128 && my <= 127 && dy >= -128 && dy <= 127) {
            // The stored pair wins while the factor still says the same.
            auto same = [](int m, int d, double f) { return std::fabs((d == 0 ? 0.0 : double(m) / d) - f) < 1e-6; };
            // Each axis is judged by itself: if the factor was changed across but not down, only
            // the pair for down is restored. A divisor of 0 counts as the factor 0.
            if (same(mx, dx, layer.parallaxX)) {
                info.parallaxMultX = static_cast<int8_t>(mx);
                info.parallaxDivX = static_cast<int8_t>(dx);
            }
            if (same(my, dy, layer.parallaxY)) {
                info.parallaxMultY = static_cast<int8_t>(my);
                info.parallaxDivY = static_cast<int8_t>(dy);
            }
        }
        long long v = 0;
        if (tmx::parseInteger(layer.props["tarnix.transMode"], 0, 255, v))
            info.transMode = static_cast<uint8_t>(v);
        if (tmx::parseInteger(layer.props["tarnix.hline"], 0, 255, v))
            info.hline = static_cast<uint8_t>(v);
        map->setLayerInfo(info, index[i]);
        uint16_t* tiles = map->layerTiles(index[i]);
        for (size_t c = 0; c < cells; ++c)
            tiles[c] = engineTile(layer.gids[c], where, c);
    }

    for (const TileLayer& grid : gridLayers_) {
        const bool zones = grid.props.at(tmx::kGridProperty) == tmx::kGridZones;
        if (!zones && grid.props.at(tmx::kGridProperty) != tmx::kGridObstructions)
            refuse("layer " + quoted(grid.name) + " holds the unknown grid '" + grid.props.at(tmx::kGridProperty) +
                   "'");
        for (size_t c = 0; c < cells; ++c) {
            // Flips on a mark have no meaning and are masked away.
            const uint32_t gid = grid.gids[c] & kGidMask;
            if (gid == 0)
                continue;
            const Tileset* ts = tilesetOf(gid);
            const int64_t id = ts && ts->kind == tmx::kTilesMarks ? int64_t{gid} - ts->firstGid : -1;
            // The marks sheet holds 255 obstruction marks and then the zone marks: ids 0 to 254
            // are the obstruction values 1 to 255, and ids 255 to 509 are zones 1 to 255. A mark
            // of the wrong sort falls outside 1 to 255, so id 254 in a zone layer gives 0 and is
            // refused.
            const int64_t value = zones ? id - 254 : id + 1;
            if (id < 0 || value < 1 || value > 255)
                refuse("layer " + quoted(grid.name) + " cell " + std::to_string(c % width_) + "," +
                       std::to_string(c / width_) + " holds gid " + std::to_string(gid) + ", not a mark of " +
                       (zones ? "zones" : "obstructions"));
            const auto x = static_cast<int32_t>(c % width_);
            const auto y = static_cast<int32_t>(c / width_);
            // The map keeps obstructions as 0 and 1: any mark obstructs.
            if (zones)
                map->setZone(x, y, static_cast<uint8_t>(value));
            else
                map->setObstructed(x, y, 1);
        }
        // The zones' settings travel as properties of the zone layer itself.
        if (zones) {
            std::string why;
            bool found = false;
            for (int32_t z = 0; z < kMapZoneCount; ++z) {
                const std::string prefix = "tarnix.zone." + std::to_string(z) + ".";
                ZoneInfo info{};
                // Only a zone with at least one property is written; the others keep what the new
                // map has for them.
                bool any = false;
                if (!tmx::readTextProperty(grid.props, prefix + "description", info.description,
                                           sizeof info.description, found, why))
                    refuse("layer " + quoted(grid.name) + ": " + why);
                any = found;
                auto number = [&](const char* name, uint16_t& field) {
                    const auto it = grid.props.find(prefix + name);
                    if (it == grid.props.end())
                        return;
                    long long v = 0;
                    if (!tmx::parseInteger(it->second, 0, 0xFFFF, v))
                        refuse("layer " + quoted(grid.name) + ": property " + quoted(prefix + name) + " is '" +
                               it->second + "', not 0 to 65535");
                    field = static_cast<uint16_t>(v);
                    any = true;
                };
                number("script", info.script);
                number("chance", info.chance);
                number("delay", info.delay);
                number("adjacentActivation", info.adjacentActivation);
                number("entityScript", info.entityScript);
                if (any)
                    map->setZoneInfo(info, z);
            }
        }
    }

    for (const Entity& e : entities_) {
        // addEntity supplies the slot, and setEntity then fills in the whole record there.
        const int32_t i = map->addEntity(e.info.tileX, e.info.tileY);
        EntityInfo info = e.info;
        map->setEntity(info, i);
    }

    std::string why;
    bool found = false;
    // One buffer serves all the texts below, so no size passed to textProperty may exceed
    // kMapMoveScriptSize.
    char text[kMapMoveScriptSize];
    // An absent property leaves the map's value as it is; one that is present but malformed
    // refuses the map.
    auto textProperty = [&](const std::string& name, size_t size, auto apply) {
        if (!tmx::readTextProperty(mapProps_, name, text, size, found, why))
            refuse("map: " + why);
        if (found)
            apply();
    };
    textProperty("tarnix.musicName", kMapNameSize, [&] { map->setMusicName(text); });
    // The caller's name goes in first so that a name stored in the file can replace it.
    map->setTilesetName(tilesetName_.c_str());
    textProperty("tarnix.tilesetName", kMapNameSize, [&] { map->setTilesetName(text); });
    // Layers another editor hides are left out of the render string.
    std::string render;
    // Each visible layer adds its number, counted from 1, and an E closes the string: three layers
    // in order with the second hidden give "13E". A render string stored in the file replaces it
    // below.
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].visible)
            render.push_back(static_cast<char>('1' + index[i]));
    render += "E";
    map->setRenderString(render.c_str());
    textProperty("tarnix.renderString", kMapRenderStringSize, [&] { map->setRenderString(text); });
    long long a = 0;
    long long b = 0;
    // The single | is deliberate: || would skip the second word once the first had parsed. If only
    // one is there, the other is set to 0.
    if (tmx::parseInteger(mapProps_["tarnix.headerWordA"], 0, 0xFFFF, a) |
        tmx::parseInteger(mapProps_["tarnix.headerWordB"], 0, 0xFFFF, b))
        map->setHeaderWords(static_cast<uint16_t>(a), static_cast<uint16_t>(b));
    for (int32_t i = 0; i < kMapChrNames; ++i)
        textProperty("tarnix.chr." + std::to_string(i), kMapChrNameSize, [&] { map->setChrName(text, i); });
    for (int32_t i = 0; i < kMapMoveScripts; ++i)
        textProperty("tarnix.script." + std::to_string(i), kMapMoveScriptSize, [&] { map->setMoveScript(text, i); });
    out.swap(*map);
}

// Runs the stages in order and hands over the results at the end. doc has to stay alive until the
// layers are read, because the nodes passed around only point into it.
void Importer::run(CMap& map, CTileset& tileset)
{
    pugi::xml_document doc;
    std::vector<uint8_t> bytes;
    parseDocument(doc, path_, bytes);
    const pugi::xml_node m = doc.child("map");
    if (!m)
        refuse("not a TMX map (no map element)");
    readMapHeader(m);
    if (infinite_) {
        // The map is the box around every chunk of every tile layer.
        long long left = 0, top = 0, right = 0, bottom = 0;
        bool any = false;
        // The path also finds layers inside groups, as readLayers does, so the box takes in every
        // chunk that will be read.
        for (const pugi::xpath_node chunk : m.select_nodes(".//layer/data/chunk")) {
            const pugi::xml_node c = chunk.node();
            const long long x = intAttribute(c, "x", 0);
            const long long y = intAttribute(c, "y", 0);
            const long long w = intAttribute(c, "width", 0);
            const long long h = intAttribute(c, "height", 0);
            // The first chunk sets the box; starting from 0 would always draw the origin into it.
            // Chunks 16 wide at -16 and 16 give left -16, right 32 and a width of 48.
            left = any ? std::min(left, x) : x;
            top = any ? std::min(top, y) : y;
            right = any ? std::max(right, x + w) : x + w;
            bottom = any ? std::max(bottom, y + h) : y + h;
            any = true;
        }
        // Without any chunk the map is a single empty cell, since an engine map has at least one
        // tile a side.
        if (!any) {
            right = 1;
            bottom = 1;
        }
        if (right - left > kMapMaxSide || bottom - top > kMapMaxSide)
            refuse("the infinite map's chunks span " + std::to_string(right - left) + "x" +
                   std::to_string(bottom - top) + " tiles; an engine map is at most " + std::to_string(kMapMaxSide) +
                   " tiles a side");
        originX_ = static_cast<int32_t>(left);
        originY_ = static_cast<int32_t>(top);
        width_ = static_cast<int32_t>(right - left);
        height_ = static_cast<int32_t>(bottom - top);
    }
    const std::string folder = folderOf(path_);
    for (const pugi::xml_node ts : m.children("tileset"))
        readTileset(ts, folder);
    // Comes before buildTileset, which searches the layers for the highest engine tile in use.
    readLayers(m, true);
    buildTileset();

    auto built = std::make_unique<CTileset>();
    // buildMap adds the variants that the cells use, so it runs first.
    auto staged = std::make_unique<CMap>();
    buildMap(*staged);
    // Taken only now, with the variants included.
    const int32_t count = static_cast<int32_t>(engineTiles_.size());
    if (!built->resetTiles(4, tileW_, tileH_, count))
        refuse("a tileset of " + std::to_string(count) + " tiles of " + std::to_string(tileW_) + "x" +
               std::to_string(tileH_) + " does not fit in memory");
    for (int32_t t = 0; t < count; ++t)
        std::memcpy(built->tilePixels(t), engineTiles_[t].data(), engineTiles_[t].size());
    // Nothing after this point refuses, so the map and its tileset change together or not at all,
    // and the cells always match the tile numbers.
    map.swap(*staged);
    tileset.swap(*built);
}

}  // namespace

bool importTmx(const std::string& tmxPath, const std::string& tilesetName, CMap& map, CTileset& tileset,
               InteropError& error, size_t documentLimit)
{
    // Both kinds of failure end in the error and a false result, with map and tileset as they
    // were; other exceptions pass through to the caller.
    try {
        Importer importer(tmxPath, tilesetName, documentLimit);
        importer.run(map, tileset);
        return true;
    } catch (const Refusal& refusal) {
        error.set(refusal.file, refusal.reason);
    } catch (const std::bad_alloc&) {
        error.set("", "not enough memory to read the map");
    }
    return false;
}
