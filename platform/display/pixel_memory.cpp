#include "platform/display/pixel_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace display::detail {
namespace {

constexpr size_t kLine = 64;
constexpr size_t kSmallLimit = 4096;
constexpr size_t kHugeBytes = size_t(2) << 20;
// Small surfaces are cut from blocks of one large page each: a frame reads
// its tiles from all over a big tileset, and with small pages every tile
// would cost a miss in the address translation as well. Blocks live as long
// as the program.
constexpr size_t kBlockBytes = kHugeBytes;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // plain allocations keep overruns visible
#else
constexpr bool kPooled = true;
#endif

// Fresh zeroed pages on a large-page boundary, taking no more address space
// than asked for: what lies before the boundary and after the end is given
// back at once.
uint8_t* mapAligned(size_t bytes)
{
    const size_t span = bytes + kHugeBytes;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kHugeBytes - 1) & ~uintptr_t(kHugeBytes - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    if (const size_t tail = start + span - (aligned + bytes))
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<uint8_t*>(aligned);
}

struct SmallPool {
    std::vector<uint8_t*> freeLists[kSmallLimit / kLine + 1];
    uint8_t* next = nullptr;
    size_t left = 0;

    uint8_t* take(size_t bytes, bool* dirty)
    {
        std::vector<uint8_t*>& list = freeLists[bytes / kLine];
        if (!list.empty()) {
            uint8_t* p = list.back();
            list.pop_back();
            // Pieces are taken in runs (a tileset's images one after another),
            // and one given back long ago is no longer cached: the next one is
            // asked for now, to be written.
            if (!list.empty())
                for (size_t at = 0; at < bytes; at += kLine)
                    __builtin_prefetch(list.back() + at, 1);
            if (dirty)
                *dirty = true;
            else
                std::memset(p, 0, bytes);  // pieces cut from a fresh block are zero already
            return p;
        }
        if (left < bytes) {
            // The rest of the old block is given up.
            next = mapAligned(kBlockBytes);
            if (!next) {
                left = 0;
                return nullptr;
            }
            left = kBlockBytes;
        }
        uint8_t* p = next;
        next += bytes;
        left -= bytes;
        return p;
    }

    void give(uint8_t* p, size_t bytes)
    {
        // Called from destructors: a list that cannot grow leaves the piece
        // unused rather than end the program.
        try {
            freeLists[bytes / kLine].push_back(p);
        } catch (const std::bad_alloc&) {
        }
    }
};

SmallPool& pool()
{
    static SmallPool* p = new SmallPool();
    return *p;
}

size_t rounded(size_t bytes, size_t to)
{
    return (bytes + to - 1) & ~(to - 1);
}

}  // namespace

uint8_t* allocatePixels(size_t bytes, bool* dirty)
{
    if (dirty)
        *dirty = false;
    bytes = rounded(bytes ? bytes : 1, kLine);
    if (kPooled && bytes <= kSmallLimit)
        return pool().take(bytes, dirty);
    if (bytes >= kHugeBytes) {
        // Fresh pages read as zero and cost nothing until written, so a
        // big surface that is filled at once is written once.
        return mapAligned(rounded(bytes, kHugeBytes));
    }
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(kLine, bytes));
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

void freePixels(uint8_t* memory, size_t bytes)
{
    if (!memory)
        return;
    bytes = rounded(bytes ? bytes : 1, kLine);
    if (kPooled && bytes <= kSmallLimit)
        pool().give(memory, bytes);
    else if (bytes >= kHugeBytes)
        munmap(memory, rounded(bytes, kHugeBytes));
    else
        std::free(memory);
}

}  // namespace display::detail
