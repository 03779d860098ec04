// Load and save of a 6-layer 1000 x 1000 map with long runs and noisy areas,
// in cells per second, next to a plain copy of the same cell bytes; and the
// load of a 4000 x 4000 one in this process (memory the allocator has handed
// out before) and as the first load of a fresh process (memory the system
// has to supply page by page).
#include "editor/map/map.h"
#include "editor/map/rle.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds one reproducible synthetic map and times what can be done with its cells: whole-file
// saves and loads, the run-length codecs on their own, and a bare memory copy. The file benchmarks
// write their map to a temporary path before the timed loop, or in it when saving is what is
// measured, and delete it after their last iteration. The fresh-process load starts this same
// executable again with a special argument, which main() recognises and turns into a single timed
// load whose result comes back through a pipe. Rates are worked out from cells in memory, not from
// file size, so the 1000 x 1000 results compare directly with one another.
constexpr int32_t kSide = 1000;
constexpr int32_t kLayers = 6;
// 1000 * 1000 * 6 = 6,000,000 tile cells; the two byte grids are not counted here, though
// kCellBytes includes them: 1,000,000 * (6 * 2 + 2) = 14,000,000 bytes.
constexpr int64_t kCells = int64_t{kSide} * kSide * kLayers;
// Tile cells and the two grids, as the map holds them.
constexpr size_t kCellBytes = size_t{kSide} * kSide * (kLayers * sizeof(uint16_t) + 2);

// Ground layers are long runs of a few tiles; upper layers are mostly empty
// with noisy patches (decoration painted tile by tile).
std::unique_ptr<CMap> makeMap(int32_t side = kSide)
{
    auto map = std::make_unique<CMap>();
    map->resize(side, side);
    map->setLayerCount(kLayers);
    // The fixed seed makes equal sides give equal maps, so separate benchmarks and runs work on
    // the same cells. Adding, dropping or reordering a draw below changes everything generated
    // after it.
    std::mt19937 rng(7);
    for (int32_t l = 0; l < kLayers; ++l) {
        uint16_t* tiles = map->layerTiles(l);
        for (int32_t y = 0; y < side; ++y) {
            uint16_t run = static_cast<uint16_t>(1 + rng() % 8);
            for (int32_t x = 0; x < side; ++x) {
                // Noise comes in 64 x 64 blocks along diagonals, one block in five, shifted by one
                // block per layer. At x = 70, y = 0 the sum on layer 4 is 1 + 0 + 4 = 5, so the
                // cell is noisy; on layer 0 it is 1, so it is not.
                const bool noisy = ((x / 64 + y / 64 + l) % 5) == 0;
                uint16_t t = 0;
                if (noisy)
                    t = static_cast<uint16_t>(rng() % 600);
                else if (l < 2) {
                    // A run gets a new draw with a chance of 1 in 40 per cell, so about 40 cells
                    // pass between draws. Noisy blocks leave run alone, so the same tile goes on
                    // after them.
                    if (rng() % 40 == 0)
                        run = static_cast<uint16_t>(1 + rng() % 8);
                    t = run;
                }
                // Cells are stored row after row: x = 3, y = 2 with side 1000 is index 2003. The
                // first factor is widened to size_t so that the product is not computed in 32
                // bits.
                tiles[size_t{static_cast<uint32_t>(y)} * static_cast<uint32_t>(side) + x] = t;
            }
        }
    }
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const bool edge = x < 2 || y < 2 || x >= side - 2 || y >= side - 2;
            // Blocks a border two cells wide, walls three cells wide every 97 columns with a gap
            // at every 13th row, and 1 cell in 50 elsewhere. The || chain draws a random number
            // only when the edge and wall tests both fail, so changing their order would change
            // the scatter.
            map->setObstructed(x, y, edge || (x % 97 < 3 && y % 13 != 0) || rng() % 50 == 0 ? 1 : 0);
            // Zones are 100 x 100 squares numbered 0 to 6 along diagonals: x = 250, y = 730 gives
            // (2 + 7) % 7 = 2.
            map->setZone(x, y, static_cast<uint8_t>((x / 100 + y / 100) % 7));
        }
    return map;
}

std::string benchFile(int32_t side = kSide)
{
    // The process id keeps simultaneous runs apart, and the side keeps the two map sizes apart. A
    // child has another id, so it has to be given the path instead of calling this itself.
    return "/tmp/tarnix-map-bench-" + std::to_string(getpid()) + "-" + std::to_string(side) + ".map";
}

// Shared by the command line the parent builds and the test in main(). The path follows the equals
// sign directly, in the same argument.
constexpr const char* kLoadOnce = "--load-once=";

// The child's part of the fresh-process load: one load, its time on stdout.
int loadOnce(const char* path)
{
    CMap map;
    // The clock covers load() alone: process start and the map's construction come before it,
    // printing and destruction after it.
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = map.load(path);
    const auto end = std::chrono::steady_clock::now();
    // Nothing is printed on failure, so the parent's fscanf finds no number and reports the error.
    if (!loaded)
        return 1;
    std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(end - start).count()));
    return 0;
}

bool writeMap(benchmark::State& state, int32_t side, const std::string& path)
{
    // The source map is destroyed on return, before the caller starts timing. On false the
    // benchmark is already marked as skipped and the caller only has to return.
    auto source = makeMap(side);
    if (!source->save(path.c_str())) {
        state.SkipWithError("cannot write the map");
        return false;
    }
    return true;
}

int64_t cellsOf(int32_t side)
{
    return int64_t{side} * side * kLayers;
}

// Load of the same file again and again in this process.
void BM_MapLoadBig(benchmark::State& state)
{
    const int32_t side = static_cast<int32_t>(state.range(0));
    const std::string path = benchFile(side);
    if (!writeMap(state, side, path))
        return;
    // One object takes all the loads, so from the second iteration on load() meets a map that
    // already holds cells, unlike the child's single load into a new one.
    auto map = std::make_unique<CMap>();
    for (auto _ : state) {
        if (!map->load(path.c_str()))
            state.SkipWithError(map->lastError());
    }
    state.SetItemsProcessed(state.iterations() * cellsOf(side));
    std::remove(path.c_str());
}

// The same file loaded once by each of a row of new processes: the time of
// the load alone, as the child measured it.
void BM_MapLoadBigFreshProcess(benchmark::State& state)
{
    const int32_t side = static_cast<int32_t>(state.range(0));
    const std::string path = benchFile(side);
    if (!writeMap(state, side, path))
        return;
    char self[4096] = {};
    // readlink does not write a terminating NUL; the zeroed buffer and the byte held back from its
    // size supply it.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        state.SkipWithError("cannot find this program");
        return;
    }
    // The quotes keep a program path with spaces as one word for the shell that popen starts.
    const std::string command = std::string("'") + self + "' " + kLoadOnce + path;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        long long nanoseconds = -1;
        if (!child || std::fscanf(child, "%lld", &nanoseconds) != 1)
            nanoseconds = -1;
        // pclose waits for the child to end, so two children never load at the same time.
        if (child)
            pclose(child);
        if (nanoseconds < 0) {
            state.SkipWithError("the child did not load the map");
            break;
        }
        // Replaces the wall time of the iteration, which would include starting the shell and the
        // child. 250,000,000 ns is passed on as 0.25 s.
        state.SetIterationTime(static_cast<double>(nanoseconds) * 1e-9);
    }
    state.SetItemsProcessed(state.iterations() * cellsOf(side));
    std::remove(path.c_str());
}

void BM_MapSave(benchmark::State& state)
{
    auto map = makeMap();
    const std::string path = benchFile();
    for (auto _ : state) {
        if (!map->save(path.c_str()))
            state.SkipWithError(map->lastError());
    }
    state.SetItemsProcessed(state.iterations() * kCells);
    // Bytes are those of the cells in memory, 14,000,000 per iteration, not the size of the
    // compressed file, so the figure can be set against BM_MemcpyCells.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCellBytes));
    std::remove(path.c_str());
}

void BM_MapLoad(benchmark::State& state)
{
    auto source = makeMap();
    const std::string path = benchFile();
    if (!source->save(path.c_str())) {
        state.SkipWithError("cannot write the map");
        return;
    }
    // Frees the source before the timed loads, so that only the map being loaded is held in
    // memory.
    source.reset();
    auto map = std::make_unique<CMap>();
    for (auto _ : state) {
        if (!map->load(path.c_str()))
            state.SkipWithError(map->lastError());
    }
    state.SetItemsProcessed(state.iterations() * kCells);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCellBytes));
    std::remove(path.c_str());
}

// The floor: copying the cell bytes of the same map once.
void BM_MemcpyCells(benchmark::State& state)
{
    // Both vectors are filled on construction, so their pages are already in place and the loop
    // does not pay for first touches.
    std::vector<uint8_t> from(kCellBytes, 1), to(kCellBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kCellBytes);
        // Together with ClobberMemory this makes the compiler treat the copied bytes as used;
        // otherwise it could drop the copy.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCellBytes));
}

// The codecs alone on the same cells, without files or allocation.
void BM_EncodeCells(benchmark::State& state)
{
    auto map = makeMap();
    const size_t layerCells = size_t{kSide} * kSide;
    // Sized once for a full layer at the encoder's stated capacity and overwritten by each layer
    // in turn, which keeps allocation out of the loop.
    std::vector<uint16_t> words(rleEncode16Capacity(layerCells));
    std::vector<uint8_t> bytes(rleEncode8Capacity(layerCells));
    for (auto _ : state) {
        size_t total = 0;
        for (int32_t l = 0; l < kLayers; ++l) {
            size_t n = 0;
            rleEncode16(words.data(), layerCells, n, map->layerTiles(l));
            total += n;
        }
        for (const uint8_t* grid : {map->obstructionGrid(), map->zoneGrid()}) {
            size_t n = 0;
            rleEncode8(bytes.data(), layerCells, n, grid);
            total += n;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

void BM_DecodeCells(benchmark::State& state)
{
    auto map = makeMap();
    const size_t layerCells = size_t{kSide} * kSide;
    std::vector<std::vector<uint16_t>> codes(kLayers);
    for (int32_t l = 0; l < kLayers; ++l) {
        codes[l].resize(rleEncode16Capacity(layerCells));
        size_t n = 0;
        rleEncode16(codes[l].data(), layerCells, n, map->layerTiles(l));
        // The encoder reports its length in bytes while the vector counts 16-bit words: n = 3000
        // leaves 1500 words. The decode loop multiplies by 2 to get the bytes back.
        codes[l].resize(n / 2);
    }
    std::vector<std::vector<uint8_t>> grids;
    for (const uint8_t* grid : {map->obstructionGrid(), map->zoneGrid()}) {
        std::vector<uint8_t> code(rleEncode8Capacity(layerCells));
        size_t n = 0;
        rleEncode8(code.data(), layerCells, n, grid);
        code.resize(n);
        grids.push_back(code);
    }
    std::vector<uint16_t> cells(layerCells);
    std::vector<uint8_t> gridCells(layerCells);
    for (auto _ : state) {
        // All layers decode into the same layer-sized buffer, each overwriting the last; only the
        // decoding work matters here, not the cells.
        for (const auto& code : codes)
            rleDecodeChecked16Bytes(cells.data(), layerCells, reinterpret_cast<const uint8_t*>(code.data()),
                                    code.size() * 2);
        for (const auto& code : grids)
            rleDecodeChecked8(gridCells.data(), layerCells, code.data(), code.size());
        benchmark::DoNotOptimize(cells.data());
        benchmark::DoNotOptimize(gridCells.data());
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

BENCHMARK(BM_EncodeCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapLoadBig)->Arg(4000)->Unit(benchmark::kMillisecond);
// UseManualTime makes the library take the seconds given to SetIterationTime. The fixed count of
// 10 means ten child processes, however short the loads are.
BENCHMARK(BM_MapLoadBigFreshProcess)->Arg(4000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyCells)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the library sees the arguments: it does not know this option, and
    // ReportUnrecognizedArguments would end the child with 1 before any load.
    if (argc == 2 && std::strncmp(argv[1], kLoadOnce, std::strlen(kLoadOnce)) == 0)
        return loadOnce(argv[1] + std::strlen(kLoadOnce));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
