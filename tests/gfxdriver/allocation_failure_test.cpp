// Allocations that fail inside the driver's exports: each allocation an
// export makes is failed in turn, through the program's own operator new.
// Nothing may escape to the caller, and the driver goes on drawing.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

#include "tests/gfxdriver/driver_fixture.h"

namespace {

// On this thread only: the allocation that fails (counting from 0 while
// armed), or -1; and how many failed.
thread_local long t_failAt = -1;
thread_local long t_failed = 0;

void* allocate(size_t size, size_t alignment)
{
    if (t_failAt >= 0 && t_failAt-- == 0) {
        ++t_failed;
        return nullptr;
    }
    size = size ? size : 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(size_t size, size_t alignment = 0)
{
    if (void* p = allocate(size, alignment))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) { return allocateOrThrow(size); }
void* operator new[](size_t size) { return allocateOrThrow(size); }
void* operator new(size_t size, std::align_val_t a) { return allocateOrThrow(size, size_t(a)); }
void* operator new[](size_t size, std::align_val_t a) { return allocateOrThrow(size, size_t(a)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace driver_test {
namespace {

class AllocationFailureTest : public DriverTest {
protected:
    // Runs `call` once for every allocation it makes, that one failing;
    // gives how many runs met a failure.
    int failEachAllocation(const std::function<void()>& call)
    {
        int runs = 0;
        for (long k = 0; k < 100000; ++k) {
            t_failed = 0;
            t_failAt = k;
            call();
            t_failAt = -1;
            if (t_failed == 0)
                break;
            ++runs;
            drawsATile();
        }
        return runs;
    }
    // A fresh tile uploaded and drawn shows its pixel.
    void drawsATile()
    {
        const std::vector<uint32_t> white(4, 0xFFFFFFFF);
        const GfxImage tile = upload(white, 2, 2);
        api.gfxRect(api.gfxGetScreenImage(), 0, 0, 600, 450, 0, true);
        api.gfxBlitImage(tile, 5, 5, true);
        EXPECT_EQ(shown(5, 5, 1, 1)[0], uint32_t(api.gfxPackPixel(255, 255, 255, 255)));
        api.gfxFreeImage(tile);
    }
};

TEST_P(AllocationFailureTest, ExportsFailWithoutThrowing)
{
    init();
    std::vector<GfxImage> images;
    images.reserve(1200);  // the test's own pushes never allocate
    const std::vector<uint32_t> pixels(24 * 24, 0xFF336699);
    auto freeImages = [&] {
        for (GfxImage i : images)
            api.gfxFreeImage(i);
        images.clear();
    };
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        // Enough images to grow the handle table and the display's records.
        {"gfxCreateImage",
         [&] {
             for (int i = 0; i < 600; ++i)
                 images.push_back(api.gfxCreateImage(16, 16));
             freeImages();
         }},
        // More images than before, so that the records grow again, each
        // resized by its upload.
        {"gfxCopyPixelData",
         [&] {
             for (int i = 0; i < 1200; ++i) {
                 images.push_back(api.gfxCreateImage(1, 1));
                 api.gfxCopyPixelData(images.back(), pixels.data(), 24, 24);
             }
             freeImages();
         }},
        // Blits recorded onto a destination taller than any before, so the
        // display's records of them grow.
        {"gfxBlitImage",
         [&] {
             static int32_t height = 512;
             height *= 2;
             const GfxImage tile = upload(pixels, 16, 16);
             const GfxImage dest = api.gfxCreateImage(64, height);
             api.gfxSetRenderDest(dest);
             for (int32_t y = 0; y < height; y += 16)
                 for (int32_t x = 0; x < 64; x += 16)
                     api.gfxBlitImage(tile, x, y, true);
             api.gfxSetRenderDest(api.gfxGetScreenImage());
             api.gfxBlitImage(dest, 0, 0, false);
             api.gfxFreeImage(dest);
             api.gfxFreeImage(tile);
         }},
        {"gfxShutdown and gfxInit",
         [&] {
             api.gfxShutdown();
             if (!api.gfxInit(window, 600, 450, 16, false))
                 api.gfxInit(window, 600, 450, 16, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(failEachAllocation(c.call), 0);
    }
    // What failed is told in the log (some failures, of records that only
    // speed up reuse, are taken in silence).
    const std::vector<std::string> lines = logLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(": out of memory") != std::string::npos;
    }));
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "DDerr: OUTOFMEMORY") != lines.end());
}

INSTANTIATE_TEST_SUITE_P(Desktop, AllocationFailureTest, ::testing::Values(32, 16));

}  // namespace
}  // namespace driver_test
