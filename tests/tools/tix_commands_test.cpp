/*
 * Drives the tileset subcommands of the built tool from outside: each test builds a CTileset in
 * memory, saves it, runs tool() on the file and compares what was printed or written with what is
 * expected of the data. Files go by relative name, so a ScratchDir has to be made before the first
 * save or run. Failures tied to a file go through expectFailure, while wrong arguments are checked
 * by exit code alone. Some failing runs also check that the output file was left alone or not
 * created.
 */
#include "editor/tileset/tileset.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/tool_run.h"
#include "tests/tileset/tix_fixtures.h"
#include "tools/sha256.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace tix_fixtures;
using testing_support::fileExists;
using testing_support::readBytes;
using testing_support::readText;
using testing_support::ScratchDir;
using testing_support::writeBytes;

using tool_run::expectFailure;
using tool_run::tool;
using tool_run::ToolRun;

TEST(TixCommands, InfoSummarisesEveryBlock)
{
    ScratchDir dir;
    CTileset ts;
    generate(ts, 1, 16, 16, 12, 3);
    ASSERT_TRUE(ts.saveOldStyle("set.tix"));

    const ToolRun r = tool("tix-info set.tix");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json info = nlohmann::json::parse(r.out);
    EXPECT_EQ(info["version"], 3);
    EXPECT_EQ(info["depth"], 1);
    EXPECT_EQ(info["tileWidth"], 16);
    EXPECT_EQ(info["tileHeight"], 16);
    EXPECT_EQ(info["tileCount"], 12);
    EXPECT_EQ(info["pixelsSha256"], sha256Hex(ts.pixels(), ts.pixelBytes()));
    EXPECT_EQ(info["paletteSha256"], sha256Hex(ts.palette().data(), ts.palette().size()));
    // Version 3 holds no extra block: it stays zero.
    const CTileset::ExtraBlock zero{};
    EXPECT_EQ(info["extraSha256"], sha256Hex(zero.data(), zero.size()));
    EXPECT_EQ(info["trailerSha256"], sha256Hex(ts.trailerBlock().data(), ts.trailerBlock().size()));

    writeBytes("bad.tix", {7, 0, 1, 2});
    expectFailure(tool("tix-info bad.tix"), "bad.tix", "unknown tileset version 7");
    expectFailure(tool("tix-info missing.tix"), "missing.tix", "no such file or directory");
    EXPECT_EQ(tool("tix-info").exitCode, 1);
}

TEST(TixCommands, ResaveWritesTheCurrentOrTheOldVersion)
{
    ScratchDir dir;
    CTileset ts;
    generate(ts, 4, 16, 16, 50, 4);
    ASSERT_TRUE(ts.saveOldStyle("old.tix"));
    // The yardstick is what old.tix loads as, not ts: anything the old format does not hold would
    // otherwise count as a difference made by the tool.
    CTileset old;
    ASSERT_TRUE(old.load("old.tix"));

    ASSERT_EQ(tool("tix-resave old.tix new.tix").exitCode, 0);
    CTileset resaved;
    ASSERT_TRUE(resaved.load("new.tix"));
    EXPECT_EQ(resaved.loadedVersion(), 6);
    EXPECT_EQ(differences(old, resaved), "");

    // Going back to the old version must give the same file byte for byte, so neither direction
    // may lose data the old version holds.
    ASSERT_EQ(tool("tix-resave --old-style new.tix back.tix").exitCode, 0);
    EXPECT_EQ(readBytes("back.tix"), readBytes("old.tix"));

    // Tiles other than 16 x 16 cannot go into an old file; OUT stays as it was.
    CTileset wide;
    generate(wide, 4, 32, 16, 2, 5);
    ASSERT_TRUE(wide.save("wide.tix"));
    // Three marker bytes stand in OUT; finding them unchanged shows that the refused run did not
    // truncate or replace the file.
    writeBytes("keep.tix", {1, 2, 3});
    expectFailure(tool("tix-resave --old-style wide.tix keep.tix"), "wide.tix", "32x16");
    EXPECT_EQ(readBytes("keep.tix"), (std::vector<uint8_t>{1, 2, 3}));

    // A version 6 file cut off after three bytes, to reach the error for input that ends early.
    writeBytes("broken.tix", {6, 0, 4});
    expectFailure(tool("tix-resave broken.tix out.tix"), "broken.tix", "ends");
    EXPECT_FALSE(fileExists("out.tix"));
    expectFailure(tool("tix-resave new.tix no-such-folder/out.tix"), "no-such-folder/out.tix", "no such file or directory");
    EXPECT_EQ(tool("tix-resave --old-style new.tix").exitCode, 1);
}

TEST(TixCommands, PngExportThenImportKeepsTheTiles)
{
    ScratchDir dir;
    CTileset ts;
    generate(ts, 4, 12, 10, 24, 8);
    // Alpha only 0 or 255, which the image keeps as it is; colour under alpha
    // 0 is kept too.
    for (size_t i = 3; i < ts.pixelBytes(); i += 4)
        ts.pixels()[i] = (i / 4) % 3 == 0 ? 0 : 255;
    ASSERT_TRUE(ts.save("in.tix"));

    // 24 tiles in 6 columns fill 4 whole rows, a 72 x 40 image. With a part-filled last row the
    // import would add empty tiles and the count of 24 below would fail.
    ToolRun r = tool("tix-export-png in.tix tiles.png --columns 6");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = tool("tix-import-png tiles.png out.tix --tile 12x10");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    CTileset back;
    ASSERT_TRUE(back.load("out.tix"));
    EXPECT_EQ(back.loadedVersion(), 6);
    EXPECT_EQ(back.bytesPerPixel(), 4);
    EXPECT_EQ(back.tileWidth(), 12);
    EXPECT_EQ(back.tileHeight(), 10);
    EXPECT_EQ(back.tileCount(), 24);
    EXPECT_EQ(pixelsOf(back), pixelsOf(ts));
}

TEST(TixCommands, PngShowsTilesTheWayTheEditorDoes)
{
    ScratchDir dir;
    CTileset palette;
    generate(palette, 1, 2, 1, 3, 9);
    uint8_t* p = palette.pixels();
    // Two pixels for each of the three 2 x 1 tiles. Index 0 is the transparent one, and 255
    // reaches the last palette entry.
    const uint8_t indices[] = {0, 1, 2, 3, 255, 0};
    std::copy(std::begin(indices), std::end(indices), p);
    ASSERT_TRUE(palette.save("pal.tix"));
    // 3 tiles in 2 columns: the empty cell comes back as an empty tile.
    ASSERT_EQ(tool("tix-export-png pal.tix pal.png --columns 2").exitCode, 0);
    ASSERT_EQ(tool("tix-import-png pal.png back.tix --tile 2x1").exitCode, 0);
    CTileset back;
    ASSERT_TRUE(back.load("back.tix"));
    ASSERT_EQ(back.tileCount(), 4);
    const uint8_t* q = back.pixels();
    for (size_t i = 0; i < 6; ++i) {
        // Palette entries are three bytes each, so index 2 starts at byte 6. Components come out
        // times 4 (63 gives 252), and index 0 keeps its colour but gets alpha 0.
        const uint8_t* entry = palette.palette().data() + 3 * indices[i];
        const std::vector<uint8_t> expected = {static_cast<uint8_t>(entry[0] * 4), static_cast<uint8_t>(entry[1] * 4),
                                               static_cast<uint8_t>(entry[2] * 4),
                                               static_cast<uint8_t>(indices[i] == 0 ? 0 : 255)};
        EXPECT_EQ(std::vector<uint8_t>(q + 4 * i, q + 4 * i + 4), expected) << "pixel " << i;
    }
    // Bytes 24 to 31 are the two pixels of the fourth tile, the cell left over in the 2 x 2 grid.
    EXPECT_EQ(std::vector<uint8_t>(q + 24, q + 32), std::vector<uint8_t>(8, 0));

    // True colour: alpha below 32 is transparent, the rest kept.
    CTileset colour;
    ASSERT_TRUE(colour.resetTiles(4, 4, 1, 1));
    // The first two pixels differ only in alpha, 31 and 32, one on each side of the limit. The
    // first comes back with alpha 0 and its colour 10, 20, 30 intact.
    const uint8_t pixels[] = {10, 20, 30, 31, 10, 20, 30, 32, 1, 2, 3, 200, 4, 5, 6, 255};
    std::copy(std::begin(pixels), std::end(pixels), colour.pixels());
    ASSERT_TRUE(colour.save("colour.tix"));
    ASSERT_EQ(tool("tix-export-png colour.tix colour.png").exitCode, 0);
    ASSERT_EQ(tool("tix-import-png colour.png colour2.tix --tile 4x1").exitCode, 0);
    CTileset colourBack;
    ASSERT_TRUE(colourBack.load("colour2.tix"));
    const std::vector<uint8_t> expected = {10, 20, 30, 0, 10, 20, 30, 32, 1, 2, 3, 200, 4, 5, 6, 255};
    EXPECT_EQ(pixelsOf(colourBack), expected);
}

TEST(TixCommands, PngErrorsNameTheProblem)
{
    ScratchDir dir;
    CTileset ts;
    // Two 5 x 5 tiles side by side make a 10 x 5 image, which 4 x 4 tiles cannot divide evenly.
    generate(ts, 4, 5, 5, 2, 1);
    ASSERT_TRUE(ts.save("five.tix"));
    ASSERT_EQ(tool("tix-export-png five.tix five.png").exitCode, 0);
    writeBytes("keep.tix", {4, 4});
    expectFailure(tool("tix-import-png five.png keep.tix --tile 4x4"), "five.png", "10x5");
    EXPECT_EQ(readBytes("keep.tix"), (std::vector<uint8_t>{4, 4}));

    writeBytes("junk.png", {1, 2, 3, 4});
    expectFailure(tool("tix-import-png junk.png out.tix --tile 4x4"), "junk.png", "cannot read the image");
    EXPECT_FALSE(fileExists("out.tix"));

    ASSERT_TRUE(ts.resetTiles(4, 5, 5, 0));
    ASSERT_TRUE(ts.save("none.tix"));
    expectFailure(tool("tix-export-png none.tix none.png"), "none.tix", "no tiles");
    EXPECT_FALSE(fileExists("none.png"));

    // In turn: no --tile option, a zero width, a size without its height, and a height of 70000.
    for (const char* bad : {"tiles.png out.tix", "five.png out.tix --tile 0x4", "five.png out.tix --tile 4",
                            "five.png out.tix --tile 4x70000"})
        EXPECT_EQ(tool(std::string("tix-import-png ") + bad).exitCode, 1) << bad;
    EXPECT_EQ(tool("tix-export-png five.tix x.png --columns 0").exitCode, 1);
}

}  // namespace
