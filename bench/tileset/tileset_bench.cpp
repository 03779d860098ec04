// Load and save of a large true-colour tileset in the current version (zlib)
// and in version 5 (16-bit run-length), next to zlib's own inflate and deflate
// of the same pixel bytes, so the file work can be told from the codec's; and
// the saves of unchanged pixels, which compress nothing.
#include "editor/tileset/tileset.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kTiles = 10000;
constexpr int32_t kSide = 16;

// Tiles like drawn ones: colour gradients with flat areas, some noise, and
// one tile in eight left empty.
void drawTiles(CTileset& ts)
{
    ts.resetTiles(4, kSide, kSide, kTiles);
    uint32_t noise = 7;
    for (int32_t t = 0; t < kTiles; ++t) {
        uint8_t* tile = ts.tilePixels(t);
        if (t % 8 == 7)
            continue;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                noise = noise * 1664525u + 1013904223u;
                uint8_t* p = tile + 4 * (y * kSide + x);
                const bool flat = (x / 4 + y / 4 + t) % 3 == 0;
                p[0] = static_cast<uint8_t>(flat ? t : t * 3 + x * 8);
                p[1] = static_cast<uint8_t>(flat ? 40 : y * 12 + (noise >> 29));
                p[2] = static_cast<uint8_t>(flat ? 200 : (x ^ y) * 9);
                p[3] = 255;
            }
        }
    }
}

struct Fixture {
    Fixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnix-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            folder = pattern;
        drawTiles(tiles);
        v6 = folder + "/v6.tix";
        v5 = folder + "/v5.tix";
        tiles.save(v6);
        tiles.saveOldStyle(v5);

        // The compressed stream the version-6 file holds, for zlib alone.
        packed.resize(tiles.pixelBytes() * 11 / 10 + 12);
        z_stream zs{};
        deflateInit(&zs, Z_DEFAULT_COMPRESSION);
        zs.next_in = const_cast<Bytef*>(tiles.pixels());
        zs.avail_in = static_cast<uInt>(tiles.pixelBytes());
        zs.next_out = packed.data();
        zs.avail_out = static_cast<uInt>(packed.size());
        deflate(&zs, Z_SYNC_FLUSH);
        packed.resize(zs.total_out);
        deflateEnd(&zs);
    }
    ~Fixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    std::string v6;
    std::string v5;
    CTileset tiles;
    std::vector<uint8_t> packed;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fixture().tiles.pixelBytes()));
}

void BM_LoadVersion6(benchmark::State& state)
{
    CTileset ts;
    for (auto _ : state)
        benchmark::DoNotOptimize(ts.load(fixture().v6));
    if (ts.tileCount() != kTiles)
        state.SkipWithError("load failed");
    setBytes(state);
}

// A save after one changed tile: the whole array is compressed again.
void BM_SaveVersion6(benchmark::State& state)
{
    const std::string out = fixture().folder + "/save6.tix";
    CTileset& tiles = fixture().tiles;
    for (auto _ : state) {
        tiles.tilePixels(0)[0] ^= 1;
        if (!tiles.save(out))
            state.SkipWithError("save failed");
    }
    setBytes(state);
}

// Unchanged pixels written to another file each time: the kept compressed
// block goes out as it is.
void BM_SaveVersion6UnchangedOtherFile(benchmark::State& state)
{
    const std::string out[2] = {fixture().folder + "/a.tix", fixture().folder + "/b.tix"};
    int next = 0;
    for (auto _ : state) {
        if (!fixture().tiles.save(out[next]))
            state.SkipWithError("save failed");
        next ^= 1;
    }
    setBytes(state);
}

// Unchanged pixels saved again to the file they were saved to: the file is
// read and compared, not written.
void BM_SaveVersion6UnchangedSameFile(benchmark::State& state)
{
    const std::string out = fixture().folder + "/same.tix";
    fixture().tiles.save(out);
    for (auto _ : state)
        if (!fixture().tiles.save(out))
            state.SkipWithError("save failed");
    setBytes(state);
}

void BM_LoadVersion5(benchmark::State& state)
{
    CTileset ts;
    for (auto _ : state)
        benchmark::DoNotOptimize(ts.load(fixture().v5));
    if (ts.tileCount() != kTiles)
        state.SkipWithError("load failed");
    setBytes(state);
}

void BM_SaveVersion5(benchmark::State& state)
{
    const std::string out = fixture().folder + "/save5.tix";
    for (auto _ : state)
        if (!fixture().tiles.saveOldStyle(out))
            state.SkipWithError("save failed");
    setBytes(state);
}

void BM_ZlibInflateOnly(benchmark::State& state)
{
    const Fixture& f = fixture();
    std::vector<uint8_t> out(f.tiles.pixelBytes());
    for (auto _ : state) {
        z_stream zs{};
        inflateInit(&zs);
        zs.next_in = const_cast<Bytef*>(f.packed.data());
        zs.avail_in = static_cast<uInt>(f.packed.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        inflate(&zs, Z_SYNC_FLUSH);
        inflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
    }
    if (std::memcmp(out.data(), f.tiles.pixels(), out.size()) != 0)
        state.SkipWithError("inflate gave other bytes");
    setBytes(state);
}

void BM_ZlibDeflateOnly(benchmark::State& state)
{
    const Fixture& f = fixture();
    std::vector<uint8_t> out(f.tiles.pixelBytes() * 11 / 10 + 12);
    for (auto _ : state) {
        z_stream zs{};
        deflateInit(&zs, Z_DEFAULT_COMPRESSION);
        zs.next_in = const_cast<Bytef*>(f.tiles.pixels());
        zs.avail_in = static_cast<uInt>(f.tiles.pixelBytes());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        deflate(&zs, Z_SYNC_FLUSH);
        deflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}

BENCHMARK(BM_LoadVersion6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveVersion6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveVersion6UnchangedOtherFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveVersion6UnchangedSameFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadVersion5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveVersion5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    fixture();  // the files are made before any timing starts
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
