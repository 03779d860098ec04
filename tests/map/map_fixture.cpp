/*
 * Writes map files into memory for the reader's tests. samplePlan turns a seed into a MapPlan, and
 * buildMapFile lays that plan out in file order, appending to one byte vector through the put
 * helpers. Each recorded offset is the vector's size at the moment its part begins. putU32At can
 * then overwrite four bytes at such an offset without changing the length, so the other offsets
 * stay valid.
 */
#include "tests/map/map_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace map_fixture {

namespace {

void put(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

// Low byte first whatever the host's byte order: 0x1234 is appended as 34 12.
void putU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low word first, so 0x01020304 comes out as 04 03 02 01.
void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    putU16(out, static_cast<uint16_t>(v));
    putU16(out, static_cast<uint16_t>(v >> 16));
}

// Pads with zeros or cuts to exactly size bytes: "12E3" in a 20-byte field is 4 characters and 16
// zeros. Text of size bytes or more fills the field and leaves no terminating zero.
void putField(std::vector<uint8_t>& out, const std::string& text, size_t size)
{
    std::vector<uint8_t> field(size, 0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), size));
    put(out, field.data(), size);
}

}  // namespace

// The index is not checked, so at + 4 must not go past bytes.size().
void putU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

// Equal arguments give an equal plan, since the standard fixes mt19937's sequence. An added or
// dropped rng() call shifts the later draws and so changes the cells and grids after it.
MapPlan samplePlan(int layerCount, uint16_t w, uint16_t h, uint32_t seed)
{
    std::mt19937 rng(seed);
    MapPlan s;
    s.music = "town.mod";
    s.render = "12E3";
    s.wordA = 0x1234;
    s.wordB = 0xFFFE;
    for (int l = 0; l < layerCount; ++l) {
        Layer layer;
        layer.multX = static_cast<int8_t>(l + 1);
        layer.divX = static_cast<int8_t>(-2);
        layer.multY = 3;
        layer.divY = static_cast<int8_t>(l + 1);
        layer.width = w;
        layer.height = h;
        layer.transMode = static_cast<uint8_t>(l % 5);
        layer.hline = static_cast<uint8_t>(10 * l);
        for (size_t i = 0; i < size_t{w} * h; ++i) {
            // Of the ten values, 0 to 4 repeat the layer's index and so form runs, 5 to 7 give a
            // number below 2000, and 8 and 9 give FF00 to FFFF, which look like run markers.
            const uint32_t r = rng() % 10;
            // Runs, noise and values whose high byte is FF.
            layer.cells.push_back(r < 5   ? uint16_t(l)
                                  : r < 8 ? static_cast<uint16_t>(rng() % 2000)
                                          : static_cast<uint16_t>(0xFF00 | (rng() & 0xFF)));
        }
        s.layers.push_back(layer);
    }
    for (size_t i = 0; i < size_t{w} * h; ++i) {
        s.obstruction.push_back(rng() % 3 == 0 ? 1 : 0);
        // About a quarter of the cells get 0xFF, which buildMapFile has to escape; the rest get 0
        // to 5, the indices of the six zone records below.
        s.zones.push_back(rng() % 4 == 0 ? 0xFF : static_cast<uint8_t>(rng() % 6));
    }
    for (int z = 0; z < 6; ++z) {
        ZoneInfo info{};
        if (z != 2)
            std::snprintf(info.description, sizeof info.description, "zone %d", z);
        info.script = static_cast<uint16_t>(z * 3);
        // 300 needs both bytes of the field: a reader that lost the high byte would return 44.
        info.chance = static_cast<uint16_t>(z == 5 ? 300 : z);
        info.delay = 0xFF01;
        info.adjacentActivation = z % 2;
        info.entityScript = 7;
        s.zoneRecords.push_back(info);
    }
    // The empty name keeps its slot, so guard.chr stays at index 2, where the third entity's
    // chrIndex points.
    s.chrNames = {"hero.chr", "", "guard.chr"};
    for (int e = 0; e < 3; ++e) {
        EntityInfo info{};
        info.posX = e + 1;
        info.posY = 2 * e;
        info.chrIndex = static_cast<uint8_t>(e);
        info.speed = 4;
        info.movePattern = static_cast<uint8_t>(e + 1);
        info.movementScript = 1;
        info.steps = 0xFF20;
        info.wanderX1 = 1;
        info.wanderY2 = 9;
        info.activationScript = 0x01020304;
        info.reserved64[3] = 0xAB;  // reserved bytes are kept
        std::snprintf(info.name, sizeof info.name, "npc%d", e);
        s.entities.push_back(info);
    }
    s.scripts = {"L2R2", "", "", "U3D3W10", "", "X5Y5"};
    return s;
}

// Layers, chr names, entities and scripts are counted in one byte each, so a plan may hold at most
// 255 of each. The cells are written as they are, without a check against width * height.
std::vector<uint8_t> buildMapFile(const MapPlan& plan, Offsets* offsets)
{
    Offsets o;
    std::vector<uint8_t> out = {0x4D, 0x41, 0x50, 0xF9, 0x35, 0x00};
    putU32(out, 0);  // the reader ignores the trailer offset
    putField(out, plan.tileset, 60);
    putField(out, plan.music, 60);
    putField(out, plan.render, 20);
    putU16(out, plan.wordA);
    putU16(out, plan.wordB);
    // The header comes to 6 + 4 + 60 + 60 + 20 + 2 + 2 + 51 = 205 bytes, so layerCount is 205 and
    // firstLayerRecord 206 for any plan.
    out.insert(out.end(), 51, 0);
    o.layerCount = out.size();
    out.push_back(static_cast<uint8_t>(plan.layers.size()));
    o.firstLayerRecord = out.size();
    for (const Layer& l : plan.layers) {
        const uint8_t r[12] = {static_cast<uint8_t>(l.multX), static_cast<uint8_t>(l.divX),
                               static_cast<uint8_t>(l.multY), static_cast<uint8_t>(l.divY),
                               static_cast<uint8_t>(l.width), static_cast<uint8_t>(l.width >> 8),
                               static_cast<uint8_t>(l.height), static_cast<uint8_t>(l.height >> 8),
                               l.transMode, l.hline, 0xEE, 0xEE};  // padding is ignored
        put(out, r, sizeof r);
    }
    o.firstLayerBlock = out.size();
    for (const Layer& l : plan.layers) {
        std::vector<uint8_t> code;
        // Marking each cell, even a plain one, means values with a high byte of FF need no special
        // case. A cell takes four bytes, so a 10 x 10 layer has a block of 400.
        for (uint16_t v : l.cells) {
            putU16(code, 0xFF01);  // every cell a run of one
            putU16(code, v);
        }
        putU32(out, static_cast<uint32_t>(code.size()));
        put(out, code.data(), code.size());
    }
    for (const std::vector<uint8_t>* grid : {&plan.obstruction, &plan.zones}) {
        std::vector<uint8_t> code;
        for (uint8_t b : *grid) {
            // A bare 0xFF would be read as a marker, so it goes out as a run of one: the cells 3,
            // FF become 03 FF 01 FF.
            if (b == 0xFF) {
                code.push_back(0xFF);
                code.push_back(1);
            }
            code.push_back(b);
        }
        putU32(out, static_cast<uint32_t>(code.size()));
        put(out, code.data(), code.size());
    }
    o.zoneCount = out.size();
    putU32(out, static_cast<uint32_t>(plan.zoneRecords.size()));
    // The records are copied as they lie in memory, so the file's layout is that of the structs.
    for (const ZoneInfo& z : plan.zoneRecords)
        put(out, &z, sizeof z);
    o.chrCount = out.size();
    out.push_back(static_cast<uint8_t>(plan.chrNames.size()));
    for (const std::string& n : plan.chrNames)
        putField(out, n, 60);
    o.entityCount = out.size();
    out.push_back(static_cast<uint8_t>(plan.entities.size()));
    for (const EntityInfo& e : plan.entities)
        put(out, &e, sizeof e);
    o.scriptCount = out.size();
    out.push_back(static_cast<uint8_t>(plan.scripts.size()));
    // The total includes each script's terminating zero. For samplePlan's six scripts the lengths
    // are 5, 1, 1, 8, 1 and 5, which gives a total of 21 and the start offsets 0, 5, 6, 7, 15 and
    // 16.
    uint32_t total = 0;
    for (const std::string& s : plan.scripts)
        total += static_cast<uint32_t>(s.size() + 1);
    putU32(out, total);
    uint32_t at = 0;
    for (const std::string& s : plan.scripts) {
        putU32(out, at);
        at += static_cast<uint32_t>(s.size() + 1);
    }
    for (const std::string& s : plan.scripts)
        put(out, s.c_str(), s.size() + 1);
    o.endWord = out.size();
    putU32(out, 0);
    const uint8_t trailer[13] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9};
    put(out, trailer, sizeof trailer);
    if (offsets)
        *offsets = o;
    return out;
}

}  // namespace map_fixture
