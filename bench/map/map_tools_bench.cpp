// The map tools on a 6-layer 4000 x 4000 map, as the editor runs them: the
// undo history watching, each use one step. A fill of the whole layer
// (every cell one region) must stay under 100 ms; beside it a fill of a
// layer of stripes (many short spans that turn back), the rectangle of the
// whole layer, and the renumbering of a tile insert.
#include "editor/history/edit_history.h"
#include "editor/map/map.h"
#include "editor/map/map_tools.h"
#include "editor/tileset/tileset.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int32_t kSide = 4000;
constexpr int32_t kLayers = 6;

struct Documents {
    CMap map;
    CTileset tileset;
    CEditHistory history;
};

std::unique_ptr<Documents> makeDocuments()
{
    auto d = std::make_unique<Documents>();
    d->map.resize(kSide, kSide);
    d->map.setLayerCount(kLayers);
    for (int32_t l = 0; l < kLayers; ++l) {
        uint16_t* tiles = d->map.layerTiles(l);
        for (size_t i = 0; i < size_t{kSide} * kSide; ++i)
            tiles[i] = static_cast<uint16_t>(l == 0 ? 1 : (i % 7) + 1);
    }
    d->tileset.resetTiles(16, 16, 4, 8);
    d->history.attach(d->map, d->tileset);
    return d;
}

// Runs one tool a step; the history is emptied between iterations, out of
// the timing, so that the steps do not pile up.
template <typename Tool>
void runSteps(benchmark::State& state, Documents& d, Tool tool)
{
    int64_t cells = 0;
    uint16_t value = 2;
    for (auto _ : state) {
        {
            const CEditStep step(d.history);
            cells += tool(value);
        }
        state.PauseTiming();
        d.history.clear();
        value = value == 2 ? 1 : 2;
        state.ResumeTiming();
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
}

void BM_FillWholeLayer(benchmark::State& state)
{
    auto d = makeDocuments();
    runSteps(state, *d, [&](uint16_t value) { return fillRegion(d->map, 0, kSide / 2, kSide / 2, value); });
}
BENCHMARK(BM_FillWholeLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same fill with no history watching: the tool's own share.
void BM_FillWholeLayerUnwatched(benchmark::State& state)
{
    auto d = makeDocuments();
    d->history.detach();
    uint16_t value = 2;
    int64_t cells = 0;
    for (auto _ : state) {
        cells += fillRegion(d->map, 0, kSide / 2, kSide / 2, value);
        value = value == 2 ? 1 : 2;
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillWholeLayerUnwatched)->Unit(benchmark::kMillisecond)->UseRealTime();

// Columns of alternate tiles joined at the top and bottom by turns: every
// span is one cell wide, and the scan turns back at each end.
void BM_FillStripes(benchmark::State& state)
{
    auto d = makeDocuments();
    uint16_t* tiles = d->map.layerTiles(0);
    for (int32_t y = 1; y < kSide - 1; ++y)
        for (int32_t x = 1; x < kSide; x += 2)
            tiles[static_cast<size_t>(y) * kSide + x] = 5;
    d->history.clear();
    runSteps(state, *d, [&](uint16_t value) { return fillRegion(d->map, 0, 0, 0, value); });
}
BENCHMARK(BM_FillStripes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RectangleWholeLayer(benchmark::State& state)
{
    auto d = makeDocuments();
    runSteps(state, *d, [&](uint16_t value) { return fillRectangle(d->map, 3, kSide - 1, kSide - 1, 0, 0, value); });
}
BENCHMARK(BM_RectangleWholeLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenumberForInsert(benchmark::State& state)
{
    auto d = makeDocuments();
    runSteps(state, *d, [&](uint16_t value) {
        // Alternately an insert before tile 4 and the delete that undoes it.
        if (value == 2)
            renumberForInsert(d->map, 4);
        else
            renumberForDelete(d->map, 4);
        return int64_t{kSide} * kSide * kLayers;
    });
}
BENCHMARK(BM_RenumberForInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
