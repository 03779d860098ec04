// The map view's frame: from a posted paint request to the presented frame,
// for a 1920 x 1080 view of a six-layer map with every overlay shown (a zone
// and an obstruction mark in most cells) and with none, drawn from tilesets
// of 256, 10,000 and 65,535 distinct tiles, and at each zoom.
// Runs the real editor under the offscreen platform with the built driver.
#include "bench/editor/bench_editor.h"
#include "editor/core/editor.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int32_t kViewWidth = 1920;
constexpr int32_t kViewHeight = 1080;
constexpr int32_t kMapSide = 200;

// The editor in a folder of its own, its view resized to 1920 x 1080, with
// a tileset of `tiles` 16 x 16 tiles that the map's cells pick at random.
class BenchEditor : public CBenchEditor {
public:
    explicit BenchEditor(int32_t tiles) : tiles_(tiles)
    {
        if (!ok)
            return;
        fillMap();
        sizeView();
    }

private:
    void fillMap()
    {
        // Made as a loaded document would be, not as edits to undo.
        editor->history.detach();
        CTileset& tileset = editor->tileset;
        tileset.resetTiles(4, 16, 16, tiles_);
        CMap& map = editor->map;
        map.resize(kMapSide, kMapSide);
        map.setLayerCount(6);
        uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int32_t layer = 0; layer < 6; ++layer)
            for (int32_t y = 0; y < kMapSide; ++y)
                for (int32_t x = 0; x < kMapSide; ++x)
                    map.setTile(x, y, layer, static_cast<uint16_t>(1 + next() % uint32_t(tiles_ - 1)));
        for (int32_t y = 0; y < kMapSide; ++y)
            for (int32_t x = 0; x < kMapSide; ++x) {
                map.setObstructed(x, y, (x + y) % 3 == 0);
                map.setZone(x, y, static_cast<uint8_t>((x / 5 + y / 7) % 4));
            }
        for (int32_t i = 0; i < 255; ++i)
            map.addEntity(static_cast<int32_t>(next() % 130), static_cast<int32_t>(next() % 80));
        map.setRenderString("123456");
        // Tiles with some colour, so blits carry real pixels.
        for (int32_t t = 0; t < tileset.tileCount(); ++t) {
            uint8_t* p = tileset.tilePixels(t);
            for (int32_t i = 0; i < 16 * 16; ++i) {
                p[i * 4 + 0] = static_cast<uint8_t>(t * 7 + i);
                p[i * 4 + 1] = static_cast<uint8_t>(t * 13);
                p[i * 4 + 2] = static_cast<uint8_t>(i);
                p[i * 4 + 3] = (i % 5 == 0) ? 0 : 255;   // a few see-through pixels
            }
        }
        editor->history.attach(map, tileset);
        editor->history.clear();
        editor->tileImages.buildFromTileset(tileset);
        for (int32_t i = 0; i < 9; ++i)
            map.setVisible(i, true);
    }
    void sizeView()
    {
        winsys::Rect outer;
        winsys::Rect client;
        winsys::getWindowRect(editor->hwndMain, outer);
        winsys::getClientRect(editor->hwndMain, client);
        const int32_t bars = client.height() - editor->viewRect.height();
        const int32_t width = outer.width() - client.width() + kViewWidth;
        const int32_t height = outer.height() - client.height() + kViewHeight + bars;
        winsys::moveWindow(editor->hwndMain, outer.left, outer.top, width, height, true);
        winsys::automation::pumpMessages(editor->accelerators);
        editor->setScroll(333, 217);
        winsys::automation::pumpMessages(editor->accelerators);
    }

    int32_t tiles_;
};

void BM_PaintToPresentedFrame(benchmark::State& state)
{
    BenchEditor bench(int32_t(state.range(0)));
    if (!bench.ok || bench.editor->tileset.tileCount() != state.range(0)) {
        state.SkipWithError("the editor did not start with the tileset");
        return;
    }
    CEditor& editor = *bench.editor;
    if (editor.viewWidth != kViewWidth || editor.viewHeight != kViewHeight) {
        state.SkipWithError("the view could not be sized to 1920 x 1080");
        return;
    }
    // Without overlays the frame is the six layers alone.
    for (int32_t plane = 6; plane < 9; ++plane)
        editor.map.setVisible(plane, state.range(1) != 0);
    for (auto _ : state) {
        winsys::postMessage(editor.hwndMain, winsys::WM_PAINT, 0, 0);
        winsys::automation::pumpMessages(editor.accelerators);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintToPresentedFrame)
    ->ArgNames({"tiles", "overlays"})
    ->ArgsProduct({{256, 10000, 65535}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// The same 1920 x 1080 view at each zoom (F1-F4), from 10,000 tiles: a
// zoomed frame draws fewer cells and is stretched on the way to the screen,
// and is to cost at most 1.5 times the frame at 1x.
void BM_ZoomedFrame(benchmark::State& state)
{
    BenchEditor bench(10000);
    if (!bench.ok || bench.editor->viewWidth != kViewWidth || bench.editor->viewHeight != kViewHeight) {
        state.SkipWithError("the editor did not start with a 1920 x 1080 view");
        return;
    }
    CEditor& editor = *bench.editor;
    editor.setZoom(int32_t(state.range(0)));
    editor.setScroll(333, 217);
    bench.pump();
    for (auto _ : state) {
        winsys::postMessage(editor.hwndMain, winsys::WM_PAINT, 0, 0);
        winsys::automation::pumpMessages(editor.accelerators);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZoomedFrame)->ArgName("zoom")->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
