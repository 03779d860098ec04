/*
 * Saves and loads CTileset through real files in a scratch folder and checks both the tileset and
 * the exact bytes. Tilesets come from generate, go out through save (version 6) or saveOldStyle
 * (version 3 or 5), and are compared after loading; versions 2 and 4, which these tests build by
 * hand, are only read. Damaged and cut files must leave a tileset without tiles. The later tests
 * follow the compressed block a tileset keeps from its last load or save, which a save reuses
 * until the pixels may have changed.
 */
#include "common/log.h"
#include "editor/map/file_stream.h"
#include "editor/tileset/pixel_codec.h"
#include "editor/tileset/tileset.h"
#include "tests/support/scratch_dir.h"
#include "tests/tileset/tix_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tix_fixtures;
using testing_support::fileExists;
using testing_support::readBytes;
using testing_support::readText;
using testing_support::ScratchDir;
using testing_support::writeBytes;

// Reads four bytes, lowest first. Each is widened to unsigned before the shift, as a high byte
// shifted by 24 would not fit a signed int. The caller makes sure that at + 3 is inside the data.
uint32_t u32At(const std::vector<uint8_t>& d, size_t at)
{
    return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 | uint32_t{d[at + 3]} << 24;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a refused load has to leave behind. A new tileset starts with 100 tiles, so a count of 0
// shows that load dropped them and did not merely return early.
void expectRefused(CTileset& ts, const std::string& what)
{
    EXPECT_EQ(ts.tileCount(), 0) << what;
    EXPECT_EQ(ts.pixels(), nullptr) << what;
    EXPECT_EQ(ts.pixelBytes(), 0u) << what;
    EXPECT_STRNE(ts.lastError(), "") << what;
}

// Gives each test its own folder and a freshly started log in it, so a test can search the log for
// its own messages alone.
class TilesetFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ends any log an earlier test left open, so that logStart begins a new one in this
        // folder.
        logResetForTest();
        logStart("tarnix.log");
    }
    void TearDown() override { logResetForTest(); }
    std::string log() const { return readText(dir.file("tarnix.log")); }

    // As a member it exists before SetUp opens the log and is destroyed after TearDown has let go
    // of it.
    ScratchDir dir;
};

TEST_F(TilesetFile, Version6RoundTripsEveryDepthSizeAndCount)
{
    struct Case {
        uint8_t depth;
        int32_t width, height, count;
    };
    const Case cases[] = {
        {1, 1, 1, 0},    {4, 1, 1, 1},    {1, 16, 16, 1000}, {4, 16, 16, 1000}, {1, 64, 48, 7},
        {4, 64, 48, 30}, {4, 48, 64, 2},  {1, 3, 5, 333},    {4, 17, 1, 0},     {1, 1, 64, 1},
    };
    // Raised for each case, so no two cases share their generated content.
    uint32_t seed = 1;
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.depth) + " bytes, " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + ", " + std::to_string(c.count) + " tiles";
        CTileset original;
        generate(original, c.depth, c.width, c.height, c.count, seed++);
        ASSERT_EQ(original.tileCount(), c.count) << what;
        ASSERT_TRUE(original.save("t.tix")) << what;

        CTileset loaded;
        // For a palette file the 9s must be overwritten by the load. For true colour the palette
        // is set to the original's afterwards, so that differences judges only what the file
        // holds.
        loaded.palette().fill(9);  // a true-colour file leaves the palette as it is
        ASSERT_TRUE(loaded.load("t.tix")) << what;
        if (c.depth == 4)
            loaded.palette() = original.palette();
        EXPECT_EQ(differences(original, loaded), "") << what;
        EXPECT_EQ(loaded.loadedVersion(), 6) << what;
    }
    EXPECT_NE(log().find("Loading TIX, t.tix\r\nOK.\r\n"), std::string::npos);
}

// Pins the byte offsets: version at 0, depth at 2, width at 3, height at 5, count at 7, a 64-byte
// block at 11, the palette's 768 bytes at 75, a zero byte at 843, the packed size at 844, the
// stream at 848, then 800 trailer bytes.
TEST_F(TilesetFile, Version6LayoutByDepth)
{
    CTileset palette;
    generate(palette, 1, 2, 3, 4, 7);
    ASSERT_TRUE(palette.save("p.tix"));
    const std::vector<uint8_t> p = readBytes("p.tix");
    // Must stop the test when the file is too short, because the fixed offsets below are read
    // without further checks.
    ASSERT_GT(p.size(), 848u + 800u);
    EXPECT_EQ(p[0] | p[1] << 8, 6);
    EXPECT_EQ(p[2], 1);
    EXPECT_EQ(p[3] | p[4] << 8, 2);
    EXPECT_EQ(p[5] | p[6] << 8, 3);
    EXPECT_EQ(u32At(p, 7), 4u);
    EXPECT_TRUE(std::equal(palette.extraBlock().begin(), palette.extraBlock().end(), p.begin() + 11));
    EXPECT_TRUE(std::equal(palette.palette().begin(), palette.palette().end(), p.begin() + 75));
    EXPECT_EQ(p[843], 0);
    const uint32_t s = u32At(p, 844);
    ASSERT_EQ(p.size(), 848u + s + 800u);
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 848 + s - 4, p.begin() + 848 + s),
              (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));
    EXPECT_TRUE(std::equal(palette.trailerBlock().begin(), palette.trailerBlock().end(), p.end() - 800));

    // True colour has no palette, even when one was loaded before.
    CTileset colour;
    colour.palette() = palette.palette();
    generate(colour, 4, 2, 3, 4, 8);
    ASSERT_TRUE(colour.save("c.tix"));
    const std::vector<uint8_t> c = readBytes("c.tix");
    ASSERT_GT(c.size(), 79u + 800u);
    // Without the palette and the zero byte the size field follows the 64-byte block at 75, so the
    // stream starts at 79.
    EXPECT_EQ(c.size(), 79u + u32At(c, 75) + 800u);
}

// The engine's reader is a stock zlib inflate; Python's zlib module is one.
TEST_F(TilesetFile, Version6InflatesWithAStockZlibReader)
{
    for (uint8_t depth : {uint8_t{1}, uint8_t{4}}) {
        CTileset ts;
        generate(ts, depth, 16, 16, 200, depth);
        ASSERT_TRUE(ts.save("z.tix"));
        const size_t sizeAt = depth == 1 ? 844 : 75;
        // A decompressobj is used because zlib.decompress raises an error on a stream without an
        // end, and a sync-flushed one has none.
        const std::string script =
            "import zlib,sys\n"
            "d=open('z.tix','rb').read()\n"
            "s=int.from_bytes(d[" + std::to_string(sizeAt) + ":" + std::to_string(sizeAt + 4) + "],'little')\n"
            "o=zlib.decompressobj()\n"
            "out=o.decompress(d[" + std::to_string(sizeAt + 4) + ":" + std::to_string(sizeAt + 4) + "+s])\n"
            "open('inflated.bin','wb').write(out)\n";
        testing_support::writeText("inflate.py", script);
        // Needs python3 on the path and runs in the scratch folder, where the script finds z.tix
        // by its bare name.
        ASSERT_EQ(std::system("python3 inflate.py"), 0);
        EXPECT_EQ(readBytes("inflated.bin"), pixelsOf(ts)) << int(depth);
    }
}

TEST_F(TilesetFile, OldStylePaletteRoundTripsThroughVersion3)
{
    for (int32_t count : {0, 1, 1000}) {
        CTileset original;
        generate(original, 1, 16, 16, count, static_cast<uint32_t>(count) + 3);
        ASSERT_TRUE(original.saveOldStyle("v3.tix"));
        const std::vector<uint8_t> file = readBytes("v3.tix");
        // Version 3 has no fields for tile size or depth: 2 bytes of version, 768 of palette, 2 of
        // count at 770 and 4 of packed size at 772 make 776 before the data.
        ASSERT_GE(file.size(), 776u + 800u);
        EXPECT_EQ(file[0] | file[1] << 8, 3);
        EXPECT_EQ(file[770] | file[771] << 8, count);
        EXPECT_EQ(file.size(), 776u + u32At(file, 772) + 800u);

        CTileset loaded;
        loaded.extraBlock() = original.extraBlock();  // versions before 6 do not hold it
        ASSERT_TRUE(loaded.load("v3.tix")) << count;
        EXPECT_EQ(differences(original, loaded), "") << count;
        EXPECT_EQ(loaded.loadedVersion(), 3);
    }
}

TEST_F(TilesetFile, OldStyleTrueColourGoesThroughFiveSixFiveWords)
{
    CTileset original;
    generate(original, 4, 16, 16, 1000, 11);
    uint8_t* p = original.pixels();
    // One pixel that loses its low bits and its alpha, and one so dark that its word becomes 0 and
    // it loads as empty.
    const uint8_t examples[][4] = {{255, 255, 255, 128}, {7, 3, 7, 255}};
    std::copy_n(examples[0], 4, p);
    std::copy_n(examples[1], 4, p + 4);
    ASSERT_TRUE(original.saveOldStyle("v5.tix"));
    const std::vector<uint8_t> file = readBytes("v5.tix");
    EXPECT_EQ(file[0] | file[1] << 8, 5);
    EXPECT_EQ(file[2] | file[3] << 8, 1000);
    // Version 5 stores no palette, so only version, count and packed size, 8 bytes, come before
    // the data.
    EXPECT_EQ(file.size(), 8u + u32At(file, 4) + 800u);

    CTileset loaded;
    loaded.palette() = original.palette();
    ASSERT_TRUE(loaded.load("v5.tix"));
    ASSERT_EQ(loaded.tileCount(), 1000);
    ASSERT_EQ(loaded.bytesPerPixel(), 4);
    const uint8_t* q = loaded.pixels();
    EXPECT_EQ(std::vector<uint8_t>(q, q + 8), (std::vector<uint8_t>{248, 252, 248, 255, 0, 0, 0, 0}));
    // What is expected comes from the codec itself, whose own values pixel_codec_test.cpp fixes.
    // The ASSERT ends the loop at the first wrong pixel, of 256000.
    for (size_t i = 0; i < loaded.pixelBytes(); i += 4) {
        uint8_t expected[4];
        tix_codec::word16ToPixel(tix_codec::pixelToWord16(p + i), expected);
        ASSERT_TRUE(std::equal(expected, expected + 4, q + i)) << "pixel " << i / 4;
    }
    EXPECT_EQ(loaded.trailerBlock(), original.trailerBlock());
    EXPECT_EQ(loaded.palette(), original.palette());

    // Once converted, the pixels come through the old format unchanged.
    ASSERT_TRUE(loaded.saveOldStyle("again.tix"));
    // 248, 252, 248 packs to 0xFFFF again and an empty pixel to 0, so a second pass loses nothing
    // more.
    EXPECT_EQ(readBytes("again.tix"), file);
}

TEST_F(TilesetFile, OldStyleTrueColourKeepsSmallCounts)
{
    for (int32_t count : {0, 1}) {
        CTileset original;
        generate(original, 4, 16, 16, count, 40);
        // A pixel that is not black loads with alpha 255, so other alpha values could not come
        // back equal.
        for (size_t i = 0; i < original.pixelBytes(); i += 4)
            original.pixels()[i + 3] = 255;
        // Pixels already on the 5-6-5 grid: the low bits clear, none black.
        for (size_t i = 0; i < original.pixelBytes(); i += 4) {
            // Setting bit 3 keeps the red part of the word above 0. Red 0x03 becomes 0x0B and then
            // 0x08, so no pixel turns into the empty word and loses its alpha.
            original.pixels()[i] = static_cast<uint8_t>(original.pixels()[i] | 0x08) & 0xF8;
            original.pixels()[i + 1] &= 0xFC;
            original.pixels()[i + 2] &= 0xF8;
        }
        ASSERT_TRUE(original.saveOldStyle("small5.tix")) << count;
        CTileset loaded;
        loaded.palette() = original.palette();
        loaded.extraBlock() = original.extraBlock();
        ASSERT_TRUE(loaded.load("small5.tix")) << count;
        EXPECT_EQ(loaded.loadedVersion(), 5);
        EXPECT_EQ(differences(original, loaded), "") << count;
    }
}

TEST_F(TilesetFile, Versions2And4LoadAndResaveAsVersion6)
{
    CTileset palette;
    generate(palette, 1, 16, 16, 40, 5);
    writeBytes("v2.tix", version2File(palette));
    CTileset loaded;
    ASSERT_TRUE(loaded.load("v2.tix"));
    // Version 2 has no place for this block, so it is copied over to leave only the stored fields
    // to compare.
    loaded.extraBlock() = palette.extraBlock();
    EXPECT_EQ(differences(palette, loaded), "");
    EXPECT_EQ(loaded.loadedVersion(), 2);
    ASSERT_TRUE(loaded.save("v6.tix"));
    CTileset again;
    ASSERT_TRUE(again.load("v6.tix"));
    EXPECT_EQ(differences(loaded, again), "");

    // Version 4 after a palette tileset: true colour, the palette stays.
    CTileset words;
    generate(words, 4, 16, 16, 3, 6);
    // One word for each pixel of three 16 x 16 tiles.
    std::vector<uint16_t> pixels15(3 * 256);
    for (size_t i = 0; i < pixels15.size(); ++i)
        pixels15[i] = static_cast<uint16_t>(i * 151);
    // White and a black with bit 15 set, put at the front so that the last check can name their
    // bytes. The other words run past 65535 and wrap, so bit 15 is set in some and clear in
    // others.
    pixels15[0] = 0x7FFF;
    pixels15[1] = 0x8000;
    writeBytes("v4.tix", version4File(words, pixels15));
    // Loads into the tileset that still holds the palette file, which is how the palette can be
    // seen to stay.
    ASSERT_TRUE(loaded.load("v4.tix"));
    EXPECT_EQ(loaded.bytesPerPixel(), 4);
    EXPECT_EQ(loaded.tileCount(), 3);
    EXPECT_EQ(loaded.palette(), palette.palette());
    EXPECT_EQ(loaded.trailerBlock(), words.trailerBlock());
    for (size_t i = 0; i < pixels15.size(); ++i) {
        uint8_t expected[4];
        tix_codec::word15ToPixel(pixels15[i], expected);
        ASSERT_TRUE(std::equal(expected, expected + 4, loaded.pixels() + 4 * i)) << "pixel " << i;
    }
    EXPECT_EQ(std::vector<uint8_t>(loaded.pixels(), loaded.pixels() + 8),
              (std::vector<uint8_t>{248, 248, 248, 255, 0, 0, 0, 0}));
}

TEST_F(TilesetFile, EmptyVersion2LoadsAsAnEmptyPaletteTileset)
{
    Bytes b;
    // The whole format in one line: version, palette, a count of 0 and the trailer. The fill
    // values 1 and 2 show which part each loaded byte came from.
    b.u16(2).fill(768, 1).u16(0).fill(800, 2);
    writeBytes("empty.tix", b.data);
    CTileset ts;
    ASSERT_TRUE(ts.load("empty.tix"));
    EXPECT_EQ(ts.tileCount(), 0);
    EXPECT_EQ(ts.bytesPerPixel(), 1);
    // The file names no tile size, so the reader supplies 16.
    EXPECT_EQ(ts.tileWidth(), 16);
    EXPECT_EQ(ts.palette()[767], 1);
    EXPECT_EQ(ts.trailerBlock()[0], 2);
}

// One small valid file of every version; every shorter prefix must be refused.
std::vector<std::pair<std::string, std::vector<uint8_t>>> smallFiles()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    CTileset palette;
    generate(palette, 1, 16, 16, 1, 21);
    files.emplace_back("version 2", version2File(palette));

    Bytes v3;
    // The 6 is the length in bytes of the run-length code that follows; it has to unpack to the
    // 256 pixels of one tile.
    v3.u16(3).fill(768, 3).u16(1).u32(6).raw({0xFF, 0xFE, 0x05, 0x01, 0x02, 0x03}).fill(800, 4);
    files.emplace_back("version 3", v3.data);

    std::vector<uint16_t> words(256, 0x1234);
    files.emplace_back("version 4", version4File(palette, words));

    Bytes v5;
    // The size counts bytes and not words: four 16-bit words make 8.
    v5.u16(5).u16(1).u32(8).u16(0xFFFF).u16(0x0F0F).u16(0xFF01).u16(0x00FF).fill(800, 5);
    files.emplace_back("version 5", v5.data);

    for (uint8_t depth : {uint8_t{1}, uint8_t{4}}) {
        CTileset ts;
        generate(ts, depth, 3, 2, 2, depth);
        // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
        // value. The file goes to the working directory, so the caller needs a scratch folder.
        EXPECT_TRUE(ts.save("small.tix"));
        files.emplace_back("version 6 depth " + std::to_string(depth), readBytes("small.tix"));
    }
    return files;
}

TEST_F(TilesetFile, EveryTruncationOfEveryVersionIsRefused)
{
    for (const auto& [name, file] : smallFiles()) {
        writeBytes("whole.tix", file);
        CTileset whole;
        // The uncut file has to load first; otherwise the refusals below could have another cause
        // than the cut.
        ASSERT_TRUE(whole.load("whole.tix")) << name;
        ASSERT_GT(whole.tileCount(), 0) << name;
        // Runs from an empty file to one that lacks only the last trailer byte, so a load must
        // need each byte of the format, the trailer included.
        for (size_t cut = 0; cut < file.size(); ++cut) {
            writeBytes("cut.tix", std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(cut)));
            CTileset ts;
            ASSERT_FALSE(ts.load("cut.tix")) << name << " cut at " << cut;
            expectRefused(ts, name + " cut at " + std::to_string(cut));
        }
    }
    EXPECT_NE(log().find("Error reading cut.tix: the file ends"), std::string::npos);
}

TEST_F(TilesetFile, MalformedHeadersAndDataAreRefused)
{
    CTileset good;
    generate(good, 4, 8, 8, 20, 9);
    ASSERT_TRUE(good.save("good.tix"));
    const std::vector<uint8_t> goodFile = readBytes("good.tix");
    std::vector<uint8_t> badZlib = goodFile;
    // The stream starts at 79. Leaving 79 and 80 alone keeps the zlib header valid, so the damage
    // is met only while inflating.
    for (size_t i = 81; i < 120; ++i)
        badZlib[i] ^= 0x5A;
    std::vector<uint8_t> longerSize = goodFile;
    // This is the highest byte of the size field, which makes the size at least 0x10000000, or 256
    // MiB.
    longerSize[75 + 3] = 0x10;  // S far beyond the end of the file

    // Builds a version 6 file without checking anything, so that it can carry values save would
    // refuse. The 769 bytes for depth 1 are the palette and the zero byte after it.
    auto v6 = [](uint32_t depth, uint32_t w, uint32_t h, uint32_t n, const std::vector<uint8_t>& packed) {
        Bytes b;
        b.u16(6).u8(depth).u16(w).u16(h).u32(n).fill(64, 0);
        if (depth == 1)
            b.fill(769, 0);
        b.u32(static_cast<uint32_t>(packed.size())).raw(packed).fill(800, 0);
        return b.data;
    };
    std::vector<uint8_t> tinyStream;
    // Exactly one 4 x 4 tile at one byte per pixel, so the stream is sound and each case below
    // that uses it fails for the field it alters.
    const std::vector<uint8_t> sixteen(16, 1);
    ASSERT_TRUE(tix_codec::deflateSyncFlushed(sixteen.data(), sixteen.size(), tinyStream));

    Bytes hugeV2;
    // Claims 65535 tiles of 256 bytes, nearly 16.8 million, with 1000 bytes left in the file.
    hugeV2.u16(2).fill(768, 0).u16(65535).fill(1000, 0);
    Bytes shortRle3;
    // The size 3 agrees with the bytes present, so the refusal has to come from unpacking, which
    // ends before 256 pixels are filled.
    shortRle3.u16(3).fill(768, 0).u16(1).u32(3).raw({0xFF, 0x05, 0x07}).fill(800, 0);
    Bytes shortRle5;
    shortRle5.u16(5).u16(1).u32(4).u16(0xFF05).u16(0x0707).fill(800, 0);
    Bytes hugeSize3;
    // Added to the data offset 776 in 32 bits this size would wrap to 775 and seem to fit.
    hugeSize3.u16(3).fill(768, 0).u16(1).u32(0xFFFFFFFF).fill(900, 0);

    // The size cases aim at the arithmetic: 65535 * 65535 * 4 * 0xFFFFFFFF does not even fit 64
    // bits, 0x80000000 is negative as a signed count, and 16 * 16 * 4 * 1000000 is about a
    // gigabyte that should not be set aside for so short a stream.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"zlib data damaged", badZlib},
        {"compressed size beyond the file", longerSize},
        {"depth 2", v6(2, 4, 4, 1, tinyStream)},
        {"depth 0", v6(0, 4, 4, 1, tinyStream)},
        {"width 0", v6(4, 0, 4, 1, tinyStream)},
        {"height 0", v6(1, 4, 0, 1, tinyStream)},
        {"stream shorter than the tiles", v6(1, 4, 4, 2, tinyStream)},
        {"huge count and size", v6(4, 65535, 65535, 0xFFFFFFFF, tinyStream)},
        {"count beyond the signed range", v6(1, 1, 1, 0x80000000u, tinyStream)},
        {"a gigabyte from 20 bytes", v6(4, 16, 16, 1000000, tinyStream)},
        {"version 2 count beyond the file", hugeV2.data},
        {"version 3 code too short", shortRle3.data},
        {"version 5 code too short", shortRle5.data},
        {"version 3 size beyond the file", hugeSize3.data},
    };
    for (const auto& [name, file] : cases) {
        writeBytes("bad.tix", file);
        CTileset ts;
        EXPECT_FALSE(ts.load("bad.tix")) << name;
        expectRefused(ts, name);
    }
}

TEST_F(TilesetFile, UnknownVersionsAndMissingFilesAreRefused)
{
    for (uint32_t version : {7u, 0u, 1u, 0xFFFFu}) {
        Bytes b;
        // Long enough for the fixed fields of the known formats, so the version number and not the
        // length is what gets refused.
        b.u16(version).fill(2000, 0);
        writeBytes("v.tix", b.data);
        CTileset ts;
        EXPECT_FALSE(ts.load("v.tix")) << version;
        expectRefused(ts, "version " + std::to_string(version));
    }
    EXPECT_NE(log().find("Fatal error: unknown TIX version (7)\r\n"), std::string::npos);

    CTileset ts;
    EXPECT_FALSE(ts.load("missing.tix"));
    expectRefused(ts, "missing file");
    EXPECT_NE(log().find("Loading TIX, missing.tix\r\nError opening missing.tix\r\n"), std::string::npos);
}

TEST_F(TilesetFile, FailedLoadKeepsTheOtherFields)
{
    CTileset ts;
    generate(ts, 1, 16, 16, 2, 4);
    const CTileset::Palette palette = ts.palette();
    const CTileset::ExtraBlock extra = ts.extraBlock();
    Bytes b;
    // The 64-byte block is complete but the palette gets only 300 of its 768 bytes. Neither may
    // reach the tileset, so a load has to hold the fields back until reading has succeeded.
    b.u16(6).u8(1).u16(16).u16(16).u32(1).fill(64, 0xEE).fill(300, 0xEE);  // ends inside the palette
    writeBytes("short.tix", b.data);
    EXPECT_FALSE(ts.load("short.tix"));
    EXPECT_EQ(ts.palette(), palette);
    EXPECT_EQ(ts.extraBlock(), extra);
    EXPECT_EQ(ts.tileCount(), 0);
}

TEST_F(TilesetFile, WritersReplaceTheTargetOnlyWhenTheyCan)
{
    writeBytes("keep.tix", {1, 2, 3});

    CTileset big;
    // The old formats have no field for the tile size and mean 16 x 16, so other sizes cannot be
    // written.
    big.makeNew(32, 32);
    EXPECT_FALSE(big.saveOldStyle("keep.tix"));

    CTileset many;
    // One more than the 16-bit count of the old formats can hold; written anyway, it would become
    // 0.
    ASSERT_TRUE(many.resetTiles(4, 16, 16, 65536));
    EXPECT_FALSE(many.saveOldStyle("keep.tix"));

    CTileset wide;
    // Version 6 has a wider count but stores the width in 16 bits, where 65536 would become 0.
    wide.makeNew(65536, 1);
    ASSERT_EQ(wide.tileCount(), 100);
    EXPECT_FALSE(wide.save("keep.tix"));

    // A write that fails part way (a full disk) is reported and changes nothing.
    CTileset ts;
    // The budgets stop a save at its first byte, inside the version 6 header, and past the header
    // of either format.
    for (int64_t budget : {0, 10, 900}) {
        fileStreamFailWritesAfterForTest(budget);
        EXPECT_FALSE(ts.save("keep.tix")) << budget;
        EXPECT_FALSE(ts.saveOldStyle("keep.tix")) << budget;
        fileStreamFailWritesAfterForTest(-1);
    }

    EXPECT_EQ(readBytes("keep.tix"), (std::vector<uint8_t>{1, 2, 3}));
    // The log comes from the fixture. Anything else in the list would be a temporary left by a
    // failed save.
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"keep.tix", "tarnix.log"}));
    // 32 x 32 tiles are fine for version 6, so the missing folder is the only reason to fail.
    EXPECT_FALSE(big.save("no-such-folder/new.tix"));
    EXPECT_NE(log().find("Error writing to no-such-folder/new.tix"), std::string::npos);

    // A successful save replaces the file and leaves nothing else behind.
    ASSERT_TRUE(ts.save("keep.tix"));
    ASSERT_TRUE(ts.saveOldStyle("old.tix"));
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"keep.tix", "old.tix", "tarnix.log"}));
    CTileset back;
    ASSERT_TRUE(back.load("keep.tix"));
    EXPECT_EQ(back.tileCount(), 100);
}

TEST_F(TilesetFile, NamesWithBackslashesAndOtherCaseFindTheFile)
{
    std::filesystem::create_directory("Tiles");
    CTileset ts;
    generate(ts, 4, 16, 16, 3, 2);
    // The backslash separates folders and "tiles" finds the existing "Tiles", while the new file
    // keeps the case it was given.
    ASSERT_TRUE(ts.save("tiles\\Set.TIX"));
    EXPECT_TRUE(fileExists("Tiles/Set.TIX"));
    CTileset back;
    back.palette() = ts.palette();
    ASSERT_TRUE(back.load("TILES\\SET.TIX"));
    EXPECT_EQ(differences(ts, back), "");
}

// The version-6 file of ts with its compressed block followed by one more
// empty stored block: as valid as what save writes, but not its bytes, so a
// save that compresses again cannot reproduce it.
std::vector<uint8_t> fileWithOtherBlock(const CTileset& ts)
{
    // Leaves canon.tix behind with the block save itself makes; a later test loads it as another
    // file.
    EXPECT_TRUE(ts.save("canon.tix"));
    std::vector<uint8_t> file = readBytes("canon.tix");
    const size_t sizeAt = ts.bytesPerPixel() == 1 ? 844 : 75;
    const uint32_t size = u32At(file, sizeAt);
    // One byte for a stored block that is not the last, then length 0 and its complement. The sync
    // flush ended on a byte boundary, so whole bytes can follow it.
    const uint8_t emptyStored[5] = {0x00, 0x00, 0x00, 0xFF, 0xFF};
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(sizeAt + 4 + size), emptyStored, emptyStored + 5);
    // Writes the size back lowest byte first, 5 larger, so that the header covers the added block
    // and the trailer is still found after it.
    for (int k = 0; k < 4; ++k)
        file[sizeAt + k] = static_cast<uint8_t>((size + 5) >> (8 * k));
    return file;
}

// Cuts the compressed stream out of a version 6 file. The depth decides where the size field lies,
// so it must be the depth of the file and not of an earlier tileset.
std::vector<uint8_t> blockOf(const std::vector<uint8_t>& file, uint8_t depth)
{
    const size_t sizeAt = depth == 1 ? 844 : 75;
    const uint32_t size = u32At(file, sizeAt);
    return {file.begin() + static_cast<std::ptrdiff_t>(sizeAt + 4),
            file.begin() + static_cast<std::ptrdiff_t>(sizeAt + 4 + size)};
}

TEST_F(TilesetFile, UnchangedPixelsAreWrittenInTheBlockTheyWereReadIn)
{
    for (uint8_t depth : {uint8_t{1}, uint8_t{4}}) {
        CTileset original;
        generate(original, depth, 16, 16, 50, 40 + depth);
        const std::vector<uint8_t> file = fileWithOtherBlock(original);
        writeBytes("other.tix", file);

        CTileset ts;
        ASSERT_TRUE(ts.load("other.tix")) << int(depth);
        ASSERT_TRUE(ts.save("again.tix")) << int(depth);
        // Equal bytes prove the reuse, since compressing again would drop the added block.
        EXPECT_EQ(readBytes("again.tix"), file) << int(depth);

        // The header fields are written as they are now; the block stays.
        ts.extraBlock()[3] ^= 0xFF;
        ts.trailerBlock()[799] ^= 0xFF;
        std::vector<uint8_t> expected = file;
        // Byte 3 of the block at offset 11. The trailer's byte 799 is the last byte of the file.
        expected[11 + 3] ^= 0xFF;
        expected.back() ^= 0xFF;
        // A true-colour file holds no palette, so a change there would not show in its bytes.
        if (depth == 1) {
            ts.palette()[5] ^= 1;
            expected[75 + 5] ^= 1;
        }
        ASSERT_TRUE(ts.save("again.tix")) << int(depth);
        EXPECT_EQ(readBytes("again.tix"), expected) << int(depth);

        // A failed load drops the block with the pixels.
        ASSERT_FALSE(ts.load("missing.tix"));
        // If the kept block outlived the failed load, this file would have no tiles in its header
        // but still carry the old stream.
        ASSERT_TRUE(ts.save("empty.tix"));
        CTileset empty;
        ASSERT_TRUE(empty.load("empty.tix"));
        EXPECT_EQ(empty.tileCount(), 0) << int(depth);
    }
}

// Goes through the calls that change pixels, replace them, or could let the caller do so, and
// checks that each one makes the next save give up the kept block.
TEST_F(TilesetFile, ChangedPixelsAreCompressedAgain)
{
    struct Change {
        const char* what;
        void (*apply)(CTileset&);
    };
    // Just asking for pixels() on a tileset that is not const counts as a change: the caller gets
    // a pointer it may write through, and the tileset cannot see whether it does.
    const Change changes[] = {
        {"pasteTile",
         [](CTileset& t) {
             CTileBuffer b;
             t.copyTile(b, 3);
             t.pasteTile(b, 10);
         }},
        {"pasteTileTransparent",
         [](CTileset& t) {
             CTileBuffer b;
             t.copyTile(b, 4);
             t.pasteTileTransparent(b, 11);
         }},
        {"insertTile", [](CTileset& t) { t.insertTile(7); }},
        {"deleteTile", [](CTileset& t) { t.deleteTile(0); }},
        {"tilePixels", [](CTileset& t) { t.tilePixels(12)[1] ^= 0x55; }},
        {"pixels untouched", [](CTileset& t) { (void)t.pixels(); }},
        {"resetTiles", [](CTileset& t) { ASSERT_TRUE(t.resetTiles(4, 8, 8, 3)); }},
        {"makeNew", [](CTileset& t) { t.makeNew(4, 4); }},
        {"load of another file", [](CTileset& t) { ASSERT_TRUE(t.load("canon.tix")); }},
    };
    for (uint8_t depth : {uint8_t{1}, uint8_t{4}}) {
        CTileset original;
        generate(original, depth, 16, 16, 40, 50 + depth);
        writeBytes("other.tix", fileWithOtherBlock(original));
        for (const Change& c : changes) {
            const std::string what = std::string(c.what) + ", depth " + std::to_string(depth);
            // Loaded anew for each change, so each starts with a kept block that would be
            // recognised if it were reused.
            CTileset ts;
            ASSERT_TRUE(ts.load("other.tix")) << what;
            c.apply(ts);
            ASSERT_TRUE(ts.save("changed.tix")) << what;
            // Taken after the save, so reading the pixels cannot be what made the tileset drop its
            // block.
            const std::vector<uint8_t> pixels = pixelsOf(ts);
            std::vector<uint8_t> fresh;
            ASSERT_TRUE(tix_codec::deflateSyncFlushed(pixels.data(), pixels.size(), fresh)) << what;
            // Uses the tileset's present depth, because resetTiles turns a palette tileset into
            // true colour and so moves the size field.
            EXPECT_EQ(blockOf(readBytes("changed.tix"), ts.bytesPerPixel()), fresh) << what;
            CTileset back;
            ASSERT_TRUE(back.load("changed.tix")) << what;
            if (ts.bytesPerPixel() == 4)
                back.palette() = ts.palette();
            EXPECT_EQ(differences(ts, back), "") << what;
        }
    }
}

TEST_F(TilesetFile, OnlyACompressingSaveReportsProgress)
{
    CTileset ts;
    generate(ts, 4, 16, 16, 3000, 77);   // 3 MB: three slices
    std::vector<size_t> reports;
    const CTileset::Progress progress = [&](size_t done, size_t total) {
        EXPECT_EQ(total, ts.pixelBytes());
        reports.push_back(done);
    };
    ASSERT_TRUE(ts.save("p.tix", progress));
    // 3000 tiles of 1024 bytes are 3072000 bytes. The slices end at 1 and 2 MiB, and the last,
    // shorter one is not reported.
    EXPECT_EQ(reports.size(), 2u);
    const std::vector<uint8_t> first = readBytes("p.tix");
    reports.clear();
    // The first save leaves its own block with the tileset, so there is nothing to compress and
    // nothing to report.
    ASSERT_TRUE(ts.save("p.tix", progress));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(readBytes("p.tix"), first);
    // One changed byte in the last tile is enough to have all the pixels compressed again.
    ts.tilePixels(2999)[0] ^= 1;
    ASSERT_TRUE(ts.save("p.tix", progress));
    EXPECT_EQ(reports.size(), 2u);
    CTileset back;
    back.palette() = ts.palette();
    ASSERT_TRUE(back.load("p.tix"));
    EXPECT_EQ(differences(ts, back), "");
}

// Tells whether a file was replaced: a new file renamed into place has another inode, even with
// equal bytes. Gives 0 when the file cannot be looked at, which the caller checks before
// comparing.
ino_t inodeOf(const char* path)
{
    struct stat st {};
    return stat(path, &st) == 0 ? st.st_ino : 0;
}

// A save to the file that already holds exactly what it would write leaves
// that file alone; anything else about it makes the save write.
TEST_F(TilesetFile, ASaveToTheUnchangedFileItCameFromLeavesTheFileAlone)
{
    CTileset original;
    generate(original, 1, 16, 16, 60, 91);
    // Carries the added block, so a save that compressed again would show in the bytes.
    std::vector<uint8_t> file = fileWithOtherBlock(original);
    writeBytes("same.tix", file);
    CTileset ts;
    ASSERT_TRUE(ts.load("same.tix"));
    const ino_t loaded = inodeOf("same.tix");
    ASSERT_NE(loaded, 0u);
    ASSERT_TRUE(ts.save("same.tix"));
    EXPECT_EQ(inodeOf("same.tix"), loaded);
    EXPECT_EQ(readBytes("same.tix"), file);

    // A changed field is written, through a new file put in place.
    ts.trailerBlock()[0] ^= 0xFF;
    // The trailer is the last 800 bytes, so this is its first one.
    file[file.size() - 800] ^= 0xFF;
    ASSERT_TRUE(ts.save("same.tix"));
    const ino_t written = inodeOf("same.tix");
    EXPECT_NE(written, loaded);
    EXPECT_EQ(readBytes("same.tix"), file);
    // The tileset also knows a file it wrote itself, not only one it loaded.
    ASSERT_TRUE(ts.save("same.tix"));
    EXPECT_EQ(inodeOf("same.tix"), written);

    // Changed behind the editor's back, in place and with its size kept: the
    // save puts the tileset's bytes back.
    std::vector<uint8_t> other = file;
    // Inside the compressed stream, which starts at 848. The file's length says nothing about this
    // change, so comparing sizes would not be enough.
    other[900] ^= 0x5A;
    writeBytes("same.tix", other);
    ASSERT_TRUE(ts.save("same.tix"));
    EXPECT_EQ(readBytes("same.tix"), file);

    // Removed, or written in the old style in between: written again.
    std::remove("same.tix");
    ASSERT_TRUE(ts.save("same.tix"));
    EXPECT_EQ(readBytes("same.tix"), file);
    // The same name now holds a version 3 file, so what the tileset remembers of its last save no
    // longer fits.
    ASSERT_TRUE(ts.saveOldStyle("same.tix"));
    ASSERT_TRUE(ts.save("same.tix"));
    EXPECT_EQ(readBytes("same.tix"), file);

    // A byte after the palette that is not 0, or bytes after the trailer,
    // are not what a save writes.
    for (const bool trailing : {false, true}) {
        std::vector<uint8_t> odd = file;
        if (trailing)
            odd.push_back(7);
        else
            odd[843] = 1;
        writeBytes("odd.tix", odd);
        CTileset reread;
        // Both oddities are accepted when reading, so the tileset equals the normal one and only
        // the file differs. The save has to notice that and write the normal form.
        ASSERT_TRUE(reread.load("odd.tix"));
        ASSERT_TRUE(reread.save("odd.tix"));
        EXPECT_EQ(readBytes("odd.tix"), file) << trailing;
    }
}

}  // namespace
