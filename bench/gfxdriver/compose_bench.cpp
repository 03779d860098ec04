// The editor's frame through blitdrv: six layers of 16 x 16 tiles over a
// 1920 x 1080 screen image, keyed and opaque, on both desktop formats, from
// tilesets of 256, 10,000 and 65,535 distinct tiles; next to it memcpy of the
// same bytes, one pair of buffers six times (they stay in the last-level
// cache when they fit: the 16-bit pair is 8 MB, the 32-bit one 16 MB) and
// six distinct frames from memory, and a read of as many distinct tile
// bytes as the frame draws, the most memory gives one thread for a frame
// whose every tile is new to the caches. Then the present of that frame next to
// one memcpy, and the cost of building tile images: gfxCreateImage and
// gfxCopyPixelData of a 16 x 16 tile, each on its own. The frame and the
// present also report their ratio to the six passes measured frame by frame
// (vs_memcpy).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "gfxdriver/exports.h"
#include "platform/display/display.h"
#include "platform/display/test_hooks.h"
#include "platform/winsys/window_class.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLayers = 6;
constexpr int kColumns = 122;
constexpr int kRows = 69;

winsys::LResult benchProc(winsys::Hwnd w, uint32_t m, winsys::WParam wp, winsys::LParam lp)
{
    return winsys::defWindowProc(w, m, wp, lp);
}

winsys::Hwnd benchWindow()
{
    static winsys::Hwnd window = [] {
        winsys::WindowClass c;
        c.proc = benchProc;
        c.instance = winsys::currentInstance();
        c.background = winsys::NO_BRUSH;
        c.name = "BlitdrvBench";
        winsys::registerClass(c);
        return winsys::createWindow("BlitdrvBench", "bench", winsys::WS_OVERLAPPEDWINDOW, 0, 0, kWidth + 40,
                                    kHeight + 60, nullptr, nullptr, winsys::currentInstance(), nullptr);
    }();
    return window;
}

// Tile pixels: random opaque colours with about 30 % fully transparent.
std::vector<uint32_t> tilePixels(std::mt19937& rng)
{
    std::vector<uint32_t> p(16 * 16);
    for (uint32_t& v : p)
        v = rng() % 10 < 3 ? 0u : (0xFF000000u | (rng() & 0xFFFFFF));
    return p;
}

// An initialised driver on the given desktop format with `tiles` uploaded
// tiles, each cell of the frame drawing one of them at random.
class Scene {
public:
    Scene(int bits, int tiles)
    {
        display::testing::setDesktopFormat(bits);
        gfxInit(benchWindow(), kWidth, kHeight, bits, false);
        gfxClipWnd(0, 0, kWidth, kHeight);
        std::mt19937 rng(7);
        for (int i = 0; i < tiles; ++i) {
            tiles_.push_back(gfxCreateImage(16, 16));
            const std::vector<uint32_t> p = tilePixels(rng);
            gfxCopyPixelData(tiles_.back(), p.data(), 16, 16);
        }
        for (int i = 0; i < kLayers * kColumns * kRows; ++i)
            cells_.push_back(tiles_[rng() % uint32_t(tiles)]);
    }
    ~Scene()
    {
        for (GfxImage t : tiles_)
            gfxFreeImage(t);
        gfxShutdown();
    }

    // Clears the screen image and draws every cell of every layer.
    void compose(bool keyed)
    {
        const GfxImage screen = gfxGetScreenImage();
        gfxRect(screen, 0, 0, kWidth, kHeight, 0, true);
        size_t n = 0;
        for (int layer = 0; layer < kLayers; ++layer)
            for (int row = 0; row < kRows; ++row)
                for (int col = 0; col < kColumns; ++col)
                    gfxBlitImage(cells_[n++], col * 16 - 5, row * 16 - 3, keyed);
        display::flush();
    }

private:
    std::vector<GfxImage> tiles_;
    std::vector<GfxImage> cells_;
};

// memcpy of one pair of frame-sized buffers, `passes` times: what composing
// and presenting a frame are held to. The pair stays in the last-level cache
// when it fits.
class FramePasses {
public:
    FramePasses(int bits, int passes)
        : bytes_(size_t(kWidth) * kHeight * size_t(bits / 8)), passes_(passes), src_(bytes_, 1), dst_(bytes_, 0)
    {
    }
    int64_t bytes() const { return int64_t(bytes_) * passes_; }
    void run()
    {
        for (int i = 0; i < passes_; ++i) {
            std::memcpy(dst_.data(), src_.data(), bytes_);
            benchmark::ClobberMemory();
        }
    }

private:
    size_t bytes_;
    int passes_;
    std::vector<uint8_t> src_, dst_;
};

void memcpyPasses(benchmark::State& state, int passes)
{
    FramePasses copy(int(state.range(0)), passes);
    for (auto _ : state)
        copy.run();
    state.SetBytesProcessed(state.iterations() * copy.bytes());
}

void BM_MemcpyOnePairSixTimes(benchmark::State& state)
{
    memcpyPasses(state, kLayers);
}

void BM_MemcpyOnePairOnce(benchmark::State& state)
{
    memcpyPasses(state, 1);
}

// Six distinct frames copied into six others: 12 frames' worth of memory,
// more than the last-level cache holds, so every pass comes from memory.
void BM_MemcpySixFramesFromMemory(benchmark::State& state)
{
    const size_t bytes = size_t(kWidth) * kHeight * size_t(state.range(0) / 8);
    std::vector<std::vector<uint8_t>> src(kLayers, std::vector<uint8_t>(bytes, 1));
    std::vector<std::vector<uint8_t>> dst(kLayers, std::vector<uint8_t>(bytes, 0));
    for (auto _ : state) {
        for (int i = 0; i < kLayers; ++i) {
            std::memcpy(dst[size_t(i)].data(), src[size_t(i)].data(), bytes);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes) * kLayers);
}

// What memory delivers: the bytes of a frame's distinct tiles (one 16 x 16
// tile per blit of the six layers, about 48 MB at 32 bits), read from a
// buffer far larger than the last-level cache, either in order or tile by
// tile in a shuffled order as the 65,535-tile frame reads them, by one
// thread or shared among as many as a frame's flush uses (started anew each
// time, which the time includes). Nothing is written but a sum, so this is
// the floor for a frame that reads every tile once from memory.
void BM_ReadFrameTilesFromMemory(benchmark::State& state)
{
    const size_t tileBytes = size_t(16 * 16) * size_t(state.range(0) / 8);
    const size_t tiles = size_t(kLayers) * kColumns * kRows;
    std::vector<uint64_t> memory(tiles * tileBytes / sizeof(uint64_t), 1);
    std::vector<uint32_t> order(tiles);
    for (size_t i = 0; i < tiles; ++i)
        order[i] = uint32_t(i);
    if (state.range(1) != 0)
        std::shuffle(order.begin(), order.end(), std::mt19937(11));
    const size_t words = tileBytes / sizeof(uint64_t);
    const size_t threads = size_t(state.range(2));
    std::vector<uint64_t> sums(threads);
    auto read = [&](size_t part) {
        uint64_t a = 0, b = 0, c = 0, d = 0;
        const size_t from = tiles * part / threads, to = tiles * (part + 1) / threads;
        for (size_t at = from; at < to; ++at) {
            const uint64_t* p = memory.data() + size_t(order[at]) * words;
            for (size_t i = 0; i < words; i += 4) {
                a += p[i];
                b += p[i + 1];
                c += p[i + 2];
                d += p[i + 3];
            }
        }
        sums[part] = a + b + c + d;
    };
    for (auto _ : state) {
        std::vector<std::thread> others;
        for (size_t part = 1; part < threads; ++part)
            others.emplace_back(read, part);
        read(0);
        for (std::thread& t : others)
            t.join();
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(tiles * tileBytes));
}

// Times `work` as the benchmark's iteration and `copy` beside it: each is
// run twice in a row and timed the second time, so both find the caches as
// they leave them, as when they run on their own. vs_memcpy is the ratio of
// the two taken side by side, which holds up better than the times of two
// benchmarks on a machine whose speed drifts during a run.
template <typename Work>
void timeAgainstMemcpy(benchmark::State& state, FramePasses& copy, Work work)
{
    using Clock = std::chrono::steady_clock;
    auto secondRun = [](auto&& run) {
        run();
        const Clock::time_point start = Clock::now();
        run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double working = 0, copying = 0;
    for (auto _ : state) {
        const double seconds = secondRun(work);
        copying += secondRun([&] { copy.run(); });
        working += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["vs_memcpy"] = copying > 0 ? working / copying : 0;
    state.SetBytesProcessed(state.iterations() * copy.bytes());
}

// Every cell of all six layers drawn keyed, from a tileset of `tiles`
// distinct tiles; banded 0 runs every blit at once, for comparison with the
// recorded frame.
void BM_ComposeSixKeyedLayers(benchmark::State& state)
{
    Scene scene(int(state.range(0)), int(state.range(1)));
    FramePasses copy(int(state.range(0)), kLayers);
    display::testing::setDeferredComposition(state.range(2) != 0);
    timeAgainstMemcpy(state, copy, [&] { scene.compose(true); });
    display::testing::setDeferredComposition(true);
    state.counters["blits"] = double(kLayers * kColumns * kRows);
}

// Six opaque layers are drawn, but each covers the one below, so the
// composed frame is the top layer and the recorded cells copy only that:
// one layer's pixels are copied, not six. banded 0 runs every blit at once
// and copies all six.
void BM_ComposeSixOpaqueLayersCopyingTheTop(benchmark::State& state)
{
    Scene scene(int(state.range(0)), int(state.range(1)));
    FramePasses copy(int(state.range(0)), kLayers);
    display::testing::setDeferredComposition(state.range(2) != 0);
    timeAgainstMemcpy(state, copy, [&] { scene.compose(false); });
    display::testing::setDeferredComposition(true);
    state.counters["blits"] = double(kLayers * kColumns * kRows);
}

void BM_Present(benchmark::State& state)
{
    Scene scene(int(state.range(0)), 256);
    FramePasses copy(int(state.range(0)), 1);
    scene.compose(true);
    timeAgainstMemcpy(state, copy, [] { gfxShowPage(); });
}

// The driver's share of building a tileset's images, per 16 x 16 tile:
// gfxCreateImage (a cleared surface, its kept pixels and a handle) and
// gfxCopyPixelData (the conversion into the surface and the kept copy),
// each timed on its own over 65,535 tiles.
constexpr int kBuildTiles = 65535;

void BM_CreateTileImage(benchmark::State& state)
{
    display::testing::setDesktopFormat(int(state.range(0)));
    gfxInit(benchWindow(), 640, 480, int(state.range(0)), false);
    std::vector<GfxImage> images(kBuildTiles);
    for (auto _ : state) {
        for (GfxImage& image : images)
            image = gfxCreateImage(16, 16);
        state.PauseTiming();
        for (GfxImage image : images)
            gfxFreeImage(image);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBuildTiles);
    gfxShutdown();
}

void BM_CopyTilePixels(benchmark::State& state)
{
    display::testing::setDesktopFormat(int(state.range(0)));
    gfxInit(benchWindow(), 640, 480, int(state.range(0)), false);
    std::mt19937 rng(3);
    const std::vector<uint32_t> pixels = tilePixels(rng);
    std::vector<GfxImage> images(kBuildTiles);
    for (GfxImage& image : images)
        image = gfxCreateImage(16, 16);
    for (auto _ : state)
        for (GfxImage image : images)
            gfxCopyPixelData(image, pixels.data(), 16, 16);
    state.SetItemsProcessed(state.iterations() * kBuildTiles);
    for (GfxImage image : images)
        gfxFreeImage(image);
    gfxShutdown();
}

const std::vector<int64_t> kFormats = {32, 16};

void frameArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"bits", "tiles", "banded"});
    for (int64_t bits : kFormats) {
        for (int64_t tiles : {256, 10000, 65535})
            b->Args({bits, tiles, 1});
        b->Args({bits, 256, 0});
    }
}

BENCHMARK(BM_MemcpyOnePairSixTimes)->ArgsProduct({kFormats})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySixFramesFromMemory)->ArgsProduct({kFormats})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFrameTilesFromMemory)
    ->ArgNames({"bits", "shuffled", "threads"})
    ->ArgsProduct({kFormats, {0, 1}, {1, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeSixKeyedLayers)->Apply(frameArgs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeSixOpaqueLayersCopyingTheTop)->Apply(frameArgs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOnePairOnce)->ArgsProduct({kFormats})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Present)->ArgsProduct({kFormats})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTileImage)->ArgsProduct({kFormats})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyTilePixels)->ArgsProduct({kFormats})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // No display is needed: the window system runs off-screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
