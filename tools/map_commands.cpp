// Map commands of tarnix-tool: a JSON summary, a load-and-save round trip and
// a small demo map of our own.
#include "editor/map/map.h"
#include "tools/sha256.h"
#include "tools/tool_command.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Map texts are 8-bit; bytes above 127 are taken as Latin-1 so the JSON is
// always valid UTF-8.
std::string textToUtf8(const char* text)
{
    std::string out;
    // Read as unsigned char because plain char may be signed, and bytes from 0x80 up would then be
    // negative and pass the ASCII test.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(*p));
        } else {
            // Latin-1 codes equal Unicode code points, so two bytes are always enough: 0xE9
            // becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (*p >> 6)));
            out.push_back(static_cast<char>(0x80 | (*p & 0x3F)));
        }
    }
    return out;
}

bool loadMap(CMap& map, const std::string& path, int& exitCode)
{
    if (map.load(path.c_str()))
        return true;
    // Set only on failure; the caller returns it unchanged.
    exitCode = toolFail(path, map.lastError()[0] != '\0' ? map.lastError() : "cannot load the map");
    return false;
}

// Declared ahead because each command record below points to its function, and the function in
// turn uses the record to print its usage.
int runInfo(const std::vector<std::string>& args);
int runResave(const std::vector<std::string>& args);
int runDemo(const std::vector<std::string>& args);

// The tileset commands use the same names for their records and functions; the unnamed namespace
// keeps the two sets apart at link time.
const ToolCommand kInfo = {"map-info", "FILE",
                           "JSON summary of a map: texts, header words, layers, used entries, SHA-256 of each "
                           "layer and grid",
                           runInfo};
const ToolCommand kResave = {"map-resave", "IN OUT", "load a map and save it again", runResave};
const ToolCommand kDemo = {"map-demo", "OUT", "write a small demo map (tileset demo.tix)", runDemo};

const ToolCommandRegistration registerInfo(kInfo);
const ToolCommandRegistration registerResave(kResave);
const ToolCommandRegistration registerDemo(kDemo);

int runInfo(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return toolUsage(kInfo);
    auto map = std::make_unique<CMap>();
    int exitCode = 0;
    if (!loadMap(*map, args[0], exitCode))
        return exitCode;

    // The ordered variant prints keys in the order they are added here, so the order of these
    // statements is the order of the output.
    nlohmann::ordered_json j;
    j["file"] = args[0];
    // The JSON library throws from dump on invalid UTF-8, so the map's 8-bit texts are converted
    // first.
    j["tilesetName"] = textToUtf8(map->tilesetName());
    j["musicName"] = textToUtf8(map->musicName());
    j["renderString"] = textToUtf8(map->renderString());
    j["headerWordA"] = map->headerWordA();
    j["headerWordB"] = map->headerWordB();
    j["width"] = map->width();
    j["height"] = map->height();
    j["layerCount"] = map->layerCount();
    nlohmann::ordered_json layers = nlohmann::ordered_json::array();
    for (int32_t i = 0; i < map->layerCount(); ++i) {
        LayerInfo l{};
        map->getLayerInfo(l, i);
        nlohmann::ordered_json layer;
        layer["parallaxMultX"] = l.parallaxMultX;
        layer["parallaxDivX"] = l.parallaxDivX;
        layer["parallaxMultY"] = l.parallaxMultY;
        layer["parallaxDivY"] = l.parallaxDivY;
        layer["width"] = l.width;
        layer["height"] = l.height;
        layer["transMode"] = l.transMode;
        layer["hline"] = l.hline;
        // The cells as the file's little-endian words, which is memory order here.
        layer["sha256"] = sha256Hex(map->layerTiles(i), size_t{l.width} * l.height * sizeof(uint16_t));
        layers.push_back(layer);
    }
    j["layers"] = layers;
    // Both grids are hashed as one byte a cell at the map's size, unlike the layers, which have
    // sizes of their own and two bytes a cell. The casts come first so that the product is
    // computed in size_t.
    const size_t cells = static_cast<size_t>(map->width()) * static_cast<size_t>(map->height());
    j["obstructionSha256"] = sha256Hex(map->obstructionGrid(), cells);
    j["zonesSha256"] = sha256Hex(map->zoneGrid(), cells);
    j["usedZones"] = map->countUsedZones();
    j["usedChrNames"] = map->countUsedChrNames();
    j["entityCount"] = map->entityCount();
    j["usedMoveScripts"] = map->countUsedMoveScripts();
    std::printf("%s\n", j.dump(2).c_str());
    return 0;
}

int runResave(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return toolUsage(kResave);
    auto map = std::make_unique<CMap>();
    int exitCode = 0;
    if (!loadMap(*map, args[0], exitCode))
        return exitCode;
    if (!map->save(args[1].c_str()))
        return toolFail(args[1], map->lastError());
    return 0;
}

// A small deterministic pseudo-random sequence, so the demo file is the same
// on every build.
class DemoRandom {
public:
    uint32_t next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after very few steps, so the low 8 are
        // dropped before below takes a remainder.
        return state_ >> 8;
    }
    // Gives 0 to n - 1; n must not be 0.
    uint32_t below(uint32_t n) { return next() % n; }

private:
    uint32_t state_ = 20261222u;
};

void fillDemo(CMap& map)
{
    constexpr int32_t w = 48;
    constexpr int32_t h = 32;
    // Defaults, size and layer count come before any cell is set, since the code below writes to
    // layers 0, 1 and 2 across the full 48x32.
    map.initDefaults();
    map.resize(w, h);
    map.setLayerCount(3);
    // map-render and map-export-tmx open the tileset by this name, so the output of tix-demo has
    // to be found under it.
    map.setTilesetName("demo.tix");
    map.setMusicName("meadow.mod");
    map.setRenderString("12E3");
    // One sequence feeds the ground, the details and the treetops in turn, so an extra draw in one
    // step changes all the steps after it.
    DemoRandom rng;

    // Ground: rows of grass with patches of sand and a river of water tiles.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint16_t tile = 1;  // grass
            if (x > 28 && x < 40 && y > 4 && y < 12)
                tile = 2;  // sand
            // The river is two cells wide and moves right by one column every four rows: x = 20
            // and 21 at the top, 27 and 28 at the bottom. It stays just left of the sand, which
            // starts at 29.
            if (x == 20 + (y / 4) || x == 21 + (y / 4))
                tile = 3;  // water
            // Only plain grass draws a random number here; about one cell in nine becomes tile 4,
            // 5 or 6.
            if (tile == 1 && rng.below(9) == 0)
                tile = static_cast<uint16_t>(4 + rng.below(3));  // grass variants
            map.setTile(x, y, 0, tile);
        }
    // Details: flowers and stones scattered, a row of fence posts.
    for (int32_t i = 0; i < 60; ++i)
        map.setTile(static_cast<int32_t>(rng.below(w)), static_cast<int32_t>(rng.below(h)), 1,
                    static_cast<uint16_t>(10 + rng.below(6)));
    // Placed after the scattered details so that the posts replace any flower or stone on that
    // stretch.
    for (int32_t x = 4; x < 16; ++x)
        map.setTile(x, 20, 1, 16);
    // Treetops along the top edge on the upper layer, drawn above entities.
    for (int32_t x = 0; x < w; ++x)
        if (rng.below(3) != 0)
            map.setTile(x, 0, 2, static_cast<uint16_t>(20 + rng.below(2)));
    LayerInfo top{};
    // The record is read first so that the fields not changed here, such as the layer's size, go
    // back as they were.
    map.getLayerInfo(top, 2);
    top.parallaxMultX = 3;
    top.parallaxDivX = 2;
    top.transMode = 1;
    map.setLayerInfo(top, 2);

    // Obstructions around the edges, along the fence and on the river.
    for (int32_t x = 0; x < w; ++x) {
        map.setObstructed(x, 0, 1);
        map.setObstructed(x, h - 1, 1);
    }
    for (int32_t y = 0; y < h; ++y) {
        map.setObstructed(0, y, 1);
        map.setObstructed(w - 1, y, 1);
        // The same columns as the water tiles above; the two formulas must change together.
        map.setObstructed(20 + y / 4, y, 1);
        map.setObstructed(21 + y / 4, y, 1);
    }
    for (int32_t x = 4; x < 16; ++x)
        map.setObstructed(x, 20, 1);

    // Zone 1: the sand patch; zone 2: a doorway.
    for (int32_t y = 5; y < 12; ++y)
        for (int32_t x = 29; x < 40; ++x)
            map.setZone(x, y, 1);
    map.setZone(10, 10, 2);
    // Starts zeroed, so fields not named below are stored as 0. The same holds for the door.
    ZoneInfo sand{};
    // strcpy checks no length, so the text and its terminating zero must fit the description
    // array.
    std::strcpy(sand.description, "Sand: random encounters");
    sand.script = 3;
    sand.chance = 40;
    sand.delay = 2;
    map.setZoneInfo(sand, 1);
    ZoneInfo door{};
    std::strcpy(door.description, "House door");
    door.script = 7;
    door.chance = 255;
    door.adjacentActivation = 1;
    door.entityScript = 1;
    map.setZoneInfo(door, 2);

    map.setChrName("villager.chr", 0);
    map.setMoveScript("L2R2", 0);
    map.setMoveScript("U1D1W20", 1);

    EntityInfo e{};
    const int32_t guard = map.addEntity(12, 14);
    map.getEntity(e, guard);
    std::strcpy(e.name, "Guard");
    e.movePattern = kMoveScripted;
    // Matches slot 0, where "L2R2" was stored above.
    e.movementScript = 0;
    e.activationScript = 2;
    e.obstructs = 1;
    map.setEntity(e, guard);
    const int32_t walker = map.addEntity(33, 8);
    // Loads the new entity's own record into e, which still holds the guard's values.
    map.getEntity(e, walker);
    std::strcpy(e.name, "Walker");
    e.movePattern = kMoveWanderRect;
    // The rectangle spans x 29 to 39 and y 5 to 11, the same cells as zone 1, and the start at 33,
    // 8 lies inside it.
    e.wanderX1 = 29;
    e.wanderY1 = 5;
    e.wanderX2 = 39;
    e.wanderY2 = 11;
    e.steps = 3;
    e.delay = 30;
    map.setEntity(e, walker);
}

int runDemo(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return toolUsage(kDemo);
    auto map = std::make_unique<CMap>();
    fillDemo(*map);
    if (!map->save(args[0].c_str()))
        return toolFail(args[0], map->lastError());
    return 0;
}

}  // namespace
