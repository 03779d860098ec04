/*
 * Checks that importTmx turns TMX documents into an engine map and one merged tileset, and that it
 * refuses documents an engine map cannot hold. Each test writes its images and m.tmx as files,
 * runs the import and then compares cells, pixels, entities or the error reason. Pixel checks rely
 * on the flat colours of tileSheet and on the marked corner of each of its tiles. The images a
 * document names must be on disk before the import runs, and sheet.png is written anew before each
 * test.
 */
#include "editor/interop/tmx_import.h"
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"
#include "tests/interop/tmx_fixture.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace tmx_fixture;
using testing_support::ScratchDir;
using testing_support::writeText;

// Tile side in pixels for the map and the shared sheet; the literal coordinates and XML sizes in
// the tests below are worked out for 4 and have to change with it.
constexpr int32_t kTile = 4;

// The colour of an engine tile's pixel as R | G << 8 | B << 16 | A << 24.
uint32_t pixelAt(const CTileset& ts, int32_t tile, int32_t x, int32_t y)
{
    // Rows follow one another without gaps, four bytes to a pixel. The result is packed like
    // sheetColour's, so the two compare directly. Tile and coordinates are not range checked, so a
    // test asserts the tile count first.
    const uint8_t* p = ts.tilePixels(tile) + (static_cast<size_t>(y) * ts.tileWidth() + x) * 4;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Holds for each pixel of a sheet tile except (0, 0), whose blue is 255 instead; that is why the
// tests sample (1, 1).
uint32_t centreColour(int32_t sheetTile)
{
    return sheetColour(sheetTile);
}

// The result of one import together with the objects it filled. tiles is bound to *owned when the
// struct is built, so owned has to stay declared before it.
struct Imported {
    std::unique_ptr<CMap> map = std::make_unique<CMap>();
    std::unique_ptr<CTileset> owned = std::make_unique<CTileset>();
    CTileset& tiles = *owned;
    InteropError error;
    bool ok = false;
};

// Leaves ok for the caller to check, so that tests of refused documents can use it too. The name
// given here is the one the map reports as its tileset name after a successful import.
std::unique_ptr<Imported> import(const std::string& path)
{
    auto r = std::make_unique<Imported>();
    r->ok = importTmx(path, "fallback.tix", *r->map, r->tiles, r->error);
    return r;
}

// Changes the first match only. If from is absent the expectation fails, and replace then throws
// std::out_of_range because npos lies past the end of the text.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, from.size(), to);
}

// Copies a layer row by row, so cell (x, y) is at y * width + x. layer counts from 0, while the
// digits of the render string count from 1.
std::vector<uint16_t> cells(const CMap& map, int32_t layer)
{
    const uint16_t* t = map.layerTiles(layer);
    return std::vector<uint16_t>(t, t + size_t(map.width()) * map.height());
}

// Gives each test a sheet of four tiles in two columns, 8 x 8 pixels in all, and the tileset
// element that names it.
class TmxImport : public ::testing::Test {
protected:
    void SetUp() override { savePng("sheet.png", tileSheet(kTile, kTile, 4, 2)); }
    // The sheet covers four gids from firstGid on: 1 to 4 by default, 3 to 6 when a test passes 3
    // to leave gid 2 uncovered.
    std::string sheet(uint32_t firstGid = 1) const
    {
        return inlineTileset(firstGid, "sheet", kTile, kTile, "sheet.png", 2 * kTile, 2 * kTile);
    }
    ScratchDir dir_;
};

// The same six cells in every encoding and compression that the format knows.
TEST_F(TmxImport, EveryEncodingGivesTheSameCells)
{
    // Uses each of the four sheet tiles and one empty cell, so a shifted or dropped cell changes
    // the result.
    const std::vector<uint32_t> gids = {1, 2, 3, 4, 0, 2};
    const std::vector<uint8_t> raw = littleEndian(gids);
    struct Case {
        const char* name;
        std::string data;
    };
    std::string xmlTiles;
    for (uint32_t g : gids)
        xmlTiles += "<tile gid=\"" + std::to_string(g) + "\"/>";
    // The cases differ in the data element alone; the binary ones share the same 24 raw bytes, six
    // gids of four bytes each.
    const Case cases[] = {
        {"xml", "<data>" + xmlTiles + "</data>"},
        {"csv", "<data encoding=\"csv\">\n1,2,3,\n4,0,2\n</data>"},
        {"base64", "<data encoding=\"base64\">" + base64(raw) + "</data>"},
        {"zlib", "<data encoding=\"base64\" compression=\"zlib\">" + base64(zlibBytes(raw, false)) + "</data>"},
        {"gzip", "<data encoding=\"base64\" compression=\"gzip\">" + base64(zlibBytes(raw, true)) + "</data>"},
        {"zstd", "<data encoding=\"base64\" compression=\"zstd\">" + base64(zstdBytes(raw)) + "</data>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText("m.tmx", mapXml(3, 2, kTile, kTile, sheet() + " <layer name=\"L\" width=\"3\" height=\"2\">" +
                                                          c.data + "</layer>\n"));
        const auto owner = import("m.tmx");
    const Imported& r = *owner;
        ASSERT_TRUE(r.ok) << r.error.text("m.tmx");
        // Tile 0 is the empty tile; the sheet's tiles follow it.
        EXPECT_EQ(cells(*r.map, 0), (std::vector<uint16_t>{1, 2, 3, 4, 0, 2}));
        // The empty tile plus the four of the sheet. Engine tile n is therefore sheet tile n - 1,
        // which is why tile 3 is compared with colour 2 below.
        ASSERT_EQ(r.tiles.tileCount(), 5);
        EXPECT_EQ(pixelAt(r.tiles, 0, 1, 1), 0u);
        EXPECT_EQ(pixelAt(r.tiles, 3, 1, 1), centreColour(2));
        EXPECT_STREQ(r.map->renderString(), "1E");
        EXPECT_STREQ(r.map->tilesetName(), "fallback.tix");
    }
}

// Two tilesets, one in a TSX file with margin, spacing and a colour key,
// renumbered into one; flipped and rotated cells become tiles of their own,
// each variant once.
TEST_F(TmxImport, TilesetsMergeAndFlipsBecomeTiles)
{
    // Margin 1 and spacing 2 make this sheet 2 + 3 * 4 + 2 * 2 = 18 pixels wide and 6 high, so an
    // import that ignored either would cut the tiles at the wrong places.
    RgbaImage spaced = tileSheet(kTile, kTile, 3, 3, 1, 2);
    // The colour key makes one pixel of the spaced sheet's tile 0 clear.
    uint8_t* keyed = &spaced.pixels[(1 * size_t{spaced.width} + 1 + 3) * 4];
    // The pixel at (4, 1) of the picture is (3, 0) of tile 0 once the margin is taken off. It gets
    // exactly the trans colour of the TSX file and stays clear of the marked corner at (0, 0).
    keyed[0] = 0xFF, keyed[1] = 0x00, keyed[2] = 0xFF;
    savePng("spaced.png", spaced);
    writeText("spaced.tsx", "<?xml version=\"1.0\"?>\n<tileset name=\"spaced\" tilewidth=\"4\" tileheight=\"4\" "
                            "margin=\"1\" spacing=\"2\"><image source=\"spaced.png\" trans=\"ff00ff\"/></tileset>\n");
    // The top three bits of a gid carry the flips: across, down, and diagonal, which swaps x and
    // y. They have to be masked off before the rest is used as a tile number.
    const uint32_t h = 0x80000000u, v = 0x40000000u, d = 0x20000000u;
    // With the second tileset starting at 5, gid 5 is its tile 0 and gid 7 its tile 2. The across
    // flip of gid 1 stands twice, to show that a variant already made is used again.
    const std::vector<uint32_t> gids = {1, 5, 7, 1 | h, 1 | v, 1 | d, 1 | h, 7 | h | v | d};
    writeText("m.tmx", mapXml(4, 2, kTile, kTile,
                              sheet() + " <tileset firstgid=\"5\" source=\"spaced.tsx\"/>\n" +
                                  csvLayer("L", 4, 2, gids)));
    const auto owner = import("m.tmx");
    const Imported& r = *owner;
    ASSERT_TRUE(r.ok) << r.error.text("m.tmx");
    // 1 empty + 4 + 3 tiles, then the four variants in the order met.
    ASSERT_EQ(r.tiles.tileCount(), 12);
    // The unflipped gids keep their numbers because the first tileset has exactly the four tiles
    // below firstgid 5. Variants are appended from 8 on, and the seventh cell returns to 8.
    EXPECT_EQ(cells(*r.map, 0), (std::vector<uint16_t>{1, 5, 7, 8, 9, 10, 8, 11}));
    EXPECT_EQ(pixelAt(r.tiles, 5, 1, 1), centreColour(0));  // spaced tile 0
    EXPECT_EQ(pixelAt(r.tiles, 5, 3, 0), 0u);               // its keyed pixel
    EXPECT_EQ(pixelAt(r.tiles, 7, 1, 1), centreColour(2));  // spaced tile 2
    // The marked corner pixel (0, 0) of sheet tile 0 moves with each flip.
    const uint32_t corner = pixelAt(r.tiles, 1, 0, 0);
    // If the corner had the tile's flat colour, the flip checks below would pass without any flip
    // having happened.
    ASSERT_NE(corner, pixelAt(r.tiles, 1, 1, 1));
    EXPECT_EQ(pixelAt(r.tiles, 8, 3, 0), corner);   // across
    EXPECT_EQ(pixelAt(r.tiles, 9, 0, 3), corner);   // down
    EXPECT_EQ(pixelAt(r.tiles, 10, 0, 0), corner);  // diagonal keeps the corner
    EXPECT_EQ(pixelAt(r.tiles, 10, 3, 0), pixelAt(r.tiles, 1, 0, 3));
    // The diagonal swap leaves the corner at (0, 0), the across flip takes it to (3, 0) and the
    // down flip from there to (3, 3).
    EXPECT_EQ(pixelAt(r.tiles, 11, 3, 3), pixelAt(r.tiles, 7, 0, 0));  // all three: a half turn
}

// Objects of any layer become entities at their cells; hidden layers leave
// the render string; groups are read through.
TEST_F(TmxImport, ObjectsBecomeEntitiesAndHiddenLayersAreNotDrawn)
{
    // The group holds a hidden layer and a visible one, so layers inside it must be counted in
    // document order along with A: B is layer 2 and C is layer 3. The objects cover a plain
    // position, a tile object and a point far outside the map.
    const std::string body = sheet() + csvLayer("A", 3, 2, {1, 1, 1, 1, 1, 1}) +
                             " <group name=\"g\">\n" + csvLayer("B", 3, 2, {0, 2, 0, 0, 0, 0}, "visible=\"0\"") +
                             csvLayer("C", 3, 2, {3, 0, 0, 0, 0, 0}) + " </group>\n"
                             " <objectgroup name=\"o\">\n"
                             "  <object id=\"1\" name=\"chest\" x=\"9\" y=\"5\" width=\"4\" height=\"4\"/>\n"
                             "  <object id=\"2\" gid=\"2\" name=\"tree with a long name here\" x=\"4\" y=\"8\" "
                             "width=\"4\" height=\"4\"/>\n"
                             "  <object id=\"3\" name=\"far\" x=\"-30\" y=\"900\"><point/></object>\n"
                             " </objectgroup>\n";
    writeText("m.tmx", mapXml(3, 2, kTile, kTile, body));
    const auto owner = import("m.tmx");
    const Imported& r = *owner;
    ASSERT_TRUE(r.ok) << r.error.text("m.tmx");
    EXPECT_EQ(r.map->layerCount(), 3);
    EXPECT_STREQ(r.map->renderString(), "13E");
    ASSERT_EQ(r.map->entityCount(), 3);
    EntityInfo e{};
    r.map->getEntity(e, 0);
    // Pixel positions are divided by the tile size and rounded down: 9 / 4 = 2 and 5 / 4 = 1.
    EXPECT_EQ(e.tileX, 2);
    EXPECT_EQ(e.tileY, 1);
    EXPECT_STREQ(e.name, "chest");
    EXPECT_EQ(e.speed, 4);
    r.map->getEntity(e, 1);  // a tile object stands on its bottom edge
    // The object's y of 8 is its lower edge, so it fills pixel rows 4 to 7, which is cell row 1;
    // taken as a top edge, 8 / 4 = 2 would lie below the two-row map.
    EXPECT_EQ(e.tileX, 1);
    EXPECT_EQ(e.tileY, 1);
    // The name is cut to its first 19 characters.
    EXPECT_STREQ(e.name, "tree with a long na");
    r.map->getEntity(e, 2);  // kept inside the map
    // x of -30 is raised to column 0, and y of 900 is lowered to the last row, 1.
    EXPECT_EQ(e.tileX, 0);
    EXPECT_EQ(e.tileY, 1);
}

// The size of an infinite map comes from its chunks, not from the width and height written on the
// map or layer, which both say 2 x 2 here.
TEST_F(TmxImport, InfiniteMapsTakeTheBoxOfTheirChunks)
{
    const std::string body = sheet() +
                             " <layer name=\"L\" width=\"2\" height=\"2\"><data encoding=\"csv\">\n"
                             "  <chunk x=\"-2\" y=\"-1\" width=\"2\" height=\"1\">1,2</chunk>\n"
                             "  <chunk x=\"1\" y=\"1\" width=\"1\" height=\"1\">3</chunk>\n"
                             " </data></layer>\n";
    writeText("m.tmx", mapXml(2, 2, kTile, kTile, body, "infinite=\"1\""));
    const auto owner = import("m.tmx");
    const Imported& r = *owner;
    ASSERT_TRUE(r.ok) << r.error.text("m.tmx");
    // The chunks reach from x -2 to 1 and from y -1 to 1, both ends included, which makes 4
    // columns and 3 rows.
    ASSERT_EQ(r.map->width(), 4);
    ASSERT_EQ(r.map->height(), 3);
    // The box's top left corner becomes cell (0, 0), so the chunk at (1, 1) moves to (3, 2), index
    // 2 * 4 + 3 = 11. Cells that no chunk covers are empty.
    EXPECT_EQ(cells(*r.map, 0), (std::vector<uint16_t>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
}

// Everything an engine map cannot hold, each refused with what and where;
// the map and tileset that were there stay.
TEST_F(TmxImport, RefusesWhatAnEngineMapCannotHold)
{
    savePng("big.png", tileSheet(8, 8, 1, 1));
    std::string objects;
    // One object more than the 255 entities that fit; the seven layers below likewise go one past
    // the limit of six.
    for (int i = 0; i < 256; ++i)
        objects += "<object id=\"" + std::to_string(i + 1) + "\" x=\"0\" y=\"0\"/>";
    std::string sevenLayers;
    for (int i = 1; i <= 7; ++i)
        sevenLayers += csvLayer("L" + std::to_string(i), 1, 1, {1});
    const std::string one = csvLayer("L", 1, 1, {1});
    struct Case {
        const char* what;
        std::string tmx;
        std::string message;
    };
    // Each document breaks one rule, and the expected text names the layer, cell or tileset at
    // fault where there is one. In "gid beyond", gid 9 less the first gid 1 is tile 8, while the
    // sheet ends at tile 3.
    const Case cases[] = {
        {"isometric", replaced(mapXml(1, 1, kTile, kTile, sheet() + one), "orthogonal", "isometric"),
         "the map is isometric; only orthogonal maps become engine maps"},
        {"7 layers", mapXml(1, 1, kTile, kTile, sheet() + sevenLayers),
         "the map has 7 tile layers ('L1', 'L2', 'L3', 'L4', 'L5', 'L6', 'L7'); an engine map holds at most 6"},
        {"tile sizes", mapXml(1, 1, kTile, kTile, sheet() + inlineTileset(5, "big", 8, 8, "big.png", 8, 8) + one),
         "tileset 'big' has 8x8 tiles, the map 4x4; an engine tileset has one tile size"},
        {"too wide", mapXml(70000, 1, kTile, kTile, sheet()),
         "the map is 70000x1 tiles; an engine map is 1 to 65535 tiles a side"},
        {"infinite too wide",
         mapXml(1, 1, kTile, kTile,
                sheet() + "<layer name=\"L\"><data encoding=\"csv\"><chunk x=\"-40000\" y=\"0\" width=\"1\" "
                          "height=\"1\">1</chunk><chunk x=\"40000\" y=\"0\" width=\"1\" height=\"1\">1</chunk>"
                          "</data></layer>",
                "infinite=\"1\""),
         "the infinite map's chunks span 80001x1 tiles; an engine map is at most 65535 tiles a side"},
        {"256 objects", mapXml(1, 1, kTile, kTile, sheet() + one + "<objectgroup name=\"crowd\">" + objects +
                                                            "</objectgroup>"),
         "object layer 'crowd' brings the objects past 255, the most entities an engine map holds"},
        {"compression",
         mapXml(1, 1, kTile, kTile,
                sheet() + "<layer name=\"L\" width=\"1\" height=\"1\"><data encoding=\"base64\" "
                          "compression=\"lzma\">AAAA</data></layer>"),
         "layer 'L': the compression 'lzma' is not supported (zlib, gzip or zstd)"},
        {"encoding",
         mapXml(1, 1, kTile, kTile,
                sheet() + "<layer name=\"L\" width=\"1\" height=\"1\"><data encoding=\"hex\">01</data></layer>"),
         "layer 'L': the encoding 'hex' is not supported (XML, CSV or base64)"},
        {"damaged zlib",
         mapXml(1, 1, kTile, kTile,
                sheet() + "<layer name=\"L\" width=\"1\" height=\"1\"><data encoding=\"base64\" "
                          "compression=\"zlib\">AAAAAAAA</data></layer>"),
         "layer 'L': the zlib data is damaged"},
        {"short data", mapXml(2, 1, kTile, kTile, sheet() + csvLayer("L", 2, 1, {1})), "layer 'L' has 1 of its 2 cells"},
        {"layer size", mapXml(2, 2, kTile, kTile, sheet() + csvLayer("L", 1, 1, {1})),
         "layer 'L' is 1x1, not the map's 2x2"},
        {"image layer",
         mapXml(1, 1, kTile, kTile, sheet() + one + "<imagelayer name=\"sky\"><image source=\"big.png\"/></imagelayer>"),
         "image layer 'sky': an engine map has tile layers only"},
        {"gid beyond", mapXml(1, 1, kTile, kTile, sheet() + csvLayer("L", 1, 1, {9})),
         "layer 'L' cell 0,0 holds tile 8 of tileset 'sheet', which has 4 tiles"},
        {"no tileset", mapXml(1, 1, kTile, kTile, sheet(3) + csvLayer("L", 1, 1, {2})),
         "layer 'L' cell 0,0 holds gid 2, which no tileset covers"},
        {"hex rotation", mapXml(1, 1, kTile, kTile, sheet() + csvLayer("L", 1, 1, {0x10000001u})),
         "layer 'L' cell 0,0 is rotated by 120 degrees, which only hexagonal maps know"},
        {"missing image", mapXml(1, 1, kTile, kTile, inlineTileset(1, "gone", kTile, kTile, "gone.png", 4, 4) + one),
         "cannot open the image"},
        {"not xml", "<map><layer", "not an XML file"},
        {"not a map", "<?xml version=\"1.0\"?><tileset/>", "not a TMX map (no map element)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText("m.tmx", c.tmx);
        auto map = std::make_unique<CMap>();
        // This name and the tile width of 5 mark the state before the import. The documents use
        // tiles 4 or 8 wide, so a tileset replaced before the refusal would show up in the checks
        // below.
        map->setMusicName("kept");
        CTileset tiles;
        tiles.makeNew(5, 7);
        InteropError error;
        EXPECT_FALSE(importTmx("m.tmx", "x.tix", *map, tiles, error));
        // Searched for as a part, so a reason may carry further detail around the expected words.
        EXPECT_NE(error.reason.find(c.message), std::string::npos) << error.reason;
        EXPECT_EQ(error.reason.find('\n'), std::string::npos);
        EXPECT_STREQ(map->musicName(), "kept");
        EXPECT_EQ(tiles.tileWidth(), 5);
    }
}

// A whole gzip-compressed file is read only up to the document limit, so a
// few kilobytes cannot expand into gigabytes; within the limit it imports.
TEST_F(TmxImport, AGzipFileStopsAtTheDocumentLimit)
{
    // The padding sits in a comment after the map element, so it adds to the document's length
    // without changing the map.
    const std::string xml = mapXml(1, 1, kTile, kTile, sheet() + csvLayer("L", 1, 1, {1})) + "<!--" +
                            std::string(200000, ' ') + "-->";
    const std::vector<uint8_t> packed = zlibBytes(std::vector<uint8_t>(xml.begin(), xml.end()), true);
    // The packed file must be smaller than the lowest limit tried; otherwise the refusal at 4096
    // could come from the file's own size and not from what it expands to.
    ASSERT_LT(packed.size(), 4096u);
    testing_support::writeBytes("m.tmx", packed);
    // The limit is inclusive: a document of exactly that many bytes is read, and one byte less
    // refuses it.
    const struct {
        size_t limit;
        bool ok;
    } cases[] = {{4096, false}, {xml.size() - 1, false}, {xml.size(), true}, {kTmxDocumentLimit, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        CMap map;
        CTileset tiles;
        InteropError error;
        EXPECT_EQ(importTmx("m.tmx", "x.tix", map, tiles, error, c.limit), c.ok) << error.reason;
        if (!c.ok) {
            EXPECT_NE(error.reason.find("the gzip data expands to more than"), std::string::npos) << error.reason;
        }
    }
}

// The gid is tile 1 with the diagonal bit alone. Swapping x and y would turn a 4 x 2 tile into a 2
// x 4 one, which does not fit a tileset of one tile size.
TEST_F(TmxImport, RotationNeedsSquareTiles)
{
    savePng("wide.png", tileSheet(4, 2, 1, 1));
    writeText("m.tmx", mapXml(1, 1, 4, 2, inlineTileset(1, "wide", 4, 2, "wide.png", 4, 2) +
                                              csvLayer("L", 1, 1, {0x20000001u})));
    const auto owner = import("m.tmx");
    const Imported& r = *owner;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.reason, "layer 'L' cell 0,0 is rotated, which tiles of 4x2 cannot be");
}

}  // namespace
