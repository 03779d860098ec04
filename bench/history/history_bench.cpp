// What the undo history costs on a 6-layer 4000 x 4000 map: one paint
// stroke over 1,000 cells and one stamp of 1000 x 1000 cells of all layers.
// Each reports the bytes the step holds per changed cell and the time of one
// undo and one redo of it (an iteration is the pair).
#include "editor/history/edit_history.h"
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int32_t kSide = 4000;
constexpr int32_t kLayers = 6;
constexpr int32_t kStrokeCells = 1000;
constexpr int32_t kStampSide = 1000;

struct Documents {
    CMap map;
    CTileset tileset;
    CEditHistory history;
};

// The map is made once; each benchmark starts from an empty history.
Documents& documents()
{
    static const std::unique_ptr<Documents> d = [] {
        auto made = std::make_unique<Documents>();
        made->map.resize(kSide, kSide);
        made->map.setLayerCount(kLayers);
        // A source area for the stamp with a tile in every cell of every layer.
        for (int32_t l = 0; l < kLayers; ++l) {
            made->map.setVisible(l, true);  // the stamp takes the shown layers
            uint16_t* tiles = made->map.layerTiles(l);
            for (int32_t y = 0; y < kStampSide; ++y)
                for (int32_t x = 0; x < kStampSide; ++x)
                    tiles[static_cast<size_t>(y) * kSide + x] = static_cast<uint16_t>(1 + (x + y + l) % 500);
        }
        made->history.attach(made->map, made->tileset);
        return made;
    }();
    return *d;
}

// Runs the recorded step's undo and redo, and reports what the step holds.
void undoRedo(benchmark::State& state, Documents& d, int64_t changedCells)
{
    if (d.history.stepCount() != 1) {
        state.SkipWithError("the action did not make exactly one step");
        return;
    }
    const double held = static_cast<double>(d.history.bytesHeld());
    uint32_t changed = 0;
    for (auto _ : state) {
        d.history.undo(changed);
        d.history.redo(changed);
    }
    state.counters["changed_cells"] = static_cast<double>(changedCells);
    state.counters["bytes_held"] = held;
    state.counters["bytes_per_cell"] = held / static_cast<double>(changedCells);
    state.counters["undo_redo_per_s"] = benchmark::Counter(2.0, benchmark::Counter::kIsIterationInvariantRate);
    // The next run of the benchmark starts from the same map.
    d.history.undo(changed);
    d.history.clear();
}

// A brush stroke: 1,000 cells along a wandering line on layer 2, as the
// mouse would paint them one after the other.
void BM_PaintStroke(benchmark::State& state)
{
    Documents& d = documents();
    d.history.clear();
    {
        const CEditStep step(d.history);
        int32_t x = 2000, y = 2000;
        for (int32_t i = 0; i < kStrokeCells; ++i) {
            d.map.setTile(x, y, 2, static_cast<uint16_t>(700 + i % 50));
            // Mostly right, now and then a row down, like a hand-drawn line.
            if (i % 7 == 6)
                ++y;
            else
                ++x;
        }
    }
    undoRedo(state, d, kStrokeCells);
}
BENCHMARK(BM_PaintStroke)->Unit(benchmark::kMicrosecond);

// The stamp of all layers of the 1000 x 1000 source area onto empty cells.
void BM_Stamp1000x1000(benchmark::State& state)
{
    Documents& d = documents();
    d.history.clear();
    CLayerClipboard clip;
    d.map.copyRectVisible(clip, 0, 0, kStampSide, kStampSide);
    {
        const CEditStep step(d.history);
        d.map.paste(clip, 2500, 2500, 0);
    }
    undoRedo(state, d, int64_t{kStampSide} * kStampSide * kLayers);
}
BENCHMARK(BM_Stamp1000x1000)->Unit(benchmark::kMillisecond);

// Recording the stamp: the step's bookkeeping while the paste runs and when
// it ends.
void BM_RecordStamp1000x1000(benchmark::State& state)
{
    Documents& d = documents();
    CLayerClipboard clip;
    d.map.copyRectVisible(clip, 0, 0, kStampSide, kStampSide);
    uint32_t changed = 0;
    for (auto _ : state) {
        d.history.clear();
        {
            const CEditStep step(d.history);
            d.map.paste(clip, 2500, 2500, 0);
        }
        state.PauseTiming();
        d.history.undo(changed);
        state.ResumeTiming();
    }
    d.history.clear();
}
BENCHMARK(BM_RecordStamp1000x1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
