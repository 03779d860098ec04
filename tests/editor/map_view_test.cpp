// The map view's pixels, read back from the main window's client surface.
#include "editor/core/commands.h"
#include "editor/render/cell_marks.h"
#include "editor/render/map_view.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/messages.h"
#include "platform/winsys/surface.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace editor_test {
namespace {

constexpr uint32_t kRed = 0xFF0000;     // tile 0
constexpr uint32_t kGreen = 0x00FF00;   // tile 1
constexpr uint32_t kBlue = 0x0000FF;    // tile 2
constexpr uint32_t kClear = 0x000000;

bool dark(uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) < 0x20 && ((rgb >> 8) & 0xFF) < 0x20 && (rgb & 0xFF) < 0x20;
}

class MapViewTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        ASSERT_TRUE(start());
        fillTile(0, 255, 0, 0);
        fillTile(1, 0, 255, 0);
        fillTile(2, 0, 0, 255);
        rebuildTiles();
    }
    void fillTile(int32_t tile, uint8_t r, uint8_t g, uint8_t b)
    {
        uint8_t* p = editor->tileset.tilePixels(tile);
        for (int32_t i = 0; i < 16 * 16; ++i) {
            p[i * 4 + 0] = r;
            p[i * 4 + 1] = g;
            p[i * 4 + 2] = b;
            p[i * 4 + 3] = 255;
        }
    }
    void rebuildTiles()
    {
        winsys::postMessage(editor->hwndMain, UM_TILESETCHANGED, 0, 0);
        pump();
    }
    void fillLayer(int32_t layer, uint16_t tile)
    {
        for (int32_t y = 0; y < editor->map.height(); ++y)
            for (int32_t x = 0; x < editor->map.width(); ++x)
                editor->map.setTile(x, y, layer, tile);
    }
    void fillColumn(int32_t layer, int32_t column, uint16_t tile)
    {
        for (int32_t y = 0; y < editor->map.height(); ++y)
            editor->map.setTile(column, y, layer, tile);
    }
    // The pixel at view x (row 0) of cell column `col` of the layer's tiles.
    uint32_t at(int32_t x, int32_t y = 0) const { return viewPixel(x, y); }
};

TEST_F(MapViewTest, RenderString1EDrawsTheFirstLayerOnlyWithTileZero)
{
    editor->map.setLayerCount(2);
    fillLayer(1, 1);
    editor->map.setRenderString("1E");
    paintView();
    EXPECT_EQ(at(0), kRed);
    EXPECT_EQ(at(300, 200), kRed);
}

TEST_F(MapViewTest, LaterLayersLeaveTileZeroOut)
{
    editor->map.setLayerCount(2);
    editor->map.setTile(0, 0, 0, 1);   // layer 1: green, then tile 0, then tile 0
    editor->map.setTile(2, 0, 1, 2);   // layer 2: blue in the third cell, tile 0 elsewhere
    editor->map.setRenderString("21");
    paintView();
    EXPECT_EQ(at(5), kGreen);
    EXPECT_EQ(at(20), kRed);    // layer 2's tile 0 shows through layer 1's
    EXPECT_EQ(at(40), kBlue);

    // With layer 2 hidden, layer 1 is still not the first: its tile 0 is left out.
    editor->map.setVisible(1, false);
    paintView();
    EXPECT_EQ(at(5), kGreen);
    EXPECT_EQ(at(20), kClear);
    EXPECT_EQ(at(40), kClear);

    // A '7' or '0' names no layer.
    editor->map.setVisible(1, true);
    editor->map.setRenderString("071");
    paintView();
    EXPECT_EQ(at(20), kRed);
}

struct ParallaxCase {
    int8_t mult;
    int8_t div;
    int32_t scrollX;
    int32_t firstColumn;
    int32_t x0;
};

class ParallaxTest : public MapViewTest, public ::testing::WithParamInterface<ParallaxCase> {};

TEST_P(ParallaxTest, FirstColumnLandsAtItsOffset)
{
    const ParallaxCase& c = GetParam();
    LayerInfo info{};
    editor->map.getLayerInfo(info, 0);
    info.parallaxMultX = c.mult;
    info.parallaxDivX = c.div;
    editor->map.setLayerInfo(info, 0);
    fillColumn(0, c.firstColumn, 2);
    fillColumn(0, c.firstColumn + 1, 1);
    editor->setScroll(c.scrollX, 0);
    paintView();
    EXPECT_EQ(at(0), kBlue);
    EXPECT_EQ(at(c.x0 + 15), kBlue);
    EXPECT_EQ(at(c.x0 + 16), kGreen);
    EXPECT_EQ(at(c.x0 + 32), kRed);
}

INSTANTIATE_TEST_SUITE_P(Offsets, ParallaxTest,
                         ::testing::Values(ParallaxCase{1, 1, 37, 2, -5}, ParallaxCase{1, 2, 100, 3, -2},
                                           ParallaxCase{2, 1, 20, 2, -8}, ParallaxCase{0, 1, 300, 0, 0}));

TEST_F(MapViewTest, LayerWithDivisorZeroFromAFileStaysInPlace)
{
    {
        auto map = std::make_unique<CMap>();
        for (int32_t y = 0; y < map->height(); ++y)
            map->setTile(0, y, 0, 2);
        ASSERT_TRUE(map->save("still.map"));
    }
    auto bytes = testing_support::readBytes("still.map");
    ASSERT_GT(bytes.size(), 207u);
    ASSERT_EQ(bytes[205], 1);   // one layer; its record follows
    bytes[207] = 0;             // parallaxDivX
    testing_support::writeBytes("still.map", bytes);
    ASSERT_TRUE(editor->map.load("still.map"));
    editor->setScroll(100, 0);
    paintView();
    EXPECT_EQ(at(0), kBlue);
    EXPECT_EQ(at(15), kBlue);
    EXPECT_EQ(at(16), kRed);
}

// Each mark has a dark outer and a light inner outline, so it shows on black
// and on white tiles; a zone's band has the zone's own colour and a cell of
// 16 pixels holds its number. Hidden overlays draw nothing.
TEST_F(MapViewTest, ObstructionAndZoneMarksShowOnDarkAndBrightTilesAndZonesHaveTheirOwnColour)
{
    constexpr uint32_t kWhite = 0xFFFFFF;
    for (const uint8_t v : {uint8_t{0}, uint8_t{255}}) {
        fillTile(3, v, v, v);
        rebuildTiles();
        fillLayer(0, 3);
        editor->map.setObstructed(0, 0, 1);
        editor->map.setZone(2, 1, 1);   // cells (2, 1) and (3, 1): view x 32 and 48, y 16
        editor->map.setZone(3, 1, 2);
        editor->map.setVisible(6, true);
        editor->map.setVisible(7, true);
        paintView();
        // The driver keeps tile pixels of pure black off its colour key, so
        // the tile shows as a cell far from the marks does.
        const uint32_t tile = at(200, 100);
        ASSERT_TRUE(v ? tile == kWhite : dark(tile)) << std::hex << tile;
        const auto name = [&](const char* what) { return std::string(what) + (v ? " on white" : " on black"); };
        EXPECT_EQ(at(0, 0), kClear) << name("obstruction, outer outline");
        EXPECT_EQ(at(1, 5), kWhite) << name("obstruction, inner outline");
        EXPECT_EQ(at(17, 0), tile) << name("a free cell");
        for (int32_t zone : {1, 2}) {
            const int32_t x = 16 + zone * 16;
            EXPECT_EQ(at(x, 16), kClear) << name("zone, outer outline");
            EXPECT_EQ(at(x + 1, 20), kWhite) << name("zone, inner outline");
            EXPECT_EQ(at(x + 2, 20), zoneColour(zone)) << name("zone band");
            EXPECT_EQ(at(x + 3, 27), zoneColour(zone)) << name("zone band");
        }
        EXPECT_NE(zoneColour(1), zoneColour(2));
        // "1" on its dark plate at the centre of the 16-pixel cell: the
        // glyph's top is its middle column, with the plate left of it.
        EXPECT_EQ(at(32 + 5 + 2, 16 + 4 + 1), zoneColour(1)) << name("the zone's number");
        EXPECT_EQ(at(32 + 5 + 1, 16 + 4 + 1), kClear) << name("the number's plate");

        editor->map.setVisible(6, false);
        editor->map.setVisible(7, false);
        paintView();
        EXPECT_EQ(at(0, 0), tile);
        EXPECT_EQ(at(34, 20), tile);
        editor->map.setObstructed(0, 0, 0);
        editor->map.setZone(2, 1, 0);
        editor->map.setZone(3, 1, 0);
    }
}

// Every zone's colour stands apart from the next numbers' and from the
// outlines.
TEST(ZoneColours, NeighboursDifferAndNoneIsBlackOrWhite)
{
    const auto distance = [](uint32_t a, uint32_t b) {
        int32_t d = 0;
        for (int32_t shift : {0, 8, 16})
            d += std::abs(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF));
        return d;
    };
    for (int32_t z = 1; z < 255; ++z) {
        EXPECT_GE(distance(zoneColour(z), zoneColour(z + 1)), 150) << z;
        EXPECT_GE(distance(zoneColour(z), 0x000000), 255) << z;
        EXPECT_GE(distance(zoneColour(z), 0xFFFFFF), 200) << z;
    }
}

TEST_F(MapViewTest, EntityMarksAreCutAtTheViewEdges)
{
    fillLayer(0, 1);
    editor->map.addEntity(0, 0);
    editor->map.addEntity(37, 5);
    editor->setEditMode(8);
    editor->setScroll(8, 8);
    paintView();
    // The first mark starts at (-8, -8): the view shows its lower right quarter.
    EXPECT_EQ(at(0, 0), kGreen);
    EXPECT_TRUE(dark(at(1, 0)));
    EXPECT_TRUE(dark(at(7, 0)));
    EXPECT_EQ(at(8, 1), kGreen);
    // The second lies at (584, 72), its right part beyond a 600-pixel view.
    ASSERT_EQ(editor->viewWidth, 600);
    EXPECT_TRUE(dark(at(585, 72)));
    EXPECT_TRUE(dark(at(599, 72)));
    EXPECT_EQ(at(583, 73), kGreen);
}

TEST_F(MapViewTest, OverlayOnANarrowMapResetsTheHorizontalScroll)
{
    editor->map.resize(20, 60);
    fillLayer(0, 1);
    fillColumn(0, 6, 2);
    editor->setEditMode(6);
    pump();
    editor->scrollX = 100;   // one frame only, the one paintView asks for
    editor->scrollY = 20;
    paintView();
    // This frame's layer still used scroll 100; the overlay then reset it.
    EXPECT_EQ(at(0), kBlue);
    EXPECT_EQ(editor->scrollX, 0);
    EXPECT_EQ(editor->scrollY, 20);
    paintView();
    EXPECT_EQ(at(0), kGreen);
    EXPECT_EQ(at(96), kBlue);
}

// The frame around the map lies on the first pixels past its last cell, at
// 1x, scrolled and zoomed, and never over a cell.
TEST_F(MapViewTest, BorderRunsJustOutsideTheMapsLastCell)
{
    constexpr uint32_t kBorder = uint32_t{kMapBorderGrey} * 0x010101;
    struct Case {
        int32_t width, height, scrollX, zoom;
        int32_t right, bottom;   // the border's column and row in view pixels
    };
    for (const Case c : {Case{20, 10, 0, 1, 320, 160}, Case{60, 10, 400, 1, 560, 160}, Case{10, 5, 0, 2, 320, 160}}) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(editor->map.resize(c.width, c.height));
        fillLayer(0, 1);
        editor->setZoom(c.zoom);
        editor->setScroll(c.scrollX, 0);
        pump();
        ASSERT_EQ(editor->scrollX, c.scrollX);
        paintView();
        const int32_t thick = c.zoom;
        EXPECT_EQ(at(c.right - 1, 0), kGreen);
        EXPECT_EQ(at(c.right, 0), kBorder);
        EXPECT_EQ(at(c.right + thick - 1, c.bottom / 2), kBorder);
        EXPECT_EQ(at(c.right + thick, 0), kClear);
        EXPECT_EQ(at(0, c.bottom - 1), kGreen);
        EXPECT_EQ(at(0, c.bottom), kBorder);
        EXPECT_EQ(at(c.right / 2, c.bottom + thick - 1), kBorder);
        EXPECT_EQ(at(0, c.bottom + thick), kClear);
        EXPECT_EQ(at(c.right, c.bottom), kBorder);   // the corner is closed
        EXPECT_EQ(at(c.right + thick, c.bottom + thick), kClear);
    }
}

}  // namespace
}  // namespace editor_test
