#include "editor/interop/map_picture.h"
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"
#include "tests/interop/tmx_fixture.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using testing_support::ScratchDir;

// Tiles of 2 x 2 pixels; tile t's pixels have red t * 10 + pixel and the
// alpha given.
void makeTiles(CTileset& ts, const std::vector<uint8_t>& alphas)
{
    ASSERT_TRUE(ts.resetTiles(4, 2, 2, static_cast<int32_t>(alphas.size())));
    for (int32_t t = 0; t < ts.tileCount(); ++t)
        for (int32_t i = 0; i < 4; ++i) {
            uint8_t* p = ts.tilePixels(t) + 4 * i;
            p[0] = static_cast<uint8_t>(t * 10 + i);
            p[1] = 1;
            p[2] = 2;
            p[3] = alphas[t];
        }
}

RgbaImage render(const CMap& map, const CTileset& ts, MapPictureOptions options = {})
{
    ScratchDir dir;
    InteropError error;
    EXPECT_TRUE(renderMapPictureFile(map, ts, options, "p.png", error)) << error.text("p.png");
    return tmx_fixture::loadPng("p.png");
}

// R, G, B, A of a picture pixel.
uint32_t at(const RgbaImage& image, uint32_t x, uint32_t y)
{
    uint32_t v = 0;
    std::memcpy(&v, &image.pixels[(size_t{y} * image.width + x) * 4], 4);
    return v;
}

uint32_t drawn(int32_t tile, int32_t pixel)
{
    return static_cast<uint32_t>(tile * 10 + pixel) | 1u << 8 | 2u << 16 | 0xFFu << 24;
}

class MapPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(map_->resize(3, 2));
        ASSERT_TRUE(map_->setLayerCount(2));
        // tiles: 0 opaque, 1 opaque, 2 half, 3 nearly clear, 4 nearly opaque
        makeTiles(tiles_, {255, 255, 100, 31, 225});
    }
    std::unique_ptr<CMap> map_ = std::make_unique<CMap>();
    CTileset tiles_;
};

// The render string's order; the first layer it names draws tile 0, every
// later one leaves it out; layers it does not name are not drawn.
TEST_F(MapPicture, LayersInRenderStringOrderWithTileZeroOnlyFirst)
{
    map_->setTile(0, 0, 0, 1);  // layer 1: tile 1, rest 0
    map_->setTile(1, 0, 1, 4);  // layer 2: tile 4 at (1,0), rest 0
    map_->setRenderString("21E");
    const RgbaImage p = render(*map_, tiles_);
    ASSERT_EQ(p.width, 6u);
    ASSERT_EQ(p.height, 4u);
    EXPECT_EQ(at(p, 0, 0), drawn(1, 0));  // layer 1 over layer 2's tile 0
    EXPECT_EQ(at(p, 2, 0), drawn(4, 0));  // layer 1's tile 0 leaves it
    EXPECT_EQ(at(p, 4, 2), drawn(0, 0));  // layer 2's tile 0, drawn first
    map_->setRenderString("1E");
    EXPECT_EQ(at(render(*map_, tiles_), 2, 0), drawn(0, 0));
    map_->setRenderString("E");
    EXPECT_EQ(at(render(*map_, tiles_), 0, 0), 0u);
    // A first layer left out still counts as drawn: the next skips tile 0.
    MapPictureOptions onlySecond;
    onlySecond.layers[1] = false;
    map_->setRenderString("21");
    const RgbaImage q = render(*map_, tiles_, onlySecond);
    EXPECT_EQ(at(q, 0, 0), drawn(1, 0));
    EXPECT_EQ(at(q, 4, 2), 0u);
}

// Alpha below 32 is never drawn, 32 to 224 on every other pixel (row plus
// column odd), above that always; tiles beyond the tileset draw nothing.
TEST_F(MapPicture, PixelsFollowTheDriversAlphaRule)
{
    map_->setTile(0, 0, 0, 2);
    map_->setTile(1, 0, 0, 3);
    map_->setTile(2, 0, 0, 4);
    map_->setTile(0, 1, 0, 99);
    const RgbaImage p = render(*map_, tiles_);
    EXPECT_EQ(at(p, 0, 0), 0u);
    EXPECT_EQ(at(p, 1, 0), drawn(2, 1));
    EXPECT_EQ(at(p, 0, 1), drawn(2, 2));
    EXPECT_EQ(at(p, 1, 1), 0u);
    EXPECT_EQ(at(p, 2, 0), 0u);
    EXPECT_EQ(at(p, 3, 1), 0u);
    EXPECT_EQ(at(p, 4, 0), drawn(4, 0));
    EXPECT_EQ(at(p, 0, 2), 0u);
}

TEST_F(MapPicture, PaletteIndexZeroIsClear)
{
    CTileset pal;
    ASSERT_TRUE(pal.resetTiles(1, 2, 2, 1));
    pal.tilePixels(0)[1] = 7;
    pal.palette()[21] = 63;  // entry 7 red
    const RgbaImage p = render(*map_, pal);
    EXPECT_EQ(at(p, 0, 0), 0u);
    EXPECT_EQ(at(p, 1, 0), 252u | 0xFFu << 24);
}

TEST_F(MapPicture, OverlaysDarkenEveryOtherPixelOfTheirCells)
{
    map_->setObstructed(0, 0, 1);
    map_->setZone(1, 0, 3);
    const int32_t e = map_->addEntity(2, 1);
    ASSERT_EQ(e, 0);
    map_->addEntity(9, 1);  // outside the map: no mark
    MapPictureOptions options;
    options.obstructions = true;
    options.zones = true;
    options.entities = true;
    const RgbaImage p = render(*map_, tiles_, options);
    const uint32_t black = 0xFFu << 24;
    EXPECT_EQ(at(p, 0, 0), drawn(0, 0));
    EXPECT_EQ(at(p, 1, 0), black);
    EXPECT_EQ(at(p, 0, 1), black);
    EXPECT_EQ(at(p, 3, 0), black);
    EXPECT_EQ(at(p, 5, 2), black);
    EXPECT_EQ(at(p, 4, 2), drawn(0, 0));
    EXPECT_EQ(at(p, 1, 2), drawn(0, 1));  // the unmarked cell (0, 1)
    options.obstructions = false;
    EXPECT_EQ(at(render(*map_, tiles_, options), 1, 0), drawn(0, 1));
}

TEST_F(MapPicture, RegionIsAPartOfTheWholeAndProgressReachesTheEnd)
{
    map_->setTile(2, 1, 0, 1);
    MapPictureOptions options;
    options.x = 1;
    options.y = 1;
    options.width = 2;
    options.height = 1;
    int64_t lastDone = 0;
    int64_t lastTotal = 0;
    options.progress = [&](int64_t done, int64_t total) {
        EXPECT_GT(done, lastDone);
        lastDone = done;
        lastTotal = total;
    };
    const RgbaImage p = render(*map_, tiles_, options);
    ASSERT_EQ(p.width, 4u);
    ASSERT_EQ(p.height, 2u);
    EXPECT_EQ(at(p, 2, 0), drawn(1, 0));
    EXPECT_EQ(lastDone, 2);
    EXPECT_EQ(lastTotal, 2);

    options.width = 3;  // one column past the map
    ScratchDir dir;
    InteropError error;
    EXPECT_FALSE(renderMapPictureFile(*map_, tiles_, options, "bad.png", error));
    EXPECT_EQ(error.reason, "the region 1,1,3,1 is not inside the map of 3x2 tiles");
    EXPECT_FALSE(testing_support::fileExists("bad.png"));
}

}  // namespace

namespace {

// A picture big enough that each batch is deflated in several slices comes
// back exactly through libpng.
TEST(PngRowWriter, SlicedBatchesMakeOneStreamThatReadsBack)
{
    ScratchDir dir;
    constexpr uint32_t kW = 1500;
    constexpr uint32_t kH = 420;
    std::vector<uint8_t> pixels(size_t{kW} * kH * 4);
    uint32_t v = 12345;
    for (size_t i = 0; i < pixels.size(); ++i) {
        v = v * 1103515245u + 12345u;
        pixels[i] = i % 7 == 0 ? static_cast<uint8_t>(v >> 24) : static_cast<uint8_t>(i / 4000);
    }
    CPngRowWriter writer;
    std::vector<uint8_t> file;
    const PngSink sink = [&file](const uint8_t* data, size_t size) {
        file.insert(file.end(), data, data + size);
        return true;
    };
    ASSERT_TRUE(writer.begin(kW, kH, sink, 1));
    for (uint32_t row = 0; row < kH; row += 140)
        ASSERT_TRUE(writer.writeRows(pixels.data() + size_t{row} * kW * 4, 140)) << writer.lastError();
    ASSERT_TRUE(writer.finish()) << writer.lastError();
    testing_support::writeBytes("big.png", file);
    const RgbaImage back = tmx_fixture::loadPng("big.png");
    ASSERT_EQ(back.width, kW);
    ASSERT_EQ(back.height, kH);
    EXPECT_TRUE(back.pixels == pixels);

    CPngRowWriter shortOne;
    ASSERT_TRUE(shortOne.begin(4, 4, sink));
    ASSERT_TRUE(shortOne.writeRows(pixels.data(), 3));
    EXPECT_FALSE(shortOne.writeRows(pixels.data(), 2));
    EXPECT_EQ(shortOne.lastError(), "more rows than the picture has");
}

}  // namespace
