// Tile images and saves of big tilesets in the real editor with the built
// driver: a build of every tile image, the rebuild after one pasted tile,
// an activation of the main window with an unchanged tileset, and Ctrl+S of
// an unchanged and of a changed tileset of 100,000 tiles.
#include "bench/editor/bench_editor.h"
#include "editor/core/editor.h"
#include "editor/render/tile_image_cache.h"
#include "editor/tileset/tileset.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window_class.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kSide = 16;

// Tiles like drawn ones: gradients with flat areas and some noise.
void drawTiles(CTileset& tileset, int32_t count)
{
    tileset.resetTiles(4, kSide, kSide, count);
    uint8_t* pixels = tileset.pixels();
    uint32_t noise = 7;
    for (int32_t t = 0; t < count; ++t) {
        uint8_t* tile = pixels + static_cast<size_t>(t) * tileset.tileBytes();
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                noise = noise * 1664525u + 1013904223u;
                uint8_t* p = tile + 4 * (y * kSide + x);
                const bool flat = (x / 4 + y / 4 + t) % 3 == 0;
                p[0] = static_cast<uint8_t>(flat ? t : t * 3 + x * 8);
                p[1] = static_cast<uint8_t>(flat ? 40 : y * 12 + (noise >> 29));
                p[2] = static_cast<uint8_t>(flat ? 200 : (x ^ y) * 9);
                p[3] = (x + y) % 7 == 0 ? 0 : 255;
            }
    }
}

using BenchEditor = CBenchEditor;

BenchEditor& bench()
{
    static BenchEditor instance;
    return instance;
}

// The shared editor, or nullptr with the benchmark skipped when it did not
// start.
BenchEditor* startedBench(benchmark::State& state)
{
    BenchEditor& b = bench();
    if (!b.ok) {
        state.SkipWithError("the editor did not start");
        return nullptr;
    }
    return &b;
}

void perTile(benchmark::State& state, int64_t tiles)
{
    state.SetItemsProcessed(state.iterations() * tiles);
    state.counters["per_tile"] =
        benchmark::Counter(static_cast<double>(state.iterations() * tiles),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Resident memory of the process in bytes.
double residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// What the caches of every tile's image cost beyond the tileset, as a share
// of the tileset's pixels: the main window's first, then the tile
// selector's, which shares its images. It runs first, before any other
// benchmark has left memory behind for the images to reuse.
void BM_TileImageMemory(benchmark::State& state)
{
    if (!startedBench(state))
        return;
    const int32_t count = static_cast<int32_t>(state.range(0));
    CTileset tileset;
    drawTiles(tileset, count);
    double first = 0;
    double second = 0;
    for (auto _ : state) {
        CTileImageCache main;
        CTileImageCache selector;
        const double before = residentBytes();
        main.buildFromTileset(tileset);
        const double between = residentBytes();
        selector.buildFromTileset(tileset);
        first = between - before;
        second = residentBytes() - between;
    }
    const double pixels = static_cast<double>(tileset.pixelBytes());
    state.counters["first_per_pixel_byte"] = first / pixels;
    state.counters["second_per_pixel_byte"] = second / pixels;
}
BENCHMARK(BM_TileImageMemory)->Arg(65535)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every tile's image made anew, as on the first build or after a load.
void BM_TileImageBuild(benchmark::State& state)
{
    if (!startedBench(state))
        return;
    // A tileset of its own: the editor's tells its history of every change.
    const int32_t count = static_cast<int32_t>(state.range(0));
    CTileset tileset;
    drawTiles(tileset, count);
    CTileImageCache cache;
    for (auto _ : state) {
        state.PauseTiming();
        cache.freeAll();
        state.ResumeTiming();
        cache.buildFromTileset(tileset);
    }
    if (cache.tileCount() != count || cache.images()[count - 1] == 0)
        state.SkipWithError("the images were not made");
    perTile(state, count);
}
BENCHMARK(BM_TileImageBuild)->Arg(10000)->Arg(65535)->Unit(benchmark::kMillisecond);

// One pasted tile: the rebuild that follows a Paste Tile.
void BM_TileImageRebuildOnePasted(benchmark::State& state)
{
    if (!startedBench(state))
        return;
    // A tileset of its own: the editor's tells its history of every change.
    const int32_t count = static_cast<int32_t>(state.range(0));
    CTileset tileset;
    drawTiles(tileset, count);
    CTileImageCache cache;
    cache.buildFromTileset(tileset);
    CTileBuffer buffer;
    tileset.copyTile(buffer, 1);
    int32_t at = 0;
    for (auto _ : state) {
        tileset.pasteTile(buffer, at);
        at = (at + 7919) % count;
        cache.buildFromTileset(tileset);
    }
}
BENCHMARK(BM_TileImageRebuildOnePasted)->Arg(65535)->Unit(benchmark::kMicrosecond);

// The main window activated with an unchanged tileset: WM_ACTIVATE, the
// UM_TILESETCHANGED it posts, the cache's build and the repaint that
// follows, until the queue is empty.
void BM_ActivateUnchanged(benchmark::State& state)
{
    BenchEditor* started = startedBench(state);
    if (!started)
        return;
    BenchEditor& b = *started;
    CEditor& editor = *b.editor;
    drawTiles(editor.tileset, static_cast<int32_t>(state.range(0)));
    editor.tileImages.buildFromTileset(editor.tileset);
    b.pump();
    for (auto _ : state) {
        winsys::sendMessage(editor.hwndMain, winsys::WM_ACTIVATE, winsys::WA_ACTIVE, 0);
        b.pump();
    }
}
BENCHMARK(BM_ActivateUnchanged)->Arg(65535)->Unit(benchmark::kMillisecond);

// Ctrl+S through the accelerator: the map and then the tileset, written
// beside their files and renamed over them.
void saveByKey(BenchEditor& b)
{
    winsys::automation::keyInput(b.editor->hwndMain, 'S', winsys::MK_CONTROL);
    b.pump();
}

bool prepareSave(benchmark::State& state, BenchEditor& b)
{
    if (!startedBench(state))
        return false;
    CEditor& editor = *b.editor;
    drawTiles(editor.tileset, static_cast<int32_t>(state.range(0)));
    editor.map.setTilesetName("big.tix");
    std::snprintf(editor.fileName, sizeof editor.fileName, "big.map");
    saveByKey(b);
    if (!fs::exists("big.tix")) {
        state.SkipWithError("Ctrl+S wrote no tileset");
        return false;
    }
    return true;
}

void BM_CtrlSUnchanged(benchmark::State& state)
{
    BenchEditor& b = bench();
    if (!prepareSave(state, b))
        return;
    for (auto _ : state)
        saveByKey(b);
    state.counters["file_MB"] = static_cast<double>(fs::file_size("big.tix")) / 1e6;
}
BENCHMARK(BM_CtrlSUnchanged)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same after one pasted tile: the tileset is compressed again.
void BM_CtrlSChanged(benchmark::State& state)
{
    BenchEditor& b = bench();
    if (!prepareSave(state, b))
        return;
    CTileset& tileset = b.editor->tileset;
    CTileBuffer buffer;
    tileset.copyTile(buffer, 1);
    for (auto _ : state) {
        tileset.pasteTile(buffer, 0);
        saveByKey(b);
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size("big.tix")) / 1e6;
}
BENCHMARK(BM_CtrlSChanged)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
