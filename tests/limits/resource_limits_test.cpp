// Files that announce more than memory can hold are refused before anything
// large is allocated; files whose announcements are backed by their bytes but
// still exceed the memory there is are refused cleanly when it runs out.
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"
#include "tests/limits/allocation_meter.h"
#include "tests/support/le_bytes.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TARNIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNIX_ASAN 1
#endif
#endif

namespace {

using testing_support::ScratchDir;
using testing_support::writeBytes;

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * KiB;

using testing_support::Bytes;

// The fixed map header with its texts, then the layer count and records.
Bytes mapHead(const std::vector<std::pair<uint16_t, uint16_t>>& layers)
{
    Bytes b;
    for (uint8_t c : {0x4D, 0x41, 0x50, 0xF9, 0x35, 0x00})
        b.u8(c);
    b.u32(0).fill(60, 0).fill(60, 0).fill(20, 0).u16(0).u16(0).fill(51, 0);
    b.u8(static_cast<uint32_t>(layers.size()));
    for (const auto& [w, h] : layers)
        b.u8(1).u8(1).u8(1).u8(1).u16(w).u16(h).u8(0).u8(0).u16(0);
    return b;
}

// A version-6 header of the given geometry followed by the size field S.
Bytes tixV6(uint8_t depth, uint16_t w, uint16_t h, uint32_t count, uint32_t packedSize)
{
    Bytes b;
    b.u16(6).u8(depth).u16(w).u16(h).u32(count).fill(64, 0);
    if (depth == 1)
        b.fill(769, 0);
    b.u32(packedSize);
    return b;
}

struct HostileFile {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t largestAllowed;  // the largest single request the load may make
    size_t totalAllowed;    // all requests of the load together
};

TEST(ResourceLimits, HostileTilesetsAreRefusedBeforeLargeAllocations)
{
    ScratchDir scratch;
    std::vector<HostileFile> cases;
    {
        Bytes b = tixV6(4, 65535, 65535, 0xFFFFFFFF, 20);
        cases.push_back({"16 EiB announced by a 20-byte stream", b.fill(20 + 800, 0x78).data, 64 * KiB, 128 * KiB});
    }
    {
        // Exactly the 1 GiB cap, so only the deflate bound can refuse it.
        Bytes b = tixV6(4, 16, 16, 1u << 20, 64);
        cases.push_back({"1 GiB from a 64-byte stream", b.fill(64 + 800, 0x78).data, 64 * KiB, 128 * KiB});
    }
    {
        Bytes b = tixV6(4, 1024, 1024, 257, 2000000);
        cases.push_back({"just over the 1 GiB cap", b.fill(3000, 0).data, 64 * KiB, 128 * KiB});
    }
    {
        // A size field far beyond the file: the block grows in 1 MiB steps
        // and the file ends inside the first.
        Bytes b = tixV6(1, 8, 8, 4, 0xFFFFFFFF);
        cases.push_back({"compressed size of 4 GiB in a small file", b.fill(300, 0).data, 1 * MiB + 64 * KiB,
                         1 * MiB + 128 * KiB});
    }
    {
        // The old versions count tiles in 16 bits: 65535 tiles of 16 x 16
        // are their most, 16 MiB of palette pixels or 64 MiB of true colour.
        // The file must hold their pixels, or code enough for them, before
        // any is allocated.
        Bytes v2;
        v2.u16(2).fill(768, 0).u16(65535).fill(1000, 0);
        cases.push_back({"version 2, 65535 tiles in 1 KiB", v2.data, 64 * KiB, 128 * KiB});
        Bytes v3;
        v3.u16(3).fill(768, 0).u16(65535).u32(0xFFFFFFFF).fill(1000, 0);
        cases.push_back({"version 3, 65535 tiles and 4 GiB of code", v3.data, 64 * KiB, 128 * KiB});
        Bytes v3short;
        v3short.u16(3).fill(768, 0).u16(65535).u32(900).fill(1000, 0);
        cases.push_back({"version 3, 65535 tiles from 900 bytes of code", v3short.data, 64 * KiB, 128 * KiB});
        Bytes v4;
        v4.u16(4).u16(65535).fill(1000, 0);
        cases.push_back({"version 4, 65535 tiles in 1 KiB", v4.data, 64 * KiB, 128 * KiB});
        Bytes v5;
        v5.u16(5).u16(65535).u32(0xFFFFFFFF).fill(1000, 0);
        cases.push_back({"version 5, 65535 tiles and 4 GiB of code", v5.data, 64 * KiB, 128 * KiB});
        Bytes v5short;
        v5short.u16(5).u16(65535).u32(0);
        cases.push_back({"version 5, 65535 tiles in 8 bytes", v5short.data, 64 * KiB, 128 * KiB});
    }

    for (const HostileFile& c : cases) {
        writeBytes("hostile.tix", c.bytes);
        auto ts = std::make_unique<CTileset>();
        size_t largest = 0;
        size_t total = 0;
        bool loaded = true;
        {
            AllocationMeter meter;
            loaded = ts->load("hostile.tix");
            largest = meter.largestRequest();
            total = meter.totalBytes();
        }
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_EQ(ts->tileCount(), 0) << c.name;
        EXPECT_LE(largest, c.largestAllowed) << c.name;
        EXPECT_LE(total, c.totalAllowed) << c.name;
    }
}

TEST(ResourceLimits, HostileMapsAreRefusedBeforeLargeAllocations)
{
    ScratchDir scratch;
    std::vector<HostileFile> cases;
    {
        // Six layers of 65535 x 65535 (51 GiB of cells), four code bytes each.
        Bytes b = mapHead(std::vector<std::pair<uint16_t, uint16_t>>(6, {65535, 65535}));
        for (int i = 0; i < 6; ++i)
            b.u32(4).u16(0xFFFF).u16(0);
        cases.push_back({"six layers of 4 G cells from 4 bytes each", b.fill(200, 0).data, 128 * KiB, 256 * KiB});
    }
    {
        Bytes b = mapHead({{65535, 65535}});
        b.u32(0xFFFFFFFF).fill(500, 0);
        cases.push_back({"a layer code of 4 GiB in a small file", b.data, 128 * KiB, 256 * KiB});
    }
    {
        // An honest small layer; the grids of 1 x 1 may not claim more.
        Bytes b = mapHead({{1, 1}});
        b.u32(4).u16(0xFF01).u16(7).u32(0xFFFFFFF0).fill(100, 0);
        cases.push_back({"a grid code of 4 GiB in a small file", b.data, 128 * KiB, 256 * KiB});
    }

    for (const HostileFile& c : cases) {
        writeBytes("hostile.map", c.bytes);
        auto map = std::make_unique<CMap>();
        size_t largest = 0;
        size_t total = 0;
        bool loaded = true;
        {
            AllocationMeter meter;
            loaded = map->load("hostile.map");
            largest = meter.largestRequest();
            total = meter.totalBytes();
        }
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_STRNE(map->lastError(), "") << c.name;
        EXPECT_EQ(map->width(), 100) << c.name << ": the map in memory was replaced";
        EXPECT_LE(largest, c.largestAllowed) << c.name;
        EXPECT_LE(total, c.totalAllowed) << c.name;
    }
}

// Codes long enough for the sizes do not make a map loadable when its cells
// need more memory than the machine has: it is refused before the first
// layer is read, so the file needs no more than its header to show it.
TEST(ResourceLimits, MapsNeedingMoreThanTheMachinesMemoryAreRefusedUpFront)
{
    ScratchDir scratch;
    const uint64_t cells = uint64_t{65535} * 65535;
    const uint64_t needed = 6 * 2 * cells + 2 * cells;  // six layers and two grids, 60 GiB
    const uint64_t memory = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    if (memory >= needed)
        GTEST_SKIP() << "this machine could hold the map";
    Bytes b = mapHead(std::vector<std::pair<uint16_t, uint16_t>>(6, {65535, 65535}));
    writeBytes("huge.map", b.fill(100, 0).data);
    auto map = std::make_unique<CMap>();
    size_t largest = 0;
    bool loaded = true;
    {
        AllocationMeter meter;
        loaded = map->load("huge.map");
        largest = meter.largestRequest();
    }
    EXPECT_FALSE(loaded);
    EXPECT_NE(std::string(map->lastError()).find("memory of this machine"), std::string::npos) << map->lastError();
    EXPECT_LE(largest, 128 * KiB);
}

// A map may ask for memory only in proportion to its size: a 16-bit run of
// 255 cells takes 4 bytes of file for 510 bytes of cells, a byte run of 254
// cells 3 bytes, so no file makes the reader allocate more than about 128
// times its own size (plus the file itself and the fixed record tables).
TEST(ResourceLimits, MapMemoryIsProportionalToTheFile)
{
    ScratchDir scratch;
    constexpr uint16_t side = 2040;  // 4,161,600 cells = 16,320 runs of 255
    Bytes b = mapHead({{side, side}});
    constexpr uint32_t runs = uint32_t{side} * side / 255;
    b.u32(runs * 4);
    for (uint32_t i = 0; i < runs; ++i)
        b.u16(0xFFFF).u16(0x0003);
    for (int grid = 0; grid < 2; ++grid) {
        b.u32(runs * 3);
        for (uint32_t i = 0; i < runs; ++i)
            b.u8(0xFF).u8(0xFF).u8(0);
    }
    b.u32(0).u8(0).u8(0).u8(0).u32(0).u32(0);
    writeBytes("large.map", b.data);

    auto map = std::make_unique<CMap>();
    size_t total = 0;
    {
        AllocationMeter meter;
        ASSERT_TRUE(map->load("large.map")) << map->lastError();
        total = meter.totalBytes();
    }
    EXPECT_EQ(map->tileAt(side - 1, side - 1, 0), 3);
    const size_t fileSize = b.data.size();
    const size_t cellBytes = size_t{side} * side * 4;  // 2 for the tiles, 1 for each grid
    EXPECT_GE(total, cellBytes);
    EXPECT_LE(total, 128 * fileSize + fileSize + 1 * MiB) << "file " << fileSize << " bytes";
}

// Runs body in a child process whose address space is limited to what it
// already uses plus headroom; the child's exit code is body's result.
int inLimitedChild(size_t headroom, int (*body)())
{
    const pid_t pid = fork();
    if (pid == 0) {
        size_t pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%zu", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
        const rlimit rl{limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &rl) != 0)
            _exit(90);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

class LimitedMemory : public testing::Test {
protected:
    void SetUp() override
    {
#ifdef TARNIX_ASAN
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
    }
    ScratchDir scratch_;
};

TEST_F(LimitedMemory, TilesetBackedByItsBytesButBeyondMemoryIsRefused)
{
    // 1 GiB announced (the cap) with enough stream bytes to pass the deflate
    // bound, in a process that may hold 512 MiB more than it has.
    Bytes b = tixV6(4, 16, 16, 1u << 20, 1040500);
    b.fill(1040500, 0x5A).fill(800, 0);
    writeBytes("big.tix", b.data);
    Bytes small = tixV6(1, 2, 2, 0, 0);
    writeBytes("small.tix", small.fill(800, 0).data);

    const int result = inLimitedChild(512 * MiB, [] {
        auto ts = std::make_unique<CTileset>();
        if (ts->load("big.tix"))
            return 1;
        if (ts->tileCount() != 0 || std::string(ts->lastError()).find("memory") == std::string::npos) {
            std::fprintf(stderr, "refused for: %s\n", ts->lastError());
            return 2;
        }
        return ts->load("small.tix") ? 0 : 3;  // nothing is held back
    });
    EXPECT_EQ(result, 0);
}

TEST_F(LimitedMemory, MapBackedByItsBytesButBeyondMemoryIsRefused)
{
    // One layer of 65535 x 65535 in the fewest bytes that can fill it
    // (64 MiB of runs, 8 GiB of cells).
    constexpr uint64_t cells = uint64_t{65535} * 65535;
    constexpr uint32_t runs = static_cast<uint32_t>(cells / 255);
    static_assert(uint64_t{runs} * 255 == cells);
    {
        Bytes head = mapHead({{65535, 65535}});
        head.u32(runs * 4);
        std::FILE* f = std::fopen("big.map", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(head.data.data(), 1, head.data.size(), f);
        std::vector<uint8_t> chunk(4 * 65536);
        for (size_t i = 0; i < chunk.size(); i += 4) {
            chunk[i] = 0xFF;
            chunk[i + 1] = 0xFF;
        }
        for (uint64_t left = uint64_t{runs} * 4; left > 0;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
            ASSERT_EQ(std::fwrite(chunk.data(), 1, n, f), n);
            left -= n;
        }
        ASSERT_EQ(std::fclose(f), 0);
    }

    const int result = inLimitedChild(512 * MiB, [] {
        auto map = std::make_unique<CMap>();
        map->setTile(5, 5, 0, 42);
        if (map->load("big.map"))
            return 1;
        if (std::string(map->lastError()).find("memory") == std::string::npos) {
            std::fprintf(stderr, "refused for: %s\n", map->lastError());
            return 2;
        }
        return map->width() == 100 && map->tileAt(5, 5, 0) == 42 ? 0 : 3;  // the open map is kept
    });
    EXPECT_EQ(result, 0);
}

// The peak resident memory a load adds: body runs in a child whose peak is
// reset to what it holds when body starts. -1 when the system cannot tell.
int64_t peakGrowthOf(const std::function<bool()>& body, bool& result)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto statusKiB = [](const char* field) {
            long long kib = -1;
            if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, f))
                    if (std::strncmp(line, field, std::strlen(field)) == 0)
                        kib = std::atoll(line + std::strlen(field));
                std::fclose(f);
            }
            return kib;
        };
        int64_t growth = -1;
        std::FILE* reset = std::fopen("/proc/self/clear_refs", "w");
        const bool resetDone = reset != nullptr && std::fputs("5", reset) >= 0 && std::fclose(reset) == 0;
        const long long before = statusKiB("VmRSS:");
        const bool ok = body();
        const long long peak = statusKiB("VmHWM:");
        if (resetDone && before >= 0 && peak >= before)
            growth = (peak - before) * 1024;
        if (write(fds[1], &growth, sizeof growth) != sizeof growth)
            _exit(91);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    int64_t growth = -1;
    if (pid < 0 || read(fds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    close(fds[0]);
    int status = 0;
    result = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return growth;
}

// A version-6 header that claims 1 GiB of pixels, followed by 1 MiB that is
// no deflate stream, or that expands to 64 MiB and then to nothing more:
// each costs about what it brings, never the 1 GiB it claims. An 8-byte
// version-5 file that claims 65,535 tiles costs nothing, and a real one
// costs its pixels, within the README's 64 MiB.
TEST_F(LimitedMemory, LoadsCostWhatTheDataBringsNotWhatTheHeaderClaims)
{
    std::mt19937 random(18);
    std::vector<uint8_t> noise(1 * MiB);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    {
        Bytes b = tixV6(4, 16, 16, 1u << 20, static_cast<uint32_t>(noise.size()));
        b.data.insert(b.data.end(), noise.begin(), noise.end());
        writeBytes("noise.tix", b.fill(800, 0).data);
    }
    {
        // 64 MiB of real tiles, saved, then the count raised to 1 GiB and
        // the stream made up to 1 MiB with noise after its end.
        auto real = std::make_unique<CTileset>();
        ASSERT_TRUE(real->resetTiles(4, 16, 16, 65536));
        ASSERT_TRUE(real->save("real.tix"));
        std::vector<uint8_t> bytes = testing_support::readBytes("real.tix");
        constexpr size_t kCountAt = 7;
        constexpr size_t kPackedSizeAt = 75;
        uint32_t packed = 0;
        std::memcpy(&packed, bytes.data() + kPackedSizeAt, 4);
        ASSERT_LT(packed, noise.size());
        std::vector<uint8_t> claimed(bytes.begin(), bytes.begin() + 79 + packed);
        claimed.insert(claimed.end(), noise.begin(), noise.begin() + (noise.size() - packed));
        claimed.insert(claimed.end(), 800, 0);
        const uint32_t count = 1u << 20;
        const uint32_t size = static_cast<uint32_t>(noise.size());
        std::memcpy(claimed.data() + kCountAt, &count, 4);
        std::memcpy(claimed.data() + kPackedSizeAt, &size, 4);
        writeBytes("short.tix", claimed);
    }
    writeBytes("v5.tix", {5, 0, 0xFF, 0xFF, 0, 0, 0, 0});
    {
        auto full = std::make_unique<CTileset>();
        ASSERT_TRUE(full->resetTiles(4, 16, 16, 65535));
        ASSERT_TRUE(full->saveOldStyle("full5.tix"));
    }

    struct Case {
        const char* file;
        bool loads;
        int64_t allowed;
    } cases[] = {
        {"noise.tix", false, 8 * MiB},
        {"short.tix", false, 64 * MiB + 8 * MiB},
        {"v5.tix", false, 1 * MiB},
        {"full5.tix", true, 64 * MiB + 4 * MiB},
    };
    for (const Case& c : cases) {
        bool loaded = false;
        const int64_t growth = peakGrowthOf(
            [&c] {
                auto ts = std::make_unique<CTileset>();
                return ts->load(c.file);
            },
            loaded);
        if (growth < 0)
            GTEST_SKIP() << "this system does not reset the peak resident size";
        EXPECT_EQ(loaded, c.loads) << c.file;
        EXPECT_LE(growth, c.allowed) << c.file;
        std::printf("peak resident growth loading %s: %.1f MiB\n", c.file, static_cast<double>(growth) / MiB);
    }
}

}  // namespace
