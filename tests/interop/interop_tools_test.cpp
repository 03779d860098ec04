// tarnix-tool's interchange commands against files nobody here wrote (the
// example maps of Debian's tiled package) and against that editor's own
// programs: tmxrasterizer must draw what map-render draws, and tiled must
// read what map-export-tmx writes.
#include "editor/interop/png_rows.h"
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"
#include "tests/interop/tmx_fixture.h"
#include "tests/map/map_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/tileset/tix_fixtures.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace tmx_fixture;
using testing_support::fileExists;
using testing_support::readBytes;
using testing_support::ScratchDir;
using testing_support::writeBytes;
using tool_run::expectFailure;
using tool_run::tool;
using tool_run::ToolRun;

const std::string kExamples = TILED_EXAMPLES;

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

int run(const std::string& command)
{
    const int status = std::system((command + " >run-out.txt 2>run-err.txt").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#define REQUIRE_PROGRAM(name)                                                                         \
    if (!onPath(name))                                                                                \
    GTEST_SKIP() << name << " is not installed (Debian package tiled; scripts/deps.sh installs it)"

#define REQUIRE_EXAMPLES()                                                                            \
    if (!fileExists(kExamples + "/desert.tmx"))                                                       \
    GTEST_SKIP() << "the example maps of the tiled package are not in " << kExamples

void gunzip(const std::string& from, const std::string& to)
{
    gzFile in = gzopen(from.c_str(), "rb");
    ASSERT_NE(in, nullptr) << from;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    int n = 0;
    while ((n = gzread(in, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    gzclose(in);
    writeBytes(to, bytes);
}

struct Example {
    const char* name;
    const char* file;          // under the examples folder
    const char* rasterizer;    // tmxrasterizer options: object layers and half-opaque layers left out
    const char* render;        // map-render options to match
    const char* imageToCopy;   // for a gzipped map, which tmxrasterizer cannot read: its image
};

// Each example imports, and map-render of the import draws exactly what
// tmxrasterizer draws of the original's tile layers.
TEST(TiledExamples, ImportedMapsRenderAsTheRasterizerDrawsThem)
{
    REQUIRE_EXAMPLES();
    REQUIRE_PROGRAM("tmxrasterizer");
    const Example examples[] = {
        {"desert", "desert.tmx", "", "", nullptr},  // TSX, spaced tileset image
        {"outside", "orthogonal-outside.tmx.gz", "--hide-layer Objects", "", "buch-outdoor.png"},
        {"island", "rpg/island.tmx", "--hide-layer Objects", "", nullptr},
        {"sewers", "sewers.tmx", "--hide-layer Top", "--layers 1", nullptr},  // colour key
        {"automap", "sewer_automap/sewers.tmx", "", "", nullptr},             // two tilesets
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        ScratchDir dir;
        const std::string source = kExamples + "/" + e.file;
        const ToolRun imported = tool("map-import-tmx '" + source + "' out.map");
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        ASSERT_TRUE(fileExists("out.tix"));
        const ToolRun rendered = tool(std::string("map-render out.map mine.png ") + e.render);
        ASSERT_EQ(rendered.exitCode, 0) << rendered.err;

        std::string original = source;
        if (e.imageToCopy) {
            gunzip(source, "original.tmx");
            writeBytes(e.imageToCopy, readBytes(kExamples + "/" + e.imageToCopy));
            original = "original.tmx";
        }
        ASSERT_EQ(run(std::string("tmxrasterizer ") + e.rasterizer + " '" + original + "' theirs.png"), 0);
        const RgbaImage mine = loadPng("mine.png");
        const RgbaImage theirs = loadPng("theirs.png");
        ASSERT_GT(mine.width, 0u);
        EXPECT_EQ(pictureDifferences(mine, theirs), 0)
            << mine.width << "x" << mine.height << " against " << theirs.width << "x" << theirs.height;
    }
}

TEST(TiledExamples, MapsAnEngineMapCannotHoldAreRefusedWithNothingWritten)
{
    REQUIRE_EXAMPLES();
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"perspective_walls.tmx",
         "tileset 'perspective_walls' has 64x64 tiles, the map 31x31; an engine tileset has one tile size"},
        {"isometric_grass_and_water.tmx", "the map is isometric; only orthogonal maps become engine maps"},
        {"hexagonal-mini.tmx", "the map is hexagonal; only orthogonal maps become engine maps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchDir dir;
        const std::string source = kExamples + "/" + c.file;
        expectFailure(tool("map-import-tmx '" + source + "' out.map"), source, c.reason);
        EXPECT_FALSE(fileExists("out.map"));
        EXPECT_FALSE(fileExists("out.tix"));
    }
}

// A map of our own with several layers, a render string out of order,
// parallax, obstructions, zones and entities; tiles clear or opaque, the
// two kinds every renderer draws alike.
void writeOwnMap(int layers, uint32_t seed)
{
    writeBytes("own.map", map_fixture::buildMapFile(map_fixture::samplePlan(layers, 23, 11, seed)));
    CTileset tiles;
    tix_fixtures::generate(tiles, 4, 8, 8, 1500, seed);
    for (size_t i = 3; i < tiles.pixelBytes(); i += 4)
        tiles.pixels()[i] = tiles.pixels()[i] < 128 ? 0 : 255;
    ASSERT_TRUE(tiles.save("demo.tix"));
}

TEST(TiledTools, RasterizerDrawsAnExportedMapAsMapRenderDoes)
{
    REQUIRE_PROGRAM("tmxrasterizer");
    for (int layers : {1, 3, 6}) {
        SCOPED_TRACE(layers);
        ScratchDir dir;
        writeOwnMap(layers, 40 + layers);
        ToolRun r = tool("map-export-tmx own.map out.tmx");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_TRUE(fileExists("out.tsx") && fileExists("out.png") && fileExists("out-marks.png"));
        r = tool("map-render own.map mine.png");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(run("tmxrasterizer out.tmx theirs.png"), 0) << testing_support::readText("run-err.txt");
        const RgbaImage mine = loadPng("mine.png");
        EXPECT_EQ(mine.width, 23u * 8);
        EXPECT_EQ(pictureDifferences(mine, loadPng("theirs.png")), 0);
    }
}

TEST(TiledTools, TiledReadsTheExportedMap)
{
    REQUIRE_PROGRAM("tiled");
    ScratchDir dir;
    writeOwnMap(4, 7);
    const ToolRun r = tool("map-export-tmx own.map out.tmx");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(run("QT_QPA_PLATFORM=offscreen tiled --export-map json out.tmx out.json"), 0)
        << testing_support::readText("run-err.txt");
    const std::string json = testing_support::readText("out.json");
    // Four map layers, the obstruction and zone layers and the entities.
    size_t layers = 0;
    for (size_t at = json.find("\"tilelayer\""); at != std::string::npos; at = json.find("\"tilelayer\"", at + 1))
        ++layers;
    EXPECT_EQ(layers, 6u);
    EXPECT_NE(json.find("\"objectgroup\""), std::string::npos);
    EXPECT_NE(json.find("tarnix.renderString"), std::string::npos);
}

// Through the tool: export then import gives the same file map-resave writes.
TEST(TiledTools, ExportThenImportIsTheSameMap)
{
    ScratchDir dir;
    writeOwnMap(5, 3);
    ASSERT_EQ(tool("map-export-tmx own.map out.tmx").exitCode, 0);
    const ToolRun r = tool("map-import-tmx out.tmx back.map --tix demo-back.tix");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("the map names its tileset 'demo.tix'; it was written as demo-back.tix"), std::string::npos)
        << r.err;
    ASSERT_EQ(tool("map-resave own.map a.map").exitCode, 0);
    ASSERT_EQ(tool("map-resave back.map b.map").exitCode, 0);
    EXPECT_EQ(readBytes("a.map"), readBytes("b.map"));
    CTileset original;
    CTileset back;
    ASSERT_TRUE(original.load("demo.tix"));
    ASSERT_TRUE(back.load("demo-back.tix"));
    ASSERT_EQ(back.tileCount(), original.tileCount());
    EXPECT_EQ(std::memcmp(back.pixels(), original.pixels(), original.pixelBytes()), 0);
}

TEST(TiledTools, RenderOptionsAreChecked)
{
    ScratchDir dir;
    writeOwnMap(2, 1);
    expectFailure(tool("map-render own.map p.png --layers 7"), "7", "not a layer number 1 to 6 in --layers");
    expectFailure(tool("map-render own.map p.png --overlays fog"), "fog", "not an overlay");
    expectFailure(tool("map-render own.map p.png --region 1,2,3"), "1,2,3", "not a region X,Y,W,H in tiles");
    expectFailure(tool("map-render own.map p.png --region 20,0,4,1"), "own.map",
                  "the region 20,0,4,1 is not inside the map of 23x11 tiles");
    EXPECT_FALSE(fileExists("p.png"));
    const ToolRun r = tool("map-render own.map p.png --layers 2 --overlays obstructions,zones,entities --region 1,1,2,2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const RgbaImage p = loadPng("p.png");
    EXPECT_EQ(p.width, 16u);
    EXPECT_EQ(p.height, 16u);
}

}  // namespace
