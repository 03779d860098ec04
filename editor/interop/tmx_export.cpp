// How the engine's map travels in TMX (orthogonal, one tile layer a map
// layer, everything else in properties, all names prefixed "tarnix."):
//
// - Files: NAME.tmx; NAME.tsx, the map's tileset (tile id = engine tile
//   index, tileset property tarnix.tiles=engine, tilecount the tileset's)
//   over NAME.png, the tiles as R, G, B, A exactly as stored (palette tiles
//   in their colours, index 0 transparent), then clear tiles up to the
//   highest number the layers use; NAME-marks.png, the images of the marks
//   tileset.
// - Tile layers: one per map layer, named "Layer N", written in the order
//   the render string draws them (first appearance), then the layers it
//   does not name, hidden (visible="0"). Cells are base64 + zlib gids: tile
//   t is gid t + 1, except that tile 0 is gid 0 (empty) in every layer but
//   the first one named by the render string, which the view draws with
//   tile 0. Layer properties: tarnix.layer (the layer's index), tarnix.parallax
//   ("multX/divX,multY/divY" exactly as stored), tarnix.transMode,
//   tarnix.hline; the TMX parallaxx and parallaxy are mult / div (0 for a
//   divisor of 0, which holds the axis still).
// - Obstructions and zones: two hidden tile layers with tarnix.grid =
//   obstructions / zones, drawn with the marks tileset (inline, property
//   tarnix.tiles=marks, first gid 65537, beyond every engine tile): a
//   cell's byte v (1..255) is mark v - 1 in the obstruction layer and mark
//   254 + v in the zone layer; 0 is an empty cell.
// - Zone records: properties of the zone layer, tarnix.zone.Z.description,
//   .script, .chance, .delay, .adjacentActivation, .entityScript, for every
//   record 0..254 with a byte that is not 0.
// - Entities: a hidden object layer with tarnix.entities=1; entity i is
//   object i + 1, a rectangle of one tile at its cell, its name the
//   entity's name, properties chrIndex, isObstructed, obstructs, speed,
//   movePattern, movementScript, steps, delay, wanderX1, wanderY1,
//   wanderX2, wanderY2, activationScript and, when any is not 0,
//   tarnix.reserved (hex of the reserved bytes in record order).
// - Map properties: tarnix.tilesetName, tarnix.musicName,
//   tarnix.renderString, tarnix.headerWordA, tarnix.headerWordB,
//   tarnix.chr.N (CHR names that are not empty), tarnix.script.N (movement
//   scripts that are not empty).
// - Texts are Latin-1 carried as UTF-8; a text that XML cannot carry (control
//   characters) goes as NAME.hex, and bytes after the terminator of a zone
//   description or an entity name that are not all 0 as NAME.padding, so a
//   map read back is the same map byte for byte. (The map's own texts are
//   stored zero-padded by the map, so bytes after their terminators, which
//   only files from elsewhere hold, become zeros.)
#include "editor/interop/tmx_export.h"

#include "editor/interop/map_picture.h"
#include "editor/interop/png_rows.h"
#include "editor/interop/tmx_text.h"
#include "editor/map/map.h"
#include "editor/tileset/replacing_file.h"
#include "editor/tileset/tileset.h"

#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using tmx::addProperty;
using tmx::addTextProperty;

std::string base64(const uint8_t* data, size_t size)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        const uint32_t v = b0 << 16 | b1 << 8 | b2;
        out.push_back(table[v >> 18 & 63]);
        out.push_back(table[v >> 12 & 63]);
        out.push_back(i + 1 < size ? table[v >> 6 & 63] : '=');
        out.push_back(i + 2 < size ? table[v & 63] : '=');
    }
    return out;
}

// Cells as the TMX layer data: little-endian 32-bit gids, zlib, base64.
bool encodeGids(const std::vector<uint32_t>& gids, std::string& out)
{
    std::vector<uint8_t> raw(gids.size() * 4);
    for (size_t i = 0; i < gids.size(); ++i) {
        raw[i * 4] = static_cast<uint8_t>(gids[i]);
        raw[i * 4 + 1] = static_cast<uint8_t>(gids[i] >> 8);
        raw[i * 4 + 2] = static_cast<uint8_t>(gids[i] >> 16);
        raw[i * 4 + 3] = static_cast<uint8_t>(gids[i] >> 24);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    out = base64(packed.data(), packedSize);
    return true;
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

bool saveXml(const pugi::xml_document& doc, const std::string& path, InteropError& error)
{
    StringWriter writer;
    doc.save(writer, " ", pugi::format_default, pugi::encoding_utf8);
    CReplacingFile file(path);
    if (!file.open() || (file.write(writer.text.data(), writer.text.size()), !file.commit())) {
        error.set(path, "cannot write the file: " + file.errorString());
        return false;
    }
    return true;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
}

void setSizeAttributes(pugi::xml_node node, int32_t width, int32_t height)
{
    node.append_attribute("width") = width;
    node.append_attribute("height") = height;
}

// Image columns that keep the picture about square.
int32_t imageColumns(int32_t count)
{
    int32_t columns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(std::max(count, 1)))));
    return std::max(columns, 1);
}

// The image holds `places` tiles: the tileset's and, after them, clear tiles
// for the numbers beyond it that the map uses, which the view draws as
// nothing and other editors would draw as missing.
bool writeTileImage(const CTileset& ts, int32_t places, const std::string& path, int32_t& columns,
                    int32_t& imageW, int32_t& imageH, InteropError& error)
{
    const int32_t count = ts.tileCount();
    const int32_t tw = ts.tileWidth();
    const int32_t th = ts.tileHeight();
    columns = imageColumns(places);
    const int32_t rows = (std::max(places, 1) + columns - 1) / columns;
    imageW = columns * tw;
    imageH = rows * th;
    std::vector<uint8_t> rgba(size_t{static_cast<uint32_t>(imageW)} * static_cast<uint32_t>(imageH) * 4, 0);
    const size_t depth = ts.bytesPerPixel();
    for (int32_t t = 0; t < count; ++t) {
        const uint8_t* tile = ts.tilePixels(t);
        const size_t left = static_cast<size_t>(t % columns) * tw;
        const size_t top = static_cast<size_t>(t / columns) * th;
        for (int32_t y = 0; y < th; ++y)
            for (int32_t x = 0; x < tw; ++x) {
                const uint8_t* source = tile + (static_cast<size_t>(y) * tw + x) * depth;
                uint8_t* out = rgba.data() + ((top + y) * imageW + left + x) * 4;
                if (depth == 4)
                    std::memcpy(out, source, 4);
                else
                    tilePixelRgba(ts, source, out);
            }
    }
    std::string why;
    if (!writePngFile(path, rgba.data(), imageW, imageH, why)) {
        error.set(path, why);
        return false;
    }
    return true;
}

// The marks: every other pixel of the cell in the mark's colour, so the
// tiles beneath stay visible in an editor, as the view's overlays do.
bool writeMarksImage(int32_t tw, int32_t th, const std::string& path, int32_t& imageW, int32_t& imageH,
                     InteropError& error)
{
    constexpr int32_t kColumns = 16;
    const int32_t rows = (tmx::kMarkTiles + kColumns - 1) / kColumns;
    imageW = kColumns * tw;
    imageH = rows * th;
    std::vector<uint8_t> rgba(size_t{static_cast<uint32_t>(imageW)} * static_cast<uint32_t>(imageH) * 4, 0);
    for (int32_t t = 0; t < tmx::kMarkTiles; ++t) {
        uint8_t colour[3] = {200, 30, 30};  // obstructions in red
        if (t >= 255) {
            // Zones: a hue of their own for each number.
            const uint32_t z = static_cast<uint32_t>(t - 254);
            colour[0] = static_cast<uint8_t>(40 + (z * 97) % 200);
            colour[1] = static_cast<uint8_t>(40 + (z * 57) % 200);
            colour[2] = static_cast<uint8_t>(40 + (z * 151) % 200);
        }
        const size_t left = static_cast<size_t>(t % kColumns) * tw;
        const size_t top = static_cast<size_t>(t / kColumns) * th;
        for (int32_t y = 0; y < th; ++y)
            for (int32_t x = 0; x < tw; ++x) {
                if ((x + y) % 2 == 0)
                    continue;
                uint8_t* out = rgba.data() + ((top + y) * imageW + left + x) * 4;
                out[0] = colour[0];
                out[1] = colour[1];
                out[2] = colour[2];
                out[3] = 255;
            }
    }
    std::string why;
    if (!writePngFile(path, rgba.data(), imageW, imageH, why)) {
        error.set(path, why);
        return false;
    }
    return true;
}

std::string parallaxText(const LayerInfo& l)
{
    return std::to_string(l.parallaxMultX) + "/" + std::to_string(l.parallaxDivX) + "," +
           std::to_string(l.parallaxMultY) + "/" + std::to_string(l.parallaxDivY);
}

double parallaxFactor(int8_t mult, int8_t div)
{
    return div == 0 ? 0.0 : static_cast<double>(mult) / div;
}

pugi::xml_node addDataLayer(pugi::xml_node mapNode, int32_t& nextId, const char* name, int32_t w, int32_t h,
                            bool visible)
{
    pugi::xml_node layer = mapNode.append_child("layer");
    layer.append_attribute("id") = nextId++;
    layer.append_attribute("name") = name;
    setSizeAttributes(layer, w, h);
    if (!visible)
        layer.append_attribute("visible") = 0;
    return layer;
}

bool addData(pugi::xml_node layer, const std::vector<uint32_t>& gids)
{
    std::string text;
    if (!encodeGids(gids, text))
        return false;
    pugi::xml_node data = layer.append_child("data");
    data.append_attribute("encoding") = "base64";
    data.append_attribute("compression") = "zlib";
    data.text() = text.c_str();
    return true;
}

void addEntity(pugi::xml_node group, const EntityInfo& e, int32_t id, int32_t tw, int32_t th)
{
    pugi::xml_node object = group.append_child("object");
    object.append_attribute("id") = id;
    const size_t nameLength = strnlen(e.name, sizeof e.name);
    bool plainName = true;
    for (size_t i = 0; i < nameLength; ++i)
        plainName = plainName && static_cast<unsigned char>(e.name[i]) >= 0x20 && e.name[i] != 0x7F;
    if (plainName && nameLength > 0)
        object.append_attribute("name") = tmx::latin1ToUtf8(e.name, nameLength).c_str();
    object.append_attribute("x") = static_cast<long long>(e.tileX) * tw;
    object.append_attribute("y") = static_cast<long long>(e.tileY) * th;
    object.append_attribute("width") = tw;
    object.append_attribute("height") = th;
    pugi::xml_node props = object.append_child("properties");
    addProperty(props, "chrIndex", e.chrIndex);
    addProperty(props, "isObstructed", e.isObstructedFlag);
    addProperty(props, "obstructs", e.obstructs);
    addProperty(props, "speed", e.speed);
    addProperty(props, "movePattern", e.movePattern);
    addProperty(props, "movementScript", e.movementScript);
    addProperty(props, "steps", e.steps);
    addProperty(props, "delay", e.delay);
    addProperty(props, "wanderX1", e.wanderX1);
    addProperty(props, "wanderY1", e.wanderY1);
    addProperty(props, "wanderX2", e.wanderX2);
    addProperty(props, "wanderY2", e.wanderY2);
    addProperty(props, "activationScript", e.activationScript);
    if (!plainName)
        addTextProperty(props, "tarnix.name", e.name, sizeof e.name, true);
    else if (nameLength + 1 < sizeof e.name) {
        // Only the padding, when there is any: the name itself is the
        // object's.
        for (size_t i = nameLength; i < sizeof e.name; ++i)
            if (e.name[i] != 0) {
                addProperty(props, "tarnix.name.padding",
                            tmx::toHex(reinterpret_cast<const uint8_t*>(e.name) + nameLength,
                                       sizeof e.name - nameLength));
                break;
            }
    }
    std::vector<uint8_t> reserved;
    auto keep = [&](const uint8_t* field, size_t size) {
        reserved.insert(reserved.end(), field, field + size);
    };
    keep(e.reserved12, sizeof e.reserved12);
    keep(&e.reserved18, 1);
    keep(e.reserved22, sizeof e.reserved22);
    keep(e.reserved36, sizeof e.reserved36);
    keep(e.reserved42, sizeof e.reserved42);
    keep(e.reserved52, sizeof e.reserved52);
    keep(e.reserved58, sizeof e.reserved58);
    keep(e.reserved64, sizeof e.reserved64);
    for (uint8_t b : reserved)
        if (b != 0) {
            addProperty(props, "tarnix.reserved", tmx::toHex(reserved.data(), reserved.size()));
            break;
        }
}

bool recordHasBytes(const void* record, size_t size)
{
    const auto* b = static_cast<const uint8_t*>(record);
    for (size_t i = 0; i < size; ++i)
        if (b[i] != 0)
            return true;
    return false;
}

}  // namespace

bool exportTmx(const CMap& map, const CTileset& tileset, const std::string& tmxPath, InteropError& error)
{
    const int32_t w = map.width();
    const int32_t h = map.height();
    const int32_t tw = tileset.tileWidth();
    const int32_t th = tileset.tileHeight();
    if (tw < 1 || th < 1) {
        error.set("", "the tileset has no tile size");
        return false;
    }
    for (int32_t i = 0; i < map.layerCount(); ++i) {
        LayerInfo l{};
        map.getLayerInfo(l, i);
        if (l.width != w || l.height != h) {
            error.set("", "layer " + std::to_string(i + 1) + " is " + std::to_string(l.width) + "x" +
                    std::to_string(l.height) + ", not the map's " + std::to_string(w) + "x" + std::to_string(h) +
                               "; TMX layers have the map's size");
            return false;
        }
    }

    const std::string base = stem(tmxPath);
    const std::string tsxPath = base + ".tsx";
    const std::string tilesPng = base + ".png";
    const std::string marksPng = base + "-marks.png";

    int32_t columns = 0;
    int32_t imageW = 0;
    int32_t imageH = 0;
    int32_t places = tileset.tileCount();
    for (int32_t i = 0; i < map.layerCount(); ++i) {
        const uint16_t* tiles = map.layerTiles(i);
        for (size_t c = 0; c < static_cast<size_t>(w) * static_cast<size_t>(h); ++c)
            places = std::max<int32_t>(places, tiles[c] + 1);
    }
    if (!writeTileImage(tileset, places, tilesPng, columns, imageW, imageH, error))
        return false;
    int32_t marksW = 0;
    int32_t marksH = 0;
    if (!writeMarksImage(tw, th, marksPng, marksW, marksH, error))
        return false;

    {
        pugi::xml_document tsx;
        pugi::xml_node decl = tsx.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        pugi::xml_node ts = tsx.append_child("tileset");
        ts.append_attribute("version") = "1.8";
        ts.append_attribute("tiledversion") = "1.8.2";
        ts.append_attribute("name") = baseName(base).c_str();
        ts.append_attribute("tilewidth") = tw;
        ts.append_attribute("tileheight") = th;
        ts.append_attribute("tilecount") = tileset.tileCount();
        ts.append_attribute("columns") = columns;
        pugi::xml_node props = ts.append_child("properties");
        addProperty(props, tmx::kTilesProperty, tmx::kTilesEngine);
        pugi::xml_node image = ts.append_child("image");
        image.append_attribute("source") = baseName(tilesPng).c_str();
        setSizeAttributes(image, imageW, imageH);
        if (!saveXml(tsx, tsxPath, error))
            return false;
    }

    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node m = doc.append_child("map");
    m.append_attribute("version") = "1.8";
    m.append_attribute("tiledversion") = "1.8.2";
    m.append_attribute("orientation") = "orthogonal";
    m.append_attribute("renderorder") = "right-down";
    setSizeAttributes(m, w, h);
    m.append_attribute("tilewidth") = tw;
    m.append_attribute("tileheight") = th;
    m.append_attribute("infinite") = 0;
    pugi::xml_attribute nextLayerId = m.append_attribute("nextlayerid");
    pugi::xml_attribute nextObjectId = m.append_attribute("nextobjectid");

    pugi::xml_node mapProps = m.append_child("properties");
    addTextProperty(mapProps, "tarnix.tilesetName", map.tilesetName(), kMapNameSize);
    addTextProperty(mapProps, "tarnix.musicName", map.musicName(), kMapNameSize);
    addTextProperty(mapProps, "tarnix.renderString", map.renderString(), kMapRenderStringSize);
    addProperty(mapProps, "tarnix.headerWordA", map.headerWordA());
    addProperty(mapProps, "tarnix.headerWordB", map.headerWordB());
    for (int32_t i = 0; i < kMapChrNames; ++i)
        if (recordHasBytes(map.chrName(i), kMapChrNameSize))
            addTextProperty(mapProps, "tarnix.chr." + std::to_string(i), map.chrName(i), kMapChrNameSize);
    for (int32_t i = 0; i < kMapMoveScripts; ++i)
        if (map.moveScript(i)[0] != '\0')
            addTextProperty(mapProps, "tarnix.script." + std::to_string(i), map.moveScript(i),
                            strnlen(map.moveScript(i), kMapMoveScriptSize - 1) + 1);

    pugi::xml_node tsRef = m.append_child("tileset");
    tsRef.append_attribute("firstgid") = 1;
    tsRef.append_attribute("source") = baseName(tsxPath).c_str();
    pugi::xml_node marks = m.append_child("tileset");
    marks.append_attribute("firstgid") = tmx::kMarksFirstGid;
    marks.append_attribute("name") = "tarnix marks";
    marks.append_attribute("tilewidth") = tw;
    marks.append_attribute("tileheight") = th;
    marks.append_attribute("tilecount") = tmx::kMarkTiles;
    marks.append_attribute("columns") = 16;
    pugi::xml_node marksProps = marks.append_child("properties");
    addProperty(marksProps, tmx::kTilesProperty, tmx::kTilesMarks);
    pugi::xml_node marksImage = marks.append_child("image");
    marksImage.append_attribute("source") = baseName(marksPng).c_str();
    setSizeAttributes(marksImage, marksW, marksH);

    // The layers in the order the view draws them, then those it never
    // draws.
    std::vector<int32_t> order;
    bool named[MaxLayers] = {};
    for (const char* c = map.renderString(); *c; ++c)
        if (*c >= '1' && *c <= '6') {
            const int32_t layer = *c - '1';
            if (layer < map.layerCount() && !named[layer]) {
                named[layer] = true;
                order.push_back(layer);
            }
        }
    int32_t firstNamed = -1;
    for (const char* c = map.renderString(); *c && firstNamed < 0; ++c)
        if (*c >= '1' && *c <= '6')
            firstNamed = *c - '1';
    for (int32_t i = 0; i < map.layerCount(); ++i)
        if (!named[i])
            order.push_back(i);

    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint32_t> gids(cells);
    int32_t nextId = 1;
    for (int32_t layer : order) {
        LayerInfo l{};
        map.getLayerInfo(l, layer);
        const std::string name = "Layer " + std::to_string(layer + 1);
        pugi::xml_node node =
            addDataLayer(m, nextId, name.c_str(), w, h, named[layer] && map.isVisible(layer));
        const double px = parallaxFactor(l.parallaxMultX, l.parallaxDivX);
        const double py = parallaxFactor(l.parallaxMultY, l.parallaxDivY);
        if (px != 1.0)
            node.append_attribute("parallaxx") = px;
        if (py != 1.0)
            node.append_attribute("parallaxy") = py;
        pugi::xml_node props = node.append_child("properties");
        addProperty(props, "tarnix.layer", layer);
        addProperty(props, "tarnix.parallax", parallaxText(l));
        addProperty(props, "tarnix.transMode", l.transMode);
        addProperty(props, "tarnix.hline", l.hline);
        const uint16_t* tiles = map.layerTiles(layer);
        const bool zeroDrawn = layer == firstNamed;
        for (size_t i = 0; i < cells; ++i)
            gids[i] = tiles[i] == 0 && !zeroDrawn ? 0u : uint32_t{tiles[i]} + 1;
        if (!addData(node, gids)) {
            error.set("", "out of memory compressing " + name);
            return false;
        }
    }

    {
        pugi::xml_node node = addDataLayer(m, nextId, "Obstructions", w, h, false);
        pugi::xml_node props = node.append_child("properties");
        addProperty(props, tmx::kGridProperty, tmx::kGridObstructions);
        const uint8_t* grid = map.obstructionGrid();
        for (size_t i = 0; i < cells; ++i)
            gids[i] = grid[i] == 0 ? 0u : tmx::kMarksFirstGid + grid[i] - 1;
        if (!addData(node, gids)) {
            error.set("", "out of memory compressing the obstructions");
            return false;
        }
    }
    {
        pugi::xml_node node = addDataLayer(m, nextId, "Zones", w, h, false);
        pugi::xml_node props = node.append_child("properties");
        addProperty(props, tmx::kGridProperty, tmx::kGridZones);
        for (int32_t z = 0; z < kMapZoneCount; ++z) {
            ZoneInfo info{};
            map.getZoneInfo(info, z);
            if (!recordHasBytes(&info, sizeof info))
                continue;
            const std::string prefix = "tarnix.zone." + std::to_string(z) + ".";
            addTextProperty(props, prefix + "description", info.description, sizeof info.description, true);
            addProperty(props, prefix + "script", info.script);
            addProperty(props, prefix + "chance", info.chance);
            addProperty(props, prefix + "delay", info.delay);
            addProperty(props, prefix + "adjacentActivation", info.adjacentActivation);
            addProperty(props, prefix + "entityScript", info.entityScript);
        }
        const uint8_t* grid = map.zoneGrid();
        for (size_t i = 0; i < cells; ++i)
            gids[i] = grid[i] == 0 ? 0u : tmx::kMarksFirstGid + 254 + grid[i];
        if (!addData(node, gids)) {
            error.set("", "out of memory compressing the zones");
            return false;
        }
    }

    pugi::xml_node group = m.append_child("objectgroup");
    group.append_attribute("id") = nextId++;
    group.append_attribute("name") = "Entities";
    group.append_attribute("visible") = 0;
    pugi::xml_node groupProps = group.append_child("properties");
    addProperty(groupProps, tmx::kEntitiesProperty, 1);
    for (int32_t i = 0; i < map.entityCount(); ++i) {
        EntityInfo e{};
        map.getEntity(e, i);
        addEntity(group, e, i + 1, tw, th);
    }
    nextLayerId = nextId;
    nextObjectId = map.entityCount() + 1;
    return saveXml(doc, tmxPath, error);
}
