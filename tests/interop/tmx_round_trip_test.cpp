/*
 * Sends maps and tilesets out with exportTmx, reads them back with importTmx and compares the
 * result with what went out. Random maps must give the same bytes when both copies are saved,
 * palette tiles must return as four-byte pixels in matching colours, and a map with a layer of
 * another size must be refused without leaving a file. Inputs are generated from fixed seeds, and
 * the trace names the layers and seed of a failing random map.
 */
#include "editor/interop/tmx_export.h"
#include "editor/interop/tmx_import.h"
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"
#include "tests/map/map_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/tileset/tix_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

using testing_support::readBytes;
using testing_support::ScratchDir;
using testing_support::writeBytes;

// A random map file with every kind of record, texts that XML cannot carry
// as they stand and bytes after the terminators of the records' names.
std::vector<uint8_t> randomMapFile(int layers, uint32_t seed)
{
    std::mt19937 rng(seed);
    map_fixture::MapPlan plan =
        map_fixture::samplePlan(layers, static_cast<uint16_t>(5 + rng() % 20), static_cast<uint16_t>(3 + rng() % 9),
                                seed);
    plan.tileset = "rt.tix";
    // 0xE9 followed by a space is not valid UTF-8 and XML 1.0 does not allow 0x01, so these bytes
    // only survive if the export encodes them.
    plan.music = "caf\xE9 \x01\x7F";
    static const char* const kRenders[] = {"12E3", "21", "654321E", "3", "E", "1E1"};
    plan.render = kRenders[rng() % 6];
    for (map_fixture::Layer& l : plan.layers) {
        l.multX = static_cast<int8_t>(rng() % 256);
        // The divisors stay clear of zero: divX lies in 1 to 127 and divY in -127 to -1, so a
        // remainder of 126 gives 127 and -127.
        l.divX = static_cast<int8_t>(1 + rng() % 127);
        l.multY = static_cast<int8_t>(rng() % 256);
        l.divY = static_cast<int8_t>(-1 - static_cast<int>(rng() % 127));
        l.transMode = static_cast<uint8_t>(rng() % 5);
        l.hline = static_cast<uint8_t>(rng());
    }
    plan.chrNames.push_back("two\nlines\tand a tab");
    plan.chrNames.push_back("\x02hex");
    plan.scripts.push_back("U1\r\nD1");
    plan.zoneRecords[1].description[20] = 'x';  // after the terminator
    // The literal is split because b and e are hex digits and would otherwise be read as part of
    // the \xC0 escape.
    std::snprintf(plan.zoneRecords[3].description, 40, "%s", "\xC0" "ber <zone> & \"more\"");
    plan.entities[1].name[15] = 0x42;
    std::snprintf(plan.entities[2].name, 20, "%s", "tab\there");
    for (int i = 0; i < 40; ++i) {
        // Zeroed first, since snprintf writes nothing after the terminator and stray bytes there
        // would make the input differ between runs.
        EntityInfo e{};
        e.posX = static_cast<int32_t>(rng() % 400);  // some beyond the map
        e.posY = static_cast<int32_t>(rng() % 30);
        e.speed = static_cast<uint8_t>(rng());
        e.activationScript = static_cast<uint32_t>(rng());
        e.reserved22[5] = static_cast<uint8_t>(rng());
        std::snprintf(e.name, sizeof e.name, "e%d", i);
        plan.entities.push_back(e);
    }
    return map_fixture::buildMapFile(plan);
}

TEST(TmxRoundTrip, RandomMapsComeBackByteForByte)
{
    ScratchDir dir;
    for (int layers = 1; layers <= MaxLayers; ++layers)
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("layers " + std::to_string(layers) + ", seed " + std::to_string(seed));
            writeBytes("in.map", randomMapFile(layers, seed * 131 + layers));
            auto original = std::make_unique<CMap>();
            ASSERT_TRUE(original->load("in.map")) << original->lastError();
            CTileset tiles;
            tix_fixtures::generate(tiles, 4, 8, 6, 30, seed);
            InteropError error;
            ASSERT_TRUE(exportTmx(*original, tiles, "rt.tmx", error)) << error.text("rt.tmx");

            auto back = std::make_unique<CMap>();
            CTileset backTiles;
            ASSERT_TRUE(importTmx("rt.tmx", "other.tix", *back, backTiles, error)) << error.text("rt.tmx");
            // Both maps go through the same save, so the comparison does not depend on in.map
            // being laid out just as save writes it.
            ASSERT_TRUE(original->save("a.map"));
            ASSERT_TRUE(back->save("b.map"));
            ASSERT_EQ(readBytes("a.map"), readBytes("b.map"));

            // True-colour tiles travel exactly.
            ASSERT_EQ(backTiles.tileWidth(), 8);
            ASSERT_EQ(backTiles.tileHeight(), 6);
            ASSERT_EQ(backTiles.tileCount(), tiles.tileCount());
            EXPECT_EQ(std::memcmp(backTiles.pixels(), tiles.pixels(), tiles.pixelBytes()), 0);
        }
}

TEST(TmxRoundTrip, PaletteTilesComeBackInTheirColours)
{
    ScratchDir dir;
    CMap map;
    CTileset tiles;
    tix_fixtures::generate(tiles, 1, 4, 4, 3, 9);
    InteropError error;
    ASSERT_TRUE(exportTmx(map, tiles, "p.tmx", error)) << error.text("p.tmx");
    CMap back;
    CTileset backTiles;
    ASSERT_TRUE(importTmx("p.tmx", "p.tix", back, backTiles, error)) << error.text("p.tmx");
    ASSERT_EQ(backTiles.bytesPerPixel(), 4);
    ASSERT_EQ(backTiles.tileCount(), 3);
    for (int32_t t = 0; t < 3; ++t)
        for (int32_t i = 0; i < 16; ++i) {
            const uint8_t index = tiles.tilePixels(t)[i];
            const uint8_t* entry = tiles.palette().data() + 3 * index;
            const uint8_t* px = std::as_const(backTiles).tilePixels(t) + 4 * i;
            // Index 0 stands for transparency: only the alpha is checked, and the colour may be
            // anything.
            if (index == 0) {
                EXPECT_EQ(px[3], 0);
                continue;
            }
            // Palette components come back multiplied by four, so 63 becomes 252. The product is
            // an int, so a component above 63 could not match a byte.
            EXPECT_EQ(px[0], entry[0] * 4);
            EXPECT_EQ(px[1], entry[1] * 4);
            EXPECT_EQ(px[2], entry[2] * 4);
            EXPECT_EQ(px[3], 255);
        }
}

TEST(TmxRoundTrip, LayersOfAnotherSizeAreRefusedOnExport)
{
    ScratchDir dir;
    map_fixture::MapPlan plan = map_fixture::samplePlan(2, 6, 4, 5);
    plan.layers[1].width = 3;
    // Twelve cells fit the new size of 3 x 4, so the file still loads and the refusal has to come
    // from the export.
    plan.layers[1].cells.resize(12);
    writeBytes("odd.map", map_fixture::buildMapFile(plan));
    CMap map;
    ASSERT_TRUE(map.load("odd.map")) << map.lastError();
    CTileset tiles;
    InteropError error;
    EXPECT_FALSE(exportTmx(map, tiles, "odd.tmx", error));
    // The message counts layers from one, so layers[1] is layer 2.
    EXPECT_EQ(error.reason, "layer 2 is 3x4, not the map's 6x4; TMX layers have the map's size");
    EXPECT_FALSE(testing_support::fileExists("odd.tmx"));
}

}  // namespace
