/*
 * Runs the map commands of the command line tool on map files built by the fixtures, then checks
 * exit codes, output text and written files. Results are compared with the plan that produced the
 * input, or with what CMap itself loads and saves. Each test creates its ScratchDir before
 * touching a file, and the tool and the test then refer to the same relative file names.
 */
#include "editor/map/map.h"
#include "tests/map/map_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/sha256.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace map_fixture;
using testing_support::fileExists;
using testing_support::readBytes;
using testing_support::readText;
using testing_support::ScratchDir;
using testing_support::writeBytes;

using tool_run::expectFailure;
using tool_run::tool;
using tool_run::ToolRun;

std::string leBytesSha(const std::vector<uint16_t>& cells)
{
    std::vector<uint8_t> bytes;
    // Writes each cell low byte first, so 0x1234 becomes 34 12 and the hash doesn't depend on the
    // byte order of the host.
    for (uint16_t v : cells) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return sha256Hex(bytes.data(), bytes.size());
}

TEST(MapCommands, InfoSummarisesTheMap)
{
    ScratchDir dir;
    MapPlan plan = samplePlan(2, 9, 4, 21);
    plan.music = "caf\xE9.mod";  // 8-bit text comes out as valid UTF-8
    writeBytes("in.map", buildMapFile(plan));

    const ToolRun r = tool("map-info in.map");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json info = nlohmann::json::parse(r.out);
    EXPECT_EQ(info["tilesetName"], "demo.tix");
    EXPECT_EQ(info["musicName"], "caf\xC3\xA9.mod");
    EXPECT_EQ(info["renderString"], "12E3");
    EXPECT_EQ(info["headerWordA"], 0x1234);
    // This word is read as unsigned, 65534, while parallaxDivX below must come out as a signed -2.
    EXPECT_EQ(info["headerWordB"], 0xFFFE);
    EXPECT_EQ(info["width"], 9);
    EXPECT_EQ(info["height"], 4);
    // Must stop the test on failure: indexing a const JSON array past its end is undefined.
    ASSERT_EQ(info["layers"].size(), 2u);
    EXPECT_EQ(info["layers"][1]["parallaxMultX"], 2);
    EXPECT_EQ(info["layers"][1]["parallaxDivX"], -2);
    EXPECT_EQ(info["layers"][1]["transMode"], 1);
    EXPECT_EQ(info["layers"][1]["hline"], 10);
    EXPECT_EQ(info["layers"][0]["sha256"], leBytesSha(plan.layers[0].cells));
    EXPECT_EQ(info["layers"][1]["sha256"], leBytesSha(plan.layers[1].cells));
    EXPECT_EQ(info["obstructionSha256"], sha256Hex(plan.obstruction.data(), plan.obstruction.size()));
    EXPECT_EQ(info["zonesSha256"], sha256Hex(plan.zones.data(), plan.zones.size()));
    EXPECT_EQ(info["usedZones"], 6);
    EXPECT_EQ(info["usedChrNames"], 3);
    EXPECT_EQ(info["entityCount"], 3);
    EXPECT_EQ(info["usedMoveScripts"], 6);
}

TEST(MapCommands, ResaveWritesWhatTheLibraryWrites)
{
    ScratchDir dir;
    writeBytes("in.map", buildMapFile(samplePlan(4, 12, 7, 5)));
    const ToolRun r = tool("map-resave in.map out.map");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    auto map = std::make_unique<CMap>();
    // The expected file comes from the library's own load and save, so the tool must add nothing
    // of its own. The output is not required to match in.map byte for byte.
    ASSERT_TRUE(map->load("in.map"));
    ASSERT_TRUE(map->save("expected.map"));
    EXPECT_EQ(readBytes("out.map"), readBytes("expected.map"));
    // A saved file resaves to the same bytes.
    ASSERT_EQ(tool("map-resave out.map again.map").exitCode, 0);
    EXPECT_EQ(readBytes("again.map"), readBytes("out.map"));
}

TEST(MapCommands, FailuresNameTheFileAndLeaveOutUntouched)
{
    ScratchDir dir;
    // A known four-byte file stands at the output path. Failed runs that opened or truncated it
    // before checking their input would change it.
    writeBytes("out.map", {'k', 'e', 'e', 'p'});
    Offsets at;
    // The builder reports field offsets through at, so one byte of an otherwise good map can be
    // damaged: the layer count becomes 7, and the error must quote that number.
    std::vector<uint8_t> bad = buildMapFile(samplePlan(1, 3, 3, 1), &at);
    bad[at.layerCount] = 7;
    writeBytes("bad.map", bad);
    writeBytes("notmap.map", {'n', 'o', 'p', 'e', '!', '!', 0});
    writeBytes("good.map", buildMapFile(samplePlan(1, 3, 3, 1)));

    expectFailure(tool("map-resave missing.map out.map"), "missing.map", "no such file or directory");
    expectFailure(tool("map-resave bad.map out.map"), "bad.map", "layer count is 7");
    expectFailure(tool("map-resave notmap.map out.map"), "notmap.map", "signature");
    expectFailure(tool("map-info bad.map"), "bad.map", "layer count");
    // The input is good here, so the error has to name the output path instead.
    expectFailure(tool("map-resave good.map no/such/dir/out.map"), "no/such/dir/out.map", "no such file or directory");
    // Checked once after all the failing runs, so damage from any of them would show here.
    EXPECT_EQ(readBytes("out.map"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));

    // A missing argument is a usage error: exit code 1, with the usage line on the error stream.
    const ToolRun usage = tool("map-resave only-one.map");
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_NE(usage.err.find("usage: tarnix-tool map-resave IN OUT"), std::string::npos);
}

TEST(MapCommands, DemoMapHasRealContentAndIsListed)
{
    ScratchDir dir;
    ASSERT_EQ(tool("map-demo demo.map").exitCode, 0);
    const ToolRun r = tool("map-info demo.map");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json info = nlohmann::json::parse(r.out);
    EXPECT_EQ(info["tilesetName"], "demo.tix");
    EXPECT_EQ(info["layerCount"], 3);
    EXPECT_EQ(info["entityCount"], 2);
    // Zones and move scripts have lower bounds, so a demo map with more of them still passes; the
    // layer and entity counts above are exact.
    EXPECT_GE(info["usedZones"], 3);
    EXPECT_GE(info["usedMoveScripts"], 2);

    auto map = std::make_unique<CMap>();
    // Loads the file directly because map-info reports layers and obstructions only as hashes,
    // which can't show that a given cell is filled.
    ASSERT_TRUE(map->load("demo.map"));
    // Row 5 must be blocked at both the first and the last column, and the cell at (5, 5) on layer
    // 0 must hold a tile other than 0.
    EXPECT_TRUE(map->isObstructed(0, 5));
    EXPECT_TRUE(map->isObstructed(map->width() - 1, 5));
    EXPECT_NE(map->tileAt(5, 5, 0), 0);
    EXPECT_STRNE(map->chrName(0), "");

    const ToolRun help = tool("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* name : {"map-info", "map-resave", "map-demo"})
        EXPECT_NE(help.out.find(name), std::string::npos) << name;
}

}  // namespace
