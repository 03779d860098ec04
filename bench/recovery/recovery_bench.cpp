// What one recovery write costs the editor, which does it on its one thread
// while the user works: a six-layer map of the given side with painted
// areas, one cell changed between writes, and a tileset of 1000 tiles whose
// pixels did not change (as in most writes) or did.
#include "editor/map/map.h"
#include "editor/recovery/recovery_store.h"
#include "editor/tileset/tileset.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

constexpr int32_t kTiles = 1000;

struct Fixture {
    explicit Fixture(int32_t side)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnix-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            folder = pattern;
        map->initDefaults();
        map->resize(side, side);
        map->setLayerCount(6);
        // Areas of one tile with scattered detail, as drawn maps have.
        uint32_t noise = 11;
        for (int32_t layer = 0; layer < 6; ++layer) {
            uint16_t* cells = map->layerTiles(layer);
            for (int64_t i = 0; i < int64_t{side} * side; ++i) {
                noise = noise * 1664525u + 1013904223u;
                const int64_t area = (i % side) / 16 + (i / side) / 16 * 7;
                cells[i] = static_cast<uint16_t>(layer == 0 || (noise >> 28) == 0 ? (area + layer) % kTiles : 0);
            }
        }
        tiles.resetTiles(4, 16, 16, kTiles);
        for (int32_t t = 0; t < kTiles; ++t)
            for (size_t b = 0; b < tiles.tileBytes(); ++b)
                tiles.tilePixels(t)[b] = static_cast<uint8_t>(t * 7 + b / 5);
    }
    ~Fixture()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::string folder;
    std::unique_ptr<CMap> map = std::make_unique<CMap>();
    CTileset tiles;
};

void BM_RecoveryWrite(benchmark::State& state)
{
    Fixture f(static_cast<int32_t>(state.range(0)));
    const bool tilesChanged = state.range(1) != 0;
    CRecoveryStore store(f.folder + "/recovery");
    int64_t written = 0;
    uint16_t tile = 0;
    for (auto _ : state) {
        f.map->setTile(3, 3, 0, ++tile);
        if (tilesChanged)
            f.tiles.tilePixels(5)[0] = static_cast<uint8_t>(tile);
        if (!store.write(*f.map, f.tiles, "/maps/level.map", "/maps/level.tix", written)) {
            state.SkipWithError(store.lastError());
            break;
        }
        ++written;
    }
    std::error_code error;
    uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(f.folder + "/recovery", error))
        bytes += entry.is_regular_file() ? entry.file_size() : 0;
    state.counters["set_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_RecoveryWrite)
    ->ArgsProduct({{1000, 4000}, {0, 1}})
    ->ArgNames({"side", "tiles_changed"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
