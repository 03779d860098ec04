// map-render of a 6-layer 4000 x 4000 map of 16 x 16 tiles (and of a
// 1000 x 1000 one for scale): a picture of 64000 x 64000 pixels (16 GB as
// R, G, B, A) composed a band of tile rows at
// a time and encoded as PNG into a sink that only counts the bytes. Reports
// the time, the PNG's size, and the peak memory of the process over what it
// held before the picture (the band, the tile images, libpng and zlib).
#include "editor/interop/map_picture.h"
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr int32_t kTile = 16;

// Ground layers of runs, upper layers mostly empty with patches of noise.
std::unique_ptr<CMap> makeMap(int32_t side)
{
    auto map = std::make_unique<CMap>();
    if (!map->resize(side, side) || !map->setLayerCount(6))
        return nullptr;
    std::mt19937 rng(11);
    for (int32_t l = 0; l < 6; ++l) {
        uint16_t* tiles = map->layerTiles(l);
        for (int32_t y = 0; y < side; ++y) {
            uint16_t run = static_cast<uint16_t>(1 + rng() % 8);
            for (int32_t x = 0; x < side; ++x) {
                const bool patch = ((x / 64 + y / 64 + l) % 5) == 0;
                uint16_t t = 0;
                if (patch)
                    t = static_cast<uint16_t>(rng() % 256);
                else if (l < 2) {
                    if (rng() % 40 == 0)
                        run = static_cast<uint16_t>(1 + rng() % 8);
                    t = run;
                }
                tiles[static_cast<size_t>(y) * side + x] = t;
            }
        }
    }
    map->setRenderString("123456E");
    return map;
}

// 256 tiles drawn like tile art (shapes in a few colours, some dither): the
// first half opaque, the rest with clear and half-clear pixels, so both the
// whole-row and the per-pixel paths run.
void makeTiles(CTileset& ts)
{
    ts.resetTiles(4, kTile, kTile, 256);
    std::mt19937 rng(3);
    for (int32_t t = 0; t < 256; ++t) {
        uint8_t* p = ts.tilePixels(t);
        const uint8_t base[3] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
        const int32_t cx = static_cast<int32_t>(rng() % kTile);
        const int32_t cy = static_cast<int32_t>(rng() % kTile);
        for (int32_t y = 0; y < kTile; ++y)
            for (int32_t x = 0; x < kTile; ++x) {
                uint8_t* px = p + 4 * (y * kTile + x);
                const int32_t d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                const int32_t shade = d < 20 ? 40 : (x + y) % 4 == 0 ? 20 : 0;
                for (int c = 0; c < 3; ++c)
                    px[c] = static_cast<uint8_t>(base[c] + shade);
                px[3] = t < 128 ? 255 : d < 30 ? 255 : d < 50 ? 128 : 0;
            }
    }
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_MapRender(benchmark::State& state)
{
    const auto side = static_cast<int32_t>(state.range(0));
    const std::unique_ptr<CMap> map = makeMap(side);
    if (!map) {
        state.SkipWithError("the map does not fit in memory");
        return;
    }
    CTileset tiles;
    makeTiles(tiles);
    const double before = peakMiB();
    size_t pngBytes = 0;
    for (auto _ : state) {
        pngBytes = 0;
        MapPictureOptions options;
        const PngSink sink = [&pngBytes](const uint8_t*, size_t size) {
            pngBytes += size;
            return true;
        };
        InteropError error;
        if (!renderMapPicture(*map, tiles, options, sink, error)) {
            state.SkipWithError(error.reason.c_str());
            return;
        }
    }
    const double picturePixels = double(side) * kTile * side * kTile;
    state.counters["pixels_per_s"] =
        benchmark::Counter(picturePixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["png_MiB"] = static_cast<double>(pngBytes) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peakMiB();
    state.counters["peak_over_map_MiB"] = peakMiB() - before;
    state.counters["band_MiB"] = double(side) * kTile * kTile * 4 / (1024.0 * 1024.0);
}
BENCHMARK(BM_MapRender)->Arg(1000)->Arg(4000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
