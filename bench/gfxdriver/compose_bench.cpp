// The editor's frame through blitdrv: six layers of 16 x 16 tiles over a
// 1920 x 1080 screen image, opaque and keyed, on both desktop formats, next
// to memcpy of the same bytes; the present of that frame next to one memcpy;
// and the upload of 10,000 tiles. The frame and the present also report
// their ratio to memcpy measured frame by frame (vs_memcpy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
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
constexpr int kTiles = 256;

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

// An initialised driver on the given desktop format with 256 uploaded tiles.
class Scene {
public:
    explicit Scene(int bits)
    {
        display::testing::setDesktopFormat(bits);
        gfxInit(benchWindow(), kWidth, kHeight, bits, false);
        gfxClipWnd(0, 0, kWidth, kHeight);
        std::mt19937 rng(7);
        for (int i = 0; i < kTiles; ++i) {
            tiles_.push_back(gfxCreateImage(16, 16));
            const std::vector<uint32_t> p = tilePixels(rng);
            gfxCopyPixelData(tiles_.back(), p.data(), 16, 16);
        }
        for (int i = 0; i < kLayers * kColumns * kRows; ++i)
            cells_.push_back(tiles_[rng() % kTiles]);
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

// memcpy passes over a frame's bytes: what composing and presenting a frame
// are held to.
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

void BM_MemcpySixPasses(benchmark::State& state)
{
    memcpyPasses(state, kLayers);
}

void BM_MemcpyOnePass(benchmark::State& state)
{
    memcpyPasses(state, 1);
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

// banded 0 runs every blit at once, for comparison with recorded bands.
void BM_Compose(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    FramePasses copy(int(state.range(0)), kLayers);
    const bool keyed = state.range(1) != 0;
    display::testing::setDeferredComposition(state.range(2) != 0);
    timeAgainstMemcpy(state, copy, [&] { scene.compose(keyed); });
    display::testing::setDeferredComposition(true);
    state.counters["blits"] = double(kLayers * kColumns * kRows);
}

void BM_Present(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    FramePasses copy(int(state.range(0)), 1);
    scene.compose(true);
    timeAgainstMemcpy(state, copy, [] { gfxShowPage(); });
}

void BM_UploadTenThousandTiles(benchmark::State& state)
{
    display::testing::setDesktopFormat(int(state.range(0)));
    gfxInit(benchWindow(), 640, 480, int(state.range(0)), false);
    std::mt19937 rng(3);
    const std::vector<uint32_t> pixels = tilePixels(rng);
    std::vector<GfxImage> images(10000);
    for (auto _ : state) {
        for (GfxImage& image : images) {
            image = gfxCreateImage(16, 16);
            gfxCopyPixelData(image, pixels.data(), 16, 16);
        }
        state.PauseTiming();
        for (GfxImage image : images)
            gfxFreeImage(image);
        state.ResumeTiming();
    }
    gfxShutdown();
}

const std::vector<int64_t> kFormats = {32, 16};

BENCHMARK(BM_MemcpySixPasses)->ArgsProduct({kFormats})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose)
    ->ArgsProduct({kFormats, {0, 1}, {1, 0}})
    ->ArgNames({"bits", "keyed", "banded"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOnePass)->ArgsProduct({kFormats})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Present)->ArgsProduct({kFormats})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadTenThousandTiles)->ArgsProduct({kFormats})->Unit(benchmark::kMillisecond);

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
