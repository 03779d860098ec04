// The driver binding, CGfxImage, CGrowArray and CTileImageCache against the
// recording stand-in driver.
#include "editor/render/gfx_api.h"
#include "editor/render/gfx_image.h"
#include "editor/render/grow_array.h"
#include "editor/render/tile_image_cache.h"
#include "editor/tileset/tileset.h"
#include "tests/editor/recording_driver.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using editor_test::RecordingDriver;
using editor_test::testDriverPath;
using testing_support::ScratchDir;

namespace {

TEST(DriverBinding, BindsEveryExportAndShutsDownOnceOnUnload)
{
    ScratchDir scratch;
    RecordingDriver driver;
    ASSERT_TRUE(loadGfxDriver(driver.path().c_str()));
    EXPECT_TRUE(gfxDriverLoaded());
    EXPECT_EQ(gfx.gfxGetVersion(), 1);
    EXPECT_TRUE(gfx.gfxInit(nullptr, 600, 450, 16, false));
    EXPECT_FALSE(gfx.gfxPaletteMorph(1, 2, 3));
    EXPECT_EQ(driver.count("gfxPaletteMorph"), 1);

    // The second unload must find nothing left to do: a repeated gfxShutdown would raise the count
    // below to 2.
    unloadGfxDriver();
    unloadGfxDriver();
    EXPECT_FALSE(gfxDriverLoaded());
    EXPECT_EQ(driver.count("gfxShutdown"), 1);
    // The table is inert again: nothing reaches the driver.
    const size_t before = driver.calls().size();
    // With no driver bound, image creation yields handle 0, and the unchanged call count shows
    // that the table itself gave the answer.
    EXPECT_EQ(gfx.gfxCreateImage(4, 4), 0u);
    EXPECT_EQ(driver.calls().size(), before);
}

class IncompleteDriver : public ::testing::TestWithParam<const char*> {};

TEST_P(IncompleteDriver, IsRefusedAndUnloaded)
{
    ScratchDir scratch;
    EXPECT_FALSE(loadGfxDriver(testDriverPath(GetParam()).c_str()));
    EXPECT_FALSE(gfxDriverLoaded());
    EXPECT_EQ(testing_support::readText("driver_unloaded.txt"), std::string(GetParam()) + "\n");
    // A loaded driver answers 1 in the first test. The 0 here shows that a refused load leaves no
    // entry pointing into the unloaded library, even when most names were found.
    EXPECT_EQ(gfx.gfxGetVersion(), 0);
}

INSTANTIATE_TEST_SUITE_P(MissingOneName, IncompleteDriver,
                         ::testing::Values("no_gfxGetVersion", "no_gfxRect", "no_gfxPaletteMorph"));

TEST(DriverBinding, RefusesAPathThatNamesNoFile)
{
    ScratchDir scratch;
    EXPECT_FALSE(loadGfxDriver("SYS\\NOSUCH.DLL"));
    EXPECT_FALSE(gfxDriverLoaded());
}

TEST(GrowArray, GrowsInWholeChunksAndFreesAtZero)
{
    CGrowArray array;
    EXPECT_EQ(array.growBy(), 256);
    // 300 elements do not fit one chunk of 256, so append has to move the data once, to 2 x 256 =
    // 512 places. The values i * 3 make a lost or shifted element visible: index 255, the last of
    // the first chunk, holds 765 and index 299 holds 897.
    for (uint32_t i = 0; i < 300; ++i)
        *array.append() = i * 3;
    EXPECT_EQ(array.size(), 300);
    EXPECT_EQ(array.capacityChunks(), 2);
    EXPECT_EQ(array[0], 0u);
    EXPECT_EQ(array[255], 765u);
    EXPECT_EQ(array[299], 897u);   // kept across the move to two chunks

    // 513 is one more than two chunks hold, so a third is taken. Index 512 is the first element of
    // that chunk and must read as zero though nothing was written to it.
    ASSERT_TRUE(array.resize(513));
    EXPECT_EQ(array.capacityChunks(), 3);
    EXPECT_EQ(array[299], 897u);
    EXPECT_EQ(array[512], 0u);
    ASSERT_TRUE(array.resize(0));
    EXPECT_EQ(array.capacityChunks(), 0);
    EXPECT_EQ(array.data(), nullptr);
}

// Binds the recording driver around each test. Images and caches are locals of the test bodies, so
// they are destroyed before TearDown unloads the driver and their frees still reach it. The driver
// object is a member and outlives the unload.
class DriverImages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(loadGfxDriver(driver.path().c_str())); }
    void TearDown() override { unloadGfxDriver(); }

    ScratchDir scratch;
    RecordingDriver driver;
};

TEST_F(DriverImages, ImageFromIndicesIsOpaqueAndShadeIsHalfBlack)
{
    uint8_t palette[768] = {};
    palette[0] = 10;   // entry 0: (10, 20, 30)
    palette[1] = 20;
    palette[2] = 30;
    palette[3] = 63;   // entry 1: (63, 63, 63)
    palette[4] = 63;
    palette[5] = 63;
    const uint8_t indices[2] = {0, 1};
    {
        CGfxImage image;
        image.setPixels(indices, palette, 2, 1);
        // Palette components run from 0 to 63 and are multiplied by 4: (10, 20, 30) becomes 28,
        // 50, 78 in hex and 63 becomes FC. The pixel is written with alpha on top, then blue,
        // green and red, which gives FF785028. The numbers before the pixels are the handle, the
        // width and the height.
        EXPECT_EQ(driver.callsStartingWith("gfxCopyPixelData").back(), "gfxCopyPixelData 1 2 1 FF785028 FFFCFCFC");

        image.makeShade(16, 16);   // replaces the image
        EXPECT_EQ(driver.callsStartingWith("gfxFreeImage").back(), "gfxFreeImage 1");
        const std::string shade = driver.callsStartingWith("gfxCopyPixelData").back();
        // The prefix fixes the new handle, the size and the first two pixels: alpha 80 over black.
        EXPECT_EQ(shade.rfind("gfxCopyPixelData 2 16 16 80000000 80000000", 0), 0u);
        // The search starts behind the size and runs to the end of the line, so a digit other than
        // 8 or 0 in one of the 256 pixels would be found.
        EXPECT_EQ(shade.find_first_not_of("80 ", std::string("gfxCopyPixelData 2 16 16").size()),
                  std::string::npos);

        image.fill(0x123456);
        // The driver gets the colour unchanged, and the recording prints it in decimal: 0x123456
        // is 1193046. The rectangle covers the whole 16 x 16 image.
        EXPECT_EQ(driver.callsStartingWith("gfxRect").back(), "gfxRect 2 0 0 16 16 1193046 1");
        // A negative position is passed on as it is; the image does no clipping of its own.
        image.blit(5, -3);
        EXPECT_EQ(driver.callsStartingWith("gfxBlitImage").back(), "gfxBlitImage 2 5 -3 1");
    }
    // Destruction frees; a freed or empty image neither frees nor draws again.
    EXPECT_EQ(driver.count("gfxFreeImage"), 2);
    CGfxImage empty;
    empty.blit(0, 0);
    empty.free();
    EXPECT_EQ(driver.count("gfxBlitImage"), 1);
    EXPECT_EQ(driver.count("gfxFreeImage"), 2);
}

TEST_F(DriverImages, CacheHoldsOneImagePerTileWithIndexZeroSeeThrough)
{
    uint8_t palette[768] = {};
    palette[0] = 63;   // entry 0 would be white, but it is see-through in tiles
    palette[1] = 63;
    palette[2] = 63;
    palette[6] = 1;    // entry 2: (1, 2, 3)
    palette[7] = 2;
    palette[8] = 3;
    // Tiles are 1 x 1 with one byte per pixel, so each byte is a whole tile: tile 0 uses index 0
    // and the other 299 use index 2.
    std::vector<uint8_t> indices(300, 2);
    indices[0] = 0;
    CTileImageCache cache;
    cache.build(indices.data(), palette, 1, 1, 300);
    EXPECT_EQ(cache.tileCount(), 300);
    EXPECT_EQ(cache.images().size(), 300);
    // The handles sit in a CGrowArray, so 300 of them take two chunks of 256.
    EXPECT_EQ(cache.images().capacity(), 512);
    EXPECT_EQ(driver.count("gfxCreateImage"), 300);
    const auto copies = driver.callsStartingWith("gfxCopyPixelData");
    ASSERT_EQ(copies.size(), 300u);
    // Index 0 keeps its colour, 63 * 4 = FC in each component, but gets alpha 0. Index 2 gets
    // alpha FF, and (1, 2, 3) becomes 04, 08, 0C.
    EXPECT_EQ(copies[0], "gfxCopyPixelData 1 1 1 00FCFCFC");
    EXPECT_EQ(copies[1], "gfxCopyPixelData 2 1 1 FF0C0804");

    // 299 is the last valid tile, and 300 and -1 lie just outside on either side. Only the first
    // call may reach the driver; its handle is 300 because handles count from 1 here.
    cache.blitTile(7, 8, 299);
    cache.blitTile(7, 8, 300);
    cache.blitTile(7, 8, -1);
    EXPECT_EQ(driver.callsStartingWith("gfxBlitImage"), std::vector<std::string>{"gfxBlitImage 300 7 8 1"});

    // A build without tiles or data keeps the images; a real one frees them first.
    cache.build(indices.data(), palette, 1, 1, 0);
    cache.build(nullptr, nullptr, 1, 1, 5);
    cache.build(indices.data(), palette, 0, 1, 5);
    EXPECT_EQ(cache.tileCount(), 300);
    EXPECT_EQ(driver.count("gfxFreeImage"), 0);
    // The smaller build frees all 300 old images before making two, and the handle array shrinks
    // back to one chunk.
    cache.build(indices.data(), palette, 1, 1, 2);
    EXPECT_EQ(driver.count("gfxFreeImage"), 300);
    EXPECT_EQ(cache.images().capacity(), 256);

    cache.freeAll();
    // The 300 frees of the rebuild plus the two images it had made.
    EXPECT_EQ(driver.count("gfxFreeImage"), 302);
    EXPECT_EQ(cache.tileWidth(), 0);
    cache.blitTile(0, 0, 0);
    EXPECT_EQ(driver.count("gfxBlitImage"), 1);
}

TEST_F(DriverImages, CacheFromTrueColourTilesetUploadsThePixelsAsTheyAre)
{
    CTileset tileset;
    ASSERT_TRUE(tileset.resetTiles(4, 2, 1, 2));
    // Two tiles of 2 x 1 pixels at 4 bytes each make 16 bytes. The first byte of a pixel is its
    // lowest, so 1, 2, 3, 4 is uploaded as 04030201, and a pixel of four zero bytes stays
    // 00000000.
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0};
    std::copy(bytes, bytes + 16, tileset.pixels());
    CTileImageCache cache;
    EXPECT_TRUE(cache.buildFromTileset(tileset));
    const auto copies = driver.callsStartingWith("gfxCopyPixelData");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0], "gfxCopyPixelData 1 2 1 04030201 08070605");
    EXPECT_EQ(copies[1], "gfxCopyPixelData 2 2 1 0C0B0A09 00000000");

    // Once the last tile is gone the cache holds nothing to draw.
    tileset.deleteTile(1);
    tileset.deleteTile(0);
    ASSERT_EQ(tileset.tileCount(), 0);
    // A tileset without tiles still counts as a successful build, unlike build() with a count of
    // 0, which keeps the old images.
    EXPECT_TRUE(cache.buildFromTileset(tileset));
    EXPECT_EQ(driver.count("gfxFreeImage"), 2);
    EXPECT_EQ(cache.tileCount(), 0);
    cache.blitTile(0, 0, 0);
    EXPECT_EQ(driver.count("gfxBlitImage"), 0);
}

// What the cache shows for each tile: the pixels last uploaded to the image
// it holds for that tile, as the recording driver wrote them down.
std::vector<std::string> shownTiles(const RecordingDriver& driver, const CTileImageCache& cache)
{
    // Keyed by the handle as text. The calls are read in the order they were made, so a later
    // upload to the same handle replaces the earlier one.
    std::map<std::string, std::string> uploads;
    for (const std::string& call : driver.callsStartingWith("gfxCopyPixelData")) {
        // 17 is the length of "gfxCopyPixelData " with its space, so the handle starts there. From
        // "gfxCopyPixelData 2 1 1 FF0C0804" the key is "2" and the value "1 1 FF0C0804".
        const size_t handleEnd = call.find(' ', 17);
        uploads[call.substr(17, handleEnd - 17)] = call.substr(handleEnd + 1);
    }
    std::vector<std::string> shown;
    for (int32_t i = 0; i < cache.tileCount(); ++i)
        shown.push_back(uploads[std::to_string(cache.images()[i])]);
    return shown;
}

// The same from the tileset: what a build from nothing would upload.
std::vector<std::string> expectedTiles(const CTileset& ts)
{
    std::vector<std::string> out;
    // Reading must go through const access: asking for the writable pixels() alone counts as a
    // change to every tile, as the "writable array" step below shows, and would upset the counts
    // of the next build.
    const CTileset& t = ts;
    for (int32_t i = 0; i < t.tileCount(); ++i) {
        std::string line = std::to_string(t.tileWidth()) + " " + std::to_string(t.tileHeight());
        const uint8_t* p = t.tilePixels(i);
        for (int32_t k = 0; k < t.tileWidth() * t.tileHeight(); ++k) {
            uint32_t v = 0;
            // Four-byte pixels are joined with the first byte lowest, free of the machine's byte
            // order. Palette pixels go through the same conversion as the cache's, with alpha 0
            // for index 0 and 255 for the others.
            if (t.bytesPerPixel() == 4)
                v = uint32_t{p[4 * k]} | uint32_t{p[4 * k + 1]} << 8 | uint32_t{p[4 * k + 2]} << 16 |
                    uint32_t{p[4 * k + 3]} << 24;
            else
                v = paletteToPixel(t.palette().data(), p[k], p[k] == 0 ? 0 : 255);
            // Room for the space, eight hex digits and the closing zero.
            char hex[10];
            std::snprintf(hex, sizeof hex, " %08X", v);
            line += hex;
        }
        out.push_back(line);
    }
    return out;
}

// `count` 2 x 1 true-colour tiles, each of its own bytes.
bool numberTiles(CTileset& ts, int32_t count)
{
    if (!ts.resetTiles(4, 2, 1, count))
        return false;
    // A tile is 2 x 1 x 4 = 8 bytes, so b / 8 is its number: tile 0 is filled with 1, tile 5 with
    // 6. The values stay distinct for up to 256 tiles.
    for (size_t b = 0; b < ts.pixelBytes(); ++b)
        ts.pixels()[b] = static_cast<uint8_t>(b / 8 + 1);
    return true;
}

TEST_F(DriverImages, CacheRemakesOnlyTheImagesOfChangedTilesAndShowsTheSame)
{
    CTileset ts;
    ASSERT_TRUE(numberTiles(ts, 6));
    CTileImageCache cache;
    ASSERT_TRUE(cache.buildFromTileset(ts));
    EXPECT_EQ(driver.count("gfxCreateImage"), 6);

    // Nothing changed: the driver hears nothing.
    const size_t before = driver.calls().size();
    ASSERT_TRUE(cache.buildFromTileset(ts));
    EXPECT_EQ(driver.calls().size(), before);

    // Copied before the steps run, so the pastes keep using the first tile's pixels even after
    // that tile has been deleted.
    CTileBuffer buffer;
    ts.copyTile(buffer, 0);
    struct Step {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; what they need
        // comes in as arguments.
        void (*apply)(CTileset&, const CTileBuffer&);
        int made;
        int freed;
    };
    // The steps build on one another, so their order matters. The tile count goes from 6 to 8 with
    // the two inserts, back to 6 with the two deletes, then to 4 with the new depth and 100 with
    // the load. The last two columns are the images made and freed by that one step.
    const Step steps[] = {
        {"paste", [](CTileset& t, const CTileBuffer& b) { t.pasteTile(b, 3); }, 1, 1},
        {"transparent paste", [](CTileset& t, const CTileBuffer& b) { t.pasteTileTransparent(b, 5); }, 1, 1},
        {"insert", [](CTileset& t, const CTileBuffer&) { t.insertTile(2); }, 1, 0},
        {"insert at the end", [](CTileset& t, const CTileBuffer&) { t.insertTile(t.tileCount()); }, 1, 0},
        {"delete", [](CTileset& t, const CTileBuffer&) { t.deleteTile(0); }, 0, 1},
        {"delete and paste", [](CTileset& t, const CTileBuffer& b) { t.deleteTile(4); t.pasteTile(b, 1); }, 1, 2},
        {"writable tile", [](CTileset& t, const CTileBuffer&) { t.tilePixels(2)[0] = 0x77; }, 1, 1},
        {"writable array", [](CTileset& t, const CTileBuffer&) { (void)t.pixels(); }, 6, 6},
        {"new depth", [](CTileset& t, const CTileBuffer&) { ASSERT_TRUE(t.resetTiles(1, 2, 1, 4)); }, 4, 6},
        {"palette", [](CTileset& t, const CTileBuffer&) { t.palette()[4] = 9; }, 4, 4},
        {"paletted paste",
         [](CTileset& t, const CTileBuffer&) {
             CTileBuffer indices;
             t.copyTile(indices, 0);
             // Changes the second pixel to palette entry 1, whose green component is the byte 4
             // set to 9 one step earlier.
             indices.setPixel(1, 0, 1);
             t.pasteTile(indices, 2);
         },
         1, 1},
        {"load", [](CTileset& t, const CTileBuffer&) { t.makeNew(2, 1); }, 100, 4},
    };
    for (const Step& step : steps) {
        const int made = driver.count("gfxCreateImage");
        const int freed = driver.count("gfxFreeImage");
        step.apply(ts, buffer);
        ASSERT_TRUE(cache.buildFromTileset(ts)) << step.what;
        EXPECT_EQ(driver.count("gfxCreateImage") - made, step.made) << step.what;
        EXPECT_EQ(driver.count("gfxFreeImage") - freed, step.freed) << step.what;
        EXPECT_EQ(cache.tileCount(), ts.tileCount()) << step.what;
        // The counts alone would miss an image left at the wrong index after an insert or delete,
        // so the pixels shown for each tile are compared too.
        EXPECT_EQ(shownTiles(driver, cache), expectedTiles(ts)) << step.what;
    }

    // A build from other data forgets the tileset: the next build from it
    // makes every image.
    const uint32_t pixel = 0x11223344;
    cache.build(&pixel, nullptr, 1, 1, 1);
    const int made = driver.count("gfxCreateImage");
    ASSERT_TRUE(cache.buildFromTileset(ts));
    EXPECT_EQ(driver.count("gfxCreateImage") - made, ts.tileCount());
    EXPECT_EQ(shownTiles(driver, cache), expectedTiles(ts));
}

// Changed tiles are found wherever they lie among many unchanged ones: at
// either end, on both sides of a run of unchanged stamps, one beside another.
TEST_F(DriverImages, CacheFindsEveryChangedTileAmongManyUnchanged)
{
    CTileset ts;
    ASSERT_TRUE(numberTiles(ts, 40));
    CTileImageCache cache;
    ASSERT_TRUE(cache.buildFromTileset(ts));
    CTileBuffer buffer;
    ts.copyTile(buffer, 7);
    // No tile appears in two sets, and tile 7, the source of the pastes, appears in none. The
    // pastes add up from one set to the next, but each rebuild may remake only the tiles pasted
    // since the last.
    const std::vector<int32_t> sets[] = {{0}, {39}, {15, 16}, {17, 31, 32}, {1, 2, 3, 38}, {20}};
    for (const std::vector<int32_t>& pasted : sets) {
        const int made = driver.count("gfxCreateImage");
        const int freed = driver.count("gfxFreeImage");
        for (const int32_t at : pasted)
            ts.pasteTile(buffer, at);
        ASSERT_TRUE(cache.buildFromTileset(ts));
        const int count = static_cast<int>(pasted.size());
        EXPECT_EQ(driver.count("gfxCreateImage") - made, count) << pasted.front();
        EXPECT_EQ(driver.count("gfxFreeImage") - freed, count) << pasted.front();
        EXPECT_EQ(shownTiles(driver, cache), expectedTiles(ts)) << pasted.front();
    }
}

// Two caches of one tileset (the main window's and the tile selector's) hold
// one driver image per tile between them, and each shows the tileset as it
// was when it was last built.
TEST_F(DriverImages, CachesOfOneTilesetShareTheirImages)
{
    for (const uint8_t depth : {uint8_t{4}, uint8_t{1}}) {
        // Forgets the calls of the previous depth, so the absolute counts below start from zero in
        // each round.
        driver.clear();
        CTileset ts;
        ASSERT_TRUE(ts.resetTiles(depth, 2, 2, 5));
        // Tile n is filled with n + 1, so at depth 1 no tile uses the see-through index 0.
        for (size_t b = 0; b < ts.pixelBytes(); ++b)
            ts.pixels()[b] = static_cast<uint8_t>(b / ts.tileBytes() + 1);
        ts.palette()[3] = 40;
        {
            // The block ends the life of both caches before the final check, which needs their
            // last images released.
            CTileImageCache main;
            CTileImageCache selector;
            ASSERT_TRUE(main.buildFromTileset(ts));
            ASSERT_TRUE(selector.buildFromTileset(ts));
            EXPECT_EQ(driver.count("gfxCreateImage"), 5) << int(depth);
            for (int32_t i = 0; i < 5; ++i)
                EXPECT_EQ(main.images()[i], selector.images()[i]) << int(depth);

            // A pasted tile: the first rebuild makes its image, the second
            // takes it and lets the old one go.
            CTileBuffer buffer;
            ts.copyTile(buffer, 0);
            ts.pasteTile(buffer, 2);
            ASSERT_TRUE(main.buildFromTileset(ts));
            EXPECT_EQ(driver.count("gfxCreateImage"), 6) << int(depth);
            // The selector still holds the old image of tile 2, so it cannot be freed until the
            // selector is rebuilt too.
            EXPECT_EQ(driver.count("gfxFreeImage"), 0) << int(depth);
            EXPECT_NE(shownTiles(driver, selector), expectedTiles(ts)) << "the selector shows its last build";
            ASSERT_TRUE(selector.buildFromTileset(ts));
            EXPECT_EQ(driver.count("gfxCreateImage"), 6) << int(depth);
            EXPECT_EQ(driver.count("gfxFreeImage"), 1) << int(depth);
            EXPECT_EQ(shownTiles(driver, main), expectedTiles(ts)) << int(depth);
            EXPECT_EQ(shownTiles(driver, selector), expectedTiles(ts)) << int(depth);

            // A new palette changes every image of a palette tileset.
            ts.palette()[3] = 41;
            ASSERT_TRUE(main.buildFromTileset(ts));
            ASSERT_TRUE(selector.buildFromTileset(ts));
            // The five new images are made by the first rebuild and taken over by the second,
            // which releases the five old ones. The totals are 11 made and 6 freed at depth 1,
            // while at depth 4 the palette plays no part and they stay 6 and 1.
            const int remade = depth == 1 ? 5 : 0;
            EXPECT_EQ(driver.count("gfxCreateImage"), 6 + remade) << int(depth);
            EXPECT_EQ(driver.count("gfxFreeImage"), 1 + remade) << int(depth);
            EXPECT_EQ(shownTiles(driver, selector), expectedTiles(ts)) << int(depth);

            main.freeAll();
            EXPECT_EQ(driver.count("gfxFreeImage"), 1 + remade) << "the selector still shows them";
            selector.blitTile(0, 0, 4);
            EXPECT_EQ(driver.callsStartingWith("gfxBlitImage").back(),
                      "gfxBlitImage " + std::to_string(selector.images()[4]) + " 0 0 1");
        }
        EXPECT_EQ(driver.count("gfxFreeImage"), driver.count("gfxCreateImage")) << int(depth);
    }
}

// Thousands of shared images made and let go in a scattered order: both
// caches keep finding the same images, and each image made is freed once.
TEST_F(DriverImages, ManySharedImagesComeAndGoInAnyOrder)
{
    driver.clear();
    CTileset ts;
    ASSERT_TRUE(ts.resetTiles(4, 1, 1, 3000));
    for (size_t b = 0; b < ts.pixelBytes(); ++b)
        ts.pixels()[b] = static_cast<uint8_t>(b * 7 + 1);
    {
        CTileImageCache main;
        CTileImageCache selector;
        ASSERT_TRUE(main.buildFromTileset(ts));
        ASSERT_TRUE(selector.buildFromTileset(ts));
        CTileBuffer buffer;
        for (int32_t round = 0; round < 4; ++round) {
            ts.copyTile(buffer, round);
            // 1237 has no factor in common with 3000, so different i give different tiles, in a
            // scattered order: round 0 pastes at 0, 711, 1422 and so on. The step widens from 3 to
            // 6, which means 1000, 750, 600 and 500 pastes in the four rounds.
            for (int32_t i = round; i < ts.tileCount(); i += 3 + round)
                ts.pasteTile(buffer, (i * 1237) % ts.tileCount());
            ASSERT_TRUE(main.buildFromTileset(ts));
            ASSERT_TRUE(selector.buildFromTileset(ts));
            for (int32_t i = 0; i < ts.tileCount(); ++i)
                ASSERT_EQ(main.images()[i], selector.images()[i]) << round << " " << i;
        }
        EXPECT_EQ(shownTiles(driver, selector), expectedTiles(ts));
    }
    EXPECT_EQ(driver.count("gfxFreeImage"), driver.count("gfxCreateImage"));
}

}  // namespace
