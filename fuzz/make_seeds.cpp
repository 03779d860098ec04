// Writes the seed corpora of the fuzz targets: small files of every kind the
// readers accept, made with the project's own writers where it has them and
// byte by byte for the versions it only reads.
//
//   fuzz_make_seeds OUT   (writes OUT/<target>/<name>)
#include "editor/map/map.h"
#include "editor/map/rle.h"
#include "editor/tileset/tileset.h"
#include "tests/support/le_bytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::Bytes;

// A fixed pseudo-random sequence, so the corpus is the same on every run.
struct Noise {
    uint32_t state;
    // The arithmetic wraps at 32 bits. The shift drops the low byte, whose bits repeat after at
    // most 256 steps, so the callers' small remainders come from better mixed bits.
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// The output folder, set by main before any seed is written; seedPath builds on it.
std::string root;

// A folder that is already there counts as made, so a second run writes over the first. mkdir
// makes one level only, so a parent has to come first.
bool makeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

// A failed makeFolder is not reported here; the writer then fails to open the path, and that
// clears ok.
std::string seedPath(const char* target, const char* name)
{
    makeFolder(root + "/" + target);
    return root + "/" + target + "/" + name;
}

bool writeSeed(const char* target, const char* name, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(seedPath(target, name).c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Tiles that mix runs (which the codes compress) with noise (which they do not).
void paint(CTileset& ts, uint32_t seed)
{
    Noise noise{seed};
    uint8_t* p = ts.pixels();
    // Of each 72 bytes the first 24 are noise and the other 48 hold i / 96: bytes 24 to 71 are all
    // 0, 72 to 95 noise, 96 to 143 all 1.
    for (size_t i = 0; i < ts.pixelBytes(); ++i)
        p[i] = (i / 24) % 3 == 0 ? static_cast<uint8_t>(noise.next()) : static_cast<uint8_t>(i / 96);
    for (size_t i = 0; i < ts.palette().size(); ++i)
        ts.palette()[i] = static_cast<uint8_t>(noise.next() % 64);
    for (size_t i = 0; i < ts.extraBlock().size(); ++i)
        ts.extraBlock()[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < ts.trailerBlock().size(); i += 37)
        ts.trailerBlock()[i] = static_cast<uint8_t>(i);
}

bool tilesetSeeds()
{
    bool ok = true;
    auto ts = std::make_unique<CTileset>();
    // resetTiles comes before paint, since paint fills whatever arrays the tileset has then. ok
    // stands last in each test, so a failure is remembered and the remaining seeds are still
    // written.
    auto saved = [&](uint8_t depth, int32_t w, int32_t h, int32_t count, uint32_t seed, bool oldStyle,
                     const char* name) {
        ok = ts->resetTiles(depth, w, h, count) && ok;
        paint(*ts, seed);
        const std::string path = seedPath("tileset_load", name);
        ok = (oldStyle ? ts->saveOldStyle(path) : ts->save(path)) && ok;
    };
    saved(1, 16, 16, 3, 1, true, "v3_palette_3tiles.tix");
    saved(4, 16, 16, 2, 2, true, "v5_truecolour_2tiles.tix");
    saved(1, 8, 8, 3, 3, false, "v6_palette_8x8.tix");
    saved(4, 16, 16, 2, 4, false, "v6_truecolour_16x16.tix");
    saved(4, 24, 8, 1, 5, false, "v6_truecolour_24x8.tix");
    saved(1, 16, 16, 0, 6, false, "v6_palette_empty.tix");

    // Versions 2 and 4 have no writer in the editor.
    ok = ts->resetTiles(1, 16, 16, 2) && ok;
    paint(*ts, 7);
    Bytes v2;
    // The whole file is 2 + 768 + 2 + 512 + 800 = 2084 bytes, as two 16 x 16 tiles of depth 1 are
    // 512 bytes.
    v2.u16(2).raw(ts->palette().data(), 768).u16(2).raw(ts->pixels(), ts->pixelBytes()).fill(800, 0x11);
    ok = writeSeed("tileset_load", "v2_palette_2tiles.tix", v2.data) && ok;
    Bytes v4;
    Noise noise{8};
    v4.u16(4).u16(1);
    for (int i = 0; i < 256; ++i)
        v4.u16(i < 64 ? 0 : noise.next());
    v4.fill(800, 0x22);
    ok = writeSeed("tileset_load", "v4_truecolour_1tile.tix", v4.data) && ok;
    return ok;
}

bool mapSeeds()
{
    bool ok = true;
    auto map = std::make_unique<CMap>();

    map->initDefaults();
    map->resize(8, 8);
    ok = map->save(seedPath("map_load", "plain_8x8.map").c_str()) && ok;

    // Three layers with tiles, grids and every record table in use.
    map->initDefaults();
    map->resize(12, 10);
    ok = map->setLayerCount(3) && ok;
    Noise noise{9};
    // Columns 0 to 5 hold the layer number, a run in each row. The others hold 0xFE00 to 0x10FFF
    // cut to 16 bits, so the values above 0xFFFF wrap to 0 to 0x0FFF.
    for (int32_t layer = 0; layer < 3; ++layer)
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 12; ++x)
                map->setTile(x, y, layer, static_cast<uint16_t>(x < 6 ? layer : noise.next() % 0x1200 + 0xFE00));
    // Row 7 mixes 0xFF with zone 2, the record filled in just below.
    for (int32_t x = 0; x < 12; ++x) {
        map->setObstructed(x, 3, 1);
        map->setZone(x, 7, static_cast<uint8_t>(x % 3 == 0 ? 0xFF : 2));
    }
    ZoneInfo zone{};
    std::strcpy(zone.description, "door");
    zone.script = 4;
    zone.chance = 100;
    map->setZoneInfo(zone, 2);
    map->setChrName("hero.chr", 0);
    map->setChrName("guard.chr", 1);
    map->setMoveScript("L2R2", 0);
    map->setMoveScript("U1D1W5", 1);
    // The new entity is read back before it is changed, so that fields not named here keep what
    // addEntity gave them. Its chrIndex and movementScript of 1 refer to the second name and
    // script set above.
    const int32_t e = map->addEntity(3, 7);
    EntityInfo entity{};
    map->getEntity(entity, e);
    std::strcpy(entity.name, "guard");
    entity.chrIndex = 1;
    entity.movePattern = kMoveScripted;
    entity.movementScript = 1;
    map->setEntity(entity, e);
    map->addEntity(11, 9);
    map->setMusicName("theme.s3m");
    map->setTilesetName("dungeon.tix");
    map->setRenderString("1E,2,3");
    ok = map->save(seedPath("map_load", "three_layers_records.map").c_str()) && ok;

    // Layers of their own sizes, which the editor never makes but a file may
    // hold: layer 2 larger than layer 1, whose size the grids take.
    Bytes m;
    const uint8_t signature[6] = {0x4D, 0x41, 0x50, 0xF9, 0x35, 0x00};
    char name[60] = "x.tix";
    char music[60] = "";
    char render[20] = "1,2";
    // The u32(0) at offset 6 holds the place of the trailer's offset, filled in at the end. These
    // fields come to 205 bytes, so the layer count follows at offset 205.
    m.raw(signature, 6).u32(0).raw(name, 60).raw(music, 60).raw(render, 20).u16(7).u16(9).fill(51, 0);
    m.u8(2);
    const uint16_t sizes[2][2] = {{5, 4}, {9, 6}};
    for (const auto& s : sizes)
        m.u8(1).u8(1).u8(2).u8(1).u16(s[0]).u16(s[1]).u8(0).u8(0).u16(0);
    // Each code is preceded by its length in bytes, which is what rleEncode16 reports, although
    // code is sized in words.
    for (const auto& s : sizes) {
        std::vector<uint16_t> cells(size_t{s[0]} * s[1]);
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = static_cast<uint16_t>(i % 7 == 0 ? 0xFF01 : i / 5);
        std::vector<uint16_t> code(rleEncode16Capacity(cells.size()));
        size_t bytes = 0;
        rleEncode16(code.data(), cells.size(), bytes, cells.data());
        m.u32(static_cast<uint32_t>(bytes)).raw(code.data(), bytes);
    }
    // Two grids of 20 cells, the 5 x 4 of layer 1, each with one odd cell.
    for (uint8_t v : {uint8_t{0}, uint8_t{1}}) {
        std::vector<uint8_t> cells(20, v);
        cells[3] = 0xFF;
        std::vector<uint8_t> code(rleEncode8Capacity(cells.size()));
        size_t bytes = 0;
        rleEncode8(code.data(), cells.size(), bytes, cells.data());
        m.u32(static_cast<uint32_t>(bytes)).raw(code.data(), bytes);
    }
    m.u32(2).fill(100, 0);                             // two empty zone records
    m.u8(1).fill(60, 0);                               // one empty CHR name
    m.u8(0);                                           // no entities
    // The six bytes hold both scripts with their ends; 0 and 3 are where each starts. The length
    // is given because the text has a zero inside.
    m.u8(2).u32(6).u32(0).u32(3).raw("ab\0cd\0", 6);  // two scripts
    m.u32(0);
    // Taken before the trailer is added, so it is the trailer's own offset. The loop stores it low
    // byte first: 0x0234 would give 0x34, 0x02, 0, 0.
    const uint32_t trailer = static_cast<uint32_t>(m.data.size());
    m.u32(1).u32(0).u32(1).u8(9);
    for (int k = 0; k < 4; ++k)
        m.data[6 + k] = static_cast<uint8_t>(trailer >> (8 * k));
    ok = writeSeed("map_load", "layers_of_own_sizes.map", m.data) && ok;
    return ok;
}

bool configSeeds()
{
    const char* seeds[][2] = {
        {"every_key.cfg",
         "graphdriver mydrv.dll\r\nsounddriver snd.dll\r\nvidmode 640 480\r\nbitdepth 32\r\nwindow\r\n"
         "frameskip 2\r\nnosound\r\nlibdir data\r\n"},
        {"limits.cfg", "GraphDriver\tSYS\\BLITDRV.DLL libdir data\\ libdir other vidmode 0 -5 bitdepth 8 frameskip 0\n"},
        {"stops_at_comment.cfg", "# settings\ngraphdriver x.dll\n"},
        {"argument_missing.cfg", "window vidmode 800"},
        {"numbers.cfg", "vidmode 12abc +7 frameskip -2147483649 bitdepth 99999999999\n"},
    };
    bool ok = true;
    // strlen leaves the closing zero byte out of the file.
    for (const auto& s : seeds)
        ok = writeSeed("user_config", s[0], std::vector<uint8_t>(s[1], s[1] + std::strlen(s[1]))) && ok;
    return ok;
}

bool runLengthSeeds()
{
    // A little-endian cell count, then the source.
    const std::vector<std::vector<uint8_t>> seeds = {
        {0x04, 0x00, 0xFF, 0x04, 0x07},
        {0x2C, 0x01, 0xFF, 0xFE, 0x09, 0xFF, 0x2E, 0x09},
        {0x03, 0x00, 0x02, 0xFF, 0x05, 0x00, 0x07, 0x00},
        {0x05, 0x00, 0x01, 0xFF, 0x03, 0xFF, 0x02, 0xFF, 0x01, 0x02},
        {0x10, 0x00, 0x07, 0x07, 0xFF, 0x01, 0xFF, 0x08, 0x08, 0x08, 0x08, 0x08},
    };
    bool ok = true;
    for (size_t i = 0; i < seeds.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "seed%zu.bin", i + 1);
        ok = writeSeed("rle", name, seeds[i]) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    root = argv[1];
    if (!makeFolder(root)) {
        std::fprintf(stderr, "cannot make %s\n", root.c_str());
        return 1;
    }
    // Each group runs even when an earlier one failed, so one run writes all it can; the exit code
    // is still 1.
    bool ok = tilesetSeeds();
    ok = mapSeeds() && ok;
    ok = configSeeds() && ok;
    ok = runLengthSeeds() && ok;
    if (!ok)
        std::fprintf(stderr, "some seeds could not be written\n");
    return ok ? 0 : 1;
}
