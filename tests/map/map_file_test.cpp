/*
 * Saves, loads and damages map files and checks that CMap takes a file whole or stays as it was.
 * Many files come from a MapPlan turned into bytes, at times patched at known offsets, and are
 * read back through load; results are compared field by field with the plan or byte by byte after
 * a save. The log is part of the check: the fixture starts it anew for each test, and clearLog
 * runs before an action whose lines are compared. The write fault is global too and is switched
 * off after each test.
 */
#include "common/log.h"
#include "editor/core/lib_dirs.h"
#include "editor/map/file_stream.h"
#include "editor/map/map.h"
#include "tests/map/map_fixture.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

using namespace testing_support;
using namespace map_fixture;

namespace {

class MapFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        libDirsResetForTest();
        logResetForTest();
        logStart("test.log");
    }
    void TearDown() override
    {
        fileStreamFailWritesAfterForTest(-1);
        logResetForTest();
    }

    // Log lines after the four header lines.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(readText("test.log"));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        lines.erase(lines.begin(), lines.begin() + std::min<size_t>(4, lines.size()));
        return lines;
    }
    // Four filler lines take the header's place, because logLines drops the first four; with
    // fewer, the first real lines would vanish from the result.
    void clearLog() { writeText("test.log", "1\r\n2\r\n3\r\n4\r\n"); }

    std::vector<uint8_t> saved(CMap& map, const char* name = "out.map")
    {
        EXPECT_TRUE(map.save(name)) << map.lastError();
        return readBytes(name);
    }

    ScratchDir dir;
    std::unique_ptr<CMap> map = std::make_unique<CMap>();
};

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// The resize fills the field with zeros and the text goes on top, so what follows it is padding.
// The text must not be longer than size, or the copy runs past the vector.
void putField(std::vector<uint8_t>& out, const char* text, size_t size)
{
    const size_t at = out.size();
    out.resize(at + size, 0);
    std::memcpy(out.data() + at, text, std::strlen(text));
}

TEST_F(MapFileTest, DefaultMapSavesToTheExpectedBytes)
{
    // Six signature bytes, then four bytes for the trailer's offset, which stay zero until the
    // whole file is built.
    std::vector<uint8_t> e = {0x4D, 0x41, 0x50, 0xF9, 0x35, 0x00, 0, 0, 0, 0};
    putField(e, "untitled.tix", 60);
    putField(e, "", 60);
    putField(e, "1E", 20);
    e.insert(e.end(), 4 + 51, 0);
    e.push_back(1);
    // Width and height are the words at bytes 4 and 6 of the record: 100 x 100, the 10000 cells
    // that the runs below add up to.
    const uint8_t record[12] = {1, 1, 1, 1, 100, 0, 100, 0, 0, 0, 0, 0};
    e.insert(e.end(), record, record + 12);
    // 10000 cells of tile 0: 39 runs of 255 and one of 55.
    putU32(e, 160);
    // A run is a count byte, a 0xFF mark and a two-byte tile. 39 x 255 + 55 = 10000 cells in 40
    // runs of 4 bytes, hence the size 160 above.
    for (int i = 0; i < 39; ++i)
        e.insert(e.end(), {0xFF, 0xFF, 0, 0});
    e.insert(e.end(), {55, 0xFF, 0, 0});
    // Each grid: 39 runs of 254 and one of 94.
    for (int g = 0; g < 2; ++g) {
        // The grids put the mark first, then the count and a one-byte value: 40 runs of 3 bytes
        // are 120, and 39 x 254 + 94 = 10000.
        putU32(e, 120);
        for (int i = 0; i < 39; ++i)
            e.insert(e.end(), {0xFF, 254, 0});
        e.insert(e.end(), {0xFF, 94, 0});
    }
    putU32(e, 1);
    e.insert(e.end(), 50, 0);
    e.push_back(1);
    e.insert(e.end(), 60, 0);
    e.push_back(0);  // entities
    e.push_back(1);  // one movement script
    // The one script is empty, so its text is a single NUL: size 1, offset 0, then the NUL itself.
    putU32(e, 1);
    putU32(e, 0);
    e.push_back(0);
    putU32(e, 0);  // end word
    const uint32_t trailerAt = static_cast<uint32_t>(e.size());
    e.insert(e.end(), {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9});
    putU32At(e, 6, trailerAt);

    EXPECT_EQ(saved(*map), e);
    EXPECT_TRUE(logLines().empty());  // the writer logs nothing
}

TEST_F(MapFileTest, SignatureAndOpenFailuresLogAndKeepTheMap)
{
    map->setTile(1, 1, 0, 42);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> log;
    };
    // The log line repeats the bytes that were read, so a two-byte file shows MA and an empty one
    // starts with the space. The first text is split in two because a 5 right after \xF9 would be
    // taken as another hex digit.
    const Case cases[] = {
        {"sixth byte not zero", {'M', 'A', 'P', 0xF9, 0x35, 0x01, 0, 0}, {"Loading map, f.map", "MAP\xF9" "5\x01 Map Sig doesn't match"}},
        {"shorter than six bytes", {'M', 'A'}, {"Loading map, f.map", "MA Map Sig doesn't match"}},
        {"empty", {}, {"Loading map, f.map", " Map Sig doesn't match"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearLog();
        writeBytes("f.map", c.bytes);
        EXPECT_FALSE(map->load("f.map"));
        EXPECT_EQ(logLines(), c.log);
        EXPECT_EQ(map->tileAt(1, 1, 0), 42);
    }
    clearLog();
    EXPECT_FALSE(map->load("missing.map"));
    EXPECT_EQ(logLines(), std::vector<std::string>{"Loading map, missing.map"});
    EXPECT_EQ(map->tileAt(1, 1, 0), 42);
}

// Everything the model shows of a plan, compared field by field.
void expectMapHolds(const CMap& m, const MapPlan& s)
{
    EXPECT_STREQ(m.tilesetName(), s.tileset.c_str());
    EXPECT_STREQ(m.musicName(), s.music.c_str());
    EXPECT_STREQ(m.renderString(), s.render.c_str());
    EXPECT_EQ(m.headerWordA(), s.wordA);
    EXPECT_EQ(m.headerWordB(), s.wordB);
    ASSERT_EQ(m.layerCount(), static_cast<int32_t>(s.layers.size()));
    EXPECT_EQ(m.width(), s.layers[0].width);
    EXPECT_EQ(m.height(), s.layers[0].height);
    for (size_t l = 0; l < s.layers.size(); ++l) {
        const Layer& want = s.layers[l];
        LayerInfo got{};
        m.getLayerInfo(got, static_cast<int32_t>(l));
        EXPECT_EQ(got.parallaxMultX, want.multX);
        EXPECT_EQ(got.parallaxDivX, want.divX);
        EXPECT_EQ(got.parallaxMultY, want.multY);
        EXPECT_EQ(got.parallaxDivY, want.divY);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.transMode, want.transMode);
        EXPECT_EQ(got.hline, want.hline);
        const uint16_t* tiles = m.layerTiles(static_cast<int32_t>(l));
        ASSERT_NE(tiles, nullptr);
        EXPECT_TRUE(std::equal(want.cells.begin(), want.cells.end(), tiles)) << "layer " << l;
        EXPECT_TRUE(m.isVisible(static_cast<int32_t>(l)));
    }
    EXPECT_TRUE(std::equal(s.obstruction.begin(), s.obstruction.end(), m.obstructionGrid()));
    EXPECT_TRUE(std::equal(s.zones.begin(), s.zones.end(), m.zoneGrid()));
    for (int32_t z = 0; z < kMapZoneCount; ++z) {
        ZoneInfo got{};
        m.getZoneInfo(got, z);
        // Zones past the ones in the plan must be zero, so nothing from an earlier load may remain
        // in them.
        const ZoneInfo want = z < static_cast<int32_t>(s.zoneRecords.size()) ? s.zoneRecords[z] : ZoneInfo{};
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "zone " << z;
    }
    for (int32_t i = 0; i < kMapChrNames; ++i)
        EXPECT_STREQ(m.chrName(i), i < static_cast<int32_t>(s.chrNames.size()) ? s.chrNames[i].c_str() : "");
    ASSERT_EQ(m.entityCount(), s.entities.size());
    for (size_t i = 0; i < s.entities.size(); ++i) {
        EntityInfo want = s.entities[i];
        // The plan counts in tiles. tileX and tileY must be taken before the positions are scaled:
        // tile 3 gives tileX 3 and posX 48, while in the other order both would be 48.
        want.tileX = static_cast<uint16_t>(want.posX);
        want.tileY = static_cast<uint16_t>(want.posY);
        want.posX *= 16;
        want.posY *= 16;
        EntityInfo got{};
        m.getEntity(got, static_cast<int32_t>(i));
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "entity " << i;
    }
    for (int32_t i = 0; i < kMapMoveScripts; ++i)
        EXPECT_STREQ(m.moveScript(i), i < static_cast<int32_t>(s.scripts.size()) ? s.scripts[i].c_str() : "");
}

TEST_F(MapFileTest, GeneratedMapsLoadAndSaveRoundTrip)
{
    for (int layers = 1; layers <= 6; ++layers) {
        SCOPED_TRACE(layers);
        const MapPlan plan = samplePlan(layers, static_cast<uint16_t>(17 + layers), 13, 100u + layers);
        writeBytes("in.map", buildMapFile(plan));
        clearLog();
        ASSERT_TRUE(map->load("in.map")) << map->lastError();
        EXPECT_EQ(logLines(), (std::vector<std::string>{"Loading map, in.map", "OK."}));
        expectMapHolds(*map, plan);
        EXPECT_FALSE(map->isVisible(6));
        EXPECT_FALSE(map->isVisible(7));

        const std::vector<uint8_t> first = saved(*map);
        // The save has put tile positions into map's entities, so the plan is compared with a
        // fresh load instead, whose positions are in pixels again.
        auto again = std::make_unique<CMap>();
        ASSERT_TRUE(again->load("out.map")) << again->lastError();
        expectMapHolds(*again, plan);
        EXPECT_EQ(saved(*again, "out2.map"), first);
    }
}

TEST_F(MapFileTest, EntityPositionsAreTilesInTheFileAndPixelsInMemory)
{
    map->addEntity(3, 7);
    const std::vector<uint8_t> bytes = saved(*map);
    EntityInfo stored{};
    map->getEntity(stored, 0);
    EXPECT_EQ(stored.posX, 3);  // save stores the tile in the map too
    EXPECT_EQ(stored.posY, 7);

    auto loaded = std::make_unique<CMap>();
    ASSERT_TRUE(loaded->load("out.map"));
    EntityInfo e{};
    loaded->getEntity(e, 0);
    EXPECT_EQ(e.posX, 48);
    EXPECT_EQ(e.posY, 112);
    EXPECT_EQ(e.tileX, 3);
    EXPECT_EQ(e.tileY, 7);
}

TEST_F(MapFileTest, ZoneCountUsesOnlyItsLowByte)
{
    MapPlan plan = samplePlan(1, 4, 4, 1);
    Offsets at;
    std::vector<uint8_t> bytes = buildMapFile(plan, &at);
    // 256 + 6: six records follow, 256 alone would mean none.
    putU32At(bytes, at.zoneCount, 256 + 6);
    writeBytes("z.map", bytes);
    ASSERT_TRUE(map->load("z.map")) << map->lastError();
    expectMapHolds(*map, plan);

    // Now 256 has a low byte of 0, so no zone records are read, yet the map still counts one used
    // zone.
    plan.zoneRecords.clear();
    bytes = buildMapFile(plan, &at);
    putU32At(bytes, at.zoneCount, 256);
    writeBytes("z.map", bytes);
    ASSERT_TRUE(map->load("z.map")) << map->lastError();
    EXPECT_EQ(map->countUsedZones(), 1);
}

TEST_F(MapFileTest, LoadReplacesScriptsAndFlagsButKeepsTheEntityFlag)
{
    MapPlan five = samplePlan(3, 4, 4, 1);
    five.scripts = {"a", "b", "c", "d", "e"};
    writeBytes("five.map", buildMapFile(five));
    MapPlan two = samplePlan(2, 4, 4, 2);
    two.scripts = {"x", "y"};
    writeBytes("two.map", buildMapFile(two));

    ASSERT_TRUE(map->load("five.map"));
    // Layers use flags 0 to 5. Flags 6 to 8 are set by hand to see what a load does to them: 6 and
    // 7 are cleared, 8 stays.
    map->setVisible(6, true);
    map->setVisible(7, true);
    map->setVisible(8, true);
    ASSERT_TRUE(map->load("two.map"));
    EXPECT_STREQ(map->moveScript(1), "y");
    EXPECT_STREQ(map->moveScript(2), "");
    EXPECT_STREQ(map->moveScript(4), "");
    EXPECT_TRUE(map->isVisible(1));
    // five.map had three layers, so flag 2 was on; with two layers now it must go off.
    EXPECT_FALSE(map->isVisible(2));
    EXPECT_FALSE(map->isVisible(6));
    EXPECT_FALSE(map->isVisible(7));
    EXPECT_TRUE(map->isVisible(8));
}

TEST_F(MapFileTest, ScriptTextSizeCountsEachNul)
{
    map->setMoveScript("0123456789", 0);
    map->setMoveScript("ab", 2);  // script 1 stays empty: a gap
    const std::vector<uint8_t> bytes = saved(*map);
    // The block ends with: M, T, offsets, text, end word, trailer.
    const size_t textAt = bytes.size() - 13 - 4 - (11 + 1 + 3);
    // The end word and the trailer take the last 17 bytes. Before them lies the text: 10 + 1 for
    // the first script, one NUL for the empty script 1, and 2 + 1 for ab, 15 in all.
    const std::vector<uint8_t> text(bytes.begin() + textAt, bytes.end() - 17);
    EXPECT_EQ(text, (std::vector<uint8_t>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 'a', 'b', 0}));
    const size_t head = textAt - 4 * 3 - 4 - 1;
    // The count runs to the last script in use, so the gap counts too: 3, not 2.
    EXPECT_EQ(bytes[head], 3);
    // Text size 15, then the starts 0, 11 and 12; the empty script still takes the byte at 11.
    const uint8_t counts[] = {15, 0, 0, 0, 0, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0};
    EXPECT_TRUE(std::equal(counts, counts + sizeof counts, bytes.begin() + head + 1));
}

TEST_F(MapFileTest, TruncatedFilesAreRefusedAtEveryOffset)
{
    MapPlan plan = samplePlan(2, 3, 2, 5);
    const std::vector<uint8_t> whole = buildMapFile(plan);
    map->setTile(2, 2, 0, 99);
    map->setChrName("kept.chr", 4);
    const std::vector<uint8_t> before = saved(*map, "before.map");
    // The trailer is never read, so files cut inside it still load.
    const size_t needed = whole.size() - 13;
    for (size_t cut = 0; cut < needed; ++cut) {
        writeBytes("cut.map", std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
        clearLog();
        ASSERT_FALSE(map->load("cut.map")) << "cut at " << cut;
        const std::vector<std::string> log = logLines();
        ASSERT_EQ(log.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(log[0], "Loading map, cut.map");
    }
    EXPECT_EQ(saved(*map, "after.map"), before);  // nothing half-read
    writeBytes("cut.map", std::vector<uint8_t>(whole.begin(), whole.begin() + needed));
    EXPECT_TRUE(map->load("cut.map")) << map->lastError();
}

TEST_F(MapFileTest, MalformedCountsAndTextsAreRefused)
{
    const MapPlan good = samplePlan(2, 5, 4, 9);
    Offsets at;
    const std::vector<uint8_t> base = buildMapFile(good, &at);
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> make;
        const char* reason;  // part of the log line
    };
    // Overwrites bytes in place, so the file keeps its length and the offsets in at stay true.
    auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out = base;
        std::copy(bytes.begin(), bytes.end(), out.begin() + offset);
        return out;
    };
    // For damage that shifts what follows, the plan is changed before the file is built. change is
    // captured by value because the returned function runs after withPlan has ended.
    auto withPlan = [](auto change) {
        return [change]() {
            MapPlan s = samplePlan(2, 5, 4, 9);
            change(s);
            return buildMapFile(s);
        };
    };
    // The four FF bytes make a layer of 65535 x 65535 cells, and the reason expected is that its
    // data is too short. The block size 0x7FFFFFFF is far beyond the file, so there the file ends
    // early. Texts without a NUL fill their field to the last byte, such as 60 letters in a
    // 60-byte name.
    const Case cases[] = {
        {"layer count 0", [&] { return patched(at.layerCount, {0}); }, "layer count is 0"},
        {"layer count 7", [&] { return patched(at.layerCount, {7}); }, "layer count is 7"},
        {"layer of no cells", [&] { return patched(at.firstLayerRecord + 4, {0, 0}); }, "no cells"},
        {"huge layer, tiny data", [&] { return patched(at.firstLayerRecord + 4, {0xFF, 0xFF, 0xFF, 0xFF}); },
         "too short"},
        {"block larger than the file", [&] { return patched(at.firstLayerBlock, {0xFF, 0xFF, 0xFF, 0x7F}); },
         "ends early"},
        {"layer data short of its cells",
         withPlan([](MapPlan& s) { s.layers[1].cells.pop_back(); }), "layer 2 is too short"},
        {"zone grid short of its cells", withPlan([](MapPlan& s) { s.zones.pop_back(); }), "zone grid"},
        {"101 CHR names", withPlan([](MapPlan& s) { s.chrNames.resize(101, "c.chr"); }), "CHR"},
        {"255 CHR names", [&] { return patched(at.chrCount, {255}); }, "CHR"},
        {"101 movement scripts", withPlan([](MapPlan& s) { s.scripts.resize(101, "x"); }), "movement scripts"},
        {"script of 200 characters", withPlan([](MapPlan& s) { s.scripts[1] = std::string(200, 'q'); }),
         "movement script 1"},
        {"tileset name without NUL", withPlan([](MapPlan& s) { s.tileset = std::string(60, 't'); }),
         "header text"},
        {"render string without NUL", withPlan([](MapPlan& s) { s.render = std::string(20, '1'); }),
         "header text"},
        {"CHR name without NUL", withPlan([](MapPlan& s) { s.chrNames[2] = std::string(60, 'c'); }),
         "CHR name 2"},
        {"zone description without NUL",
         withPlan([](MapPlan& s) { std::memset(s.zoneRecords[1].description, 'd', 40); }), "zone 1"},
        {"entity name without NUL", withPlan([](MapPlan& s) { std::memset(s.entities[0].name, 'n', 20); }),
         "entity 0"},
        {"script offsets out of order",
         [&] {
             std::vector<uint8_t> out = base;
             // Past the count byte and the four-byte text size come four-byte offsets, so script
             // 3's is 1 + 4 + 12 = 17 bytes on.
             putU32At(out, at.scriptCount + 1 + 4 + 4 * 3, 1);  // script 3 starts before script 2 ends
             return out;
         },
         "out of order"},
        {"text size beyond the file", [&] { return patched(at.scriptCount + 1, {0xFF, 0xFF, 0xFF, 0xFF}); },
         "ends early"},
    };
    map->setTile(0, 0, 0, 31);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("bad.map", c.make());
        clearLog();
        EXPECT_FALSE(map->load("bad.map"));
        const std::vector<std::string> log = logLines();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_NE(log[1].find("bad.map refused"), std::string::npos) << log[1];
        EXPECT_NE(log[1].find(c.reason), std::string::npos) << log[1];
        EXPECT_EQ(map->tileAt(0, 0, 0), 31);
        EXPECT_EQ(map->width(), 100);
    }
}

TEST_F(MapFileTest, RandomlyDamagedFilesLoadWholeOrNotAtAll)
{
    const std::vector<uint8_t> whole = buildMapFile(samplePlan(3, 6, 5, 11));
    map->setTile(4, 4, 0, 123);
    const std::vector<uint8_t> before = saved(*map, "before.map");
    std::mt19937 rng(77);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = whole;
        // One to four random bytes are written from offset 6 on; a hit in the signature would end
        // the load before the parts under test.
        const int damage = 1 + static_cast<int>(rng() % 4);
        for (int d = 0; d < damage; ++d)
            bytes[6 + rng() % (bytes.size() - 6)] = static_cast<uint8_t>(rng());
        writeBytes("damaged.map", bytes);
        if (map->load("damaged.map")) {
            // Whatever loaded must save and load again.
            ASSERT_TRUE(map->save("resaved.map"));
            auto again = std::make_unique<CMap>();
            ASSERT_TRUE(again->load("resaved.map")) << again->lastError();
            // Puts the first map back, because the next refused round is compared with it.
            ASSERT_TRUE(map->load("before.map"));
        } else {
            ++refused;
            ASSERT_EQ(saved(*map, "now.map"), before) << "round " << round;
        }
    }
    // Without a single refusal the check that the map stays unchanged would never have run.
    EXPECT_GT(refused, 0);
}

TEST_F(MapFileTest, LayersOfOtherSizesStayInsideTheirOwnArrays)
{
    // Layer 0 is 6 x 5 and layer 1 gets 3 x 2, so an index worked out with the wrong layer's width
    // would miss.
    MapPlan plan = samplePlan(2, 6, 5, 3);
    plan.layers[1].width = 3;
    plan.layers[1].height = 2;
    plan.layers[1].cells.assign(6, 0);
    plan.layers[1].cells[5] = 77;  // cell (2, 1)
    writeBytes("odd.map", buildMapFile(plan));
    ASSERT_TRUE(map->load("odd.map")) << map->lastError();

    EXPECT_EQ(map->tileAt(2, 1, 1), 77);
    EXPECT_EQ(map->tileAt(3, 1, 1), 0);
    map->setTile(5, 4, 1, 9);  // inside layer 0, outside layer 1
    EXPECT_EQ(map->tileAt(5, 4, 1), 0);

    CLayerClipboard clip;
    map->copyRectVisible(clip, 0, 0, 6, 5);
    ASSERT_TRUE(clip.present(1));
    // The block is 6 wide, the copied size and not the layer's, so cell (2, 1) is at 1 x 6 + 2 =
    // 8; cell (5, 4), which layer 1 does not have, is 0.
    EXPECT_EQ(clip.block(1)[1 * 6 + 2], 77);
    EXPECT_EQ(clip.block(1)[4 * 6 + 5], 0);
    map->paste(clip, 1, 1, 0);  // writes nothing outside layer 1's 3 x 2 cells
    // Block cell (1, 0) lands here, but it is 0, and a paste of several layers leaves the map cell
    // then.
    EXPECT_EQ(map->tileAt(2, 1, 1), 77);

    // Layer 1 takes the new size too. Its cell (2, 1) moves from index 1 x 3 + 2 = 5 to 1 x 4 + 2
    // = 6, so rows have to be moved and not just the array lengthened.
    map->resize(4, 4);
    EXPECT_EQ(map->tileAt(2, 1, 1), 77);
    LayerInfo l{};
    map->getLayerInfo(l, 1);
    EXPECT_EQ(l.width, 4);
    EXPECT_EQ(l.height, 4);

    // The saved file holds each layer at its size.
    auto again = std::make_unique<CMap>();
    ASSERT_TRUE(map->save("odd2.map"));
    ASSERT_TRUE(again->load("odd2.map"));
    EXPECT_EQ(again->tileAt(2, 1, 1), 77);
}

TEST_F(MapFileTest, ClipboardOfSeveralLayersPastesTileZeroAsClear)
{
    MapPlan plan = samplePlan(3, 4, 4, 8);
    for (Layer& l : plan.layers)
        std::fill(l.cells.begin(), l.cells.end(), 5);
    plan.layers[0].cells[0] = 0;
    writeBytes("three.map", buildMapFile(plan));
    ASSERT_TRUE(map->load("three.map"));
    // A hidden layer is left out of the copy, so its block is absent and the paste does not touch
    // it.
    map->setVisible(1, false);

    CLayerClipboard clip;
    map->copyRectVisible(clip, 0, 0, 2, 2);
    EXPECT_TRUE(clip.present(0));
    EXPECT_FALSE(clip.present(1));
    EXPECT_TRUE(clip.present(2));

    for (int l = 0; l < 3; ++l)
        map->setTile(2, 2, l, 8);
    map->paste(clip, 2, 2, 0);
    EXPECT_EQ(map->tileAt(2, 2, 0), 8);  // block cell 0 leaves the map cell
    EXPECT_EQ(map->tileAt(3, 2, 0), 5);
    EXPECT_EQ(map->tileAt(2, 2, 1), 8);  // hidden layer: no block
    EXPECT_EQ(map->tileAt(2, 2, 2), 5);

    // A clip of one layer goes into the layer named last in paste, here 1, though it was copied
    // from 0 and layer 1 is hidden.
    map->copyRect(clip, 0, 0, 2, 2, 0);
    map->paste(clip, 2, 2, 1);
    EXPECT_EQ(map->tileAt(2, 2, 1), 0);  // one-layer paste writes the 0
}

TEST_F(MapFileTest, FailedSavesReportAndKeepTheOldFile)
{
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    writeBytes("keep.map", old);
    map->setTile(0, 0, 0, 3);

    // A saved map is longer than 100 bytes, so the save fails partway.
    fileStreamFailWritesAfterForTest(100);
    clearLog();
    EXPECT_FALSE(map->save("keep.map"));
    fileStreamFailWritesAfterForTest(-1);
    EXPECT_EQ(readBytes("keep.map"), old);
    const std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("keep.map"), std::string::npos);

    EXPECT_FALSE(map->save("no/such/folder/x.map"));
    EXPECT_FALSE(map->save(""));

    // Nothing but the old file and the log are left in the folder.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    // These are keep.map and test.log; a half-written file left by a failed save would be a third.
    EXPECT_EQ(entries, 2u);

    EXPECT_TRUE(map->save("keep.map"));
    ASSERT_TRUE(map->load("keep.map"));
    EXPECT_EQ(map->tileAt(0, 0, 0), 3);
}

}  // namespace
