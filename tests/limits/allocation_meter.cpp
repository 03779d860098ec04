/*
 * Replaces the global operator new and delete so that requests can be counted while an
 * AllocationMeter lives. The constructor clears the counters and switches counting on, the
 * destructor switches it off, and the new operators count through allocate. This state is shared
 * by the whole program, so the lifetimes of two meters must not overlap.
 */
#include "tests/limits/allocation_meter.h"

#include <cstdlib>
#include <new>

namespace {

bool metering = false;
size_t total = 0;
size_t largest = 0;

// Frees are not subtracted: 100 bytes, released, then 50 more give a total of 150 and a largest
// request of 100.
void* allocate(size_t size)
{
    if (metering) {
        total += size;
        if (size > largest)
            largest = size;
    }
    // malloc(0) may return null, which allocateOrThrow would take for exhausted memory.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(size_t size)
{
    void* p = allocate(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

}  // namespace

AllocationMeter::AllocationMeter()
{
    total = 0;
    largest = 0;
    metering = true;
}

AllocationMeter::~AllocationMeter()
{
    metering = false;
}

size_t AllocationMeter::totalBytes() const
{
    return total;
}

size_t AllocationMeter::largestRequest() const
{
    return largest;
}

void* operator new(size_t size)
{
    return allocateOrThrow(size);
}
void* operator new[](size_t size)
{
    return allocateOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
