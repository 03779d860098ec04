// Big arrays that are written whole right after they are made: not
// zero-filled first, so a page costs memory only once data reaches it, and
// backed by large pages where the system offers them for the asking, so a
// fresh process takes a few hundred page faults for a big array instead of
// tens of thousands. nullptr when the memory is not there.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

template <typename T>
std::unique_ptr<T[]> arrayForOverwrite(size_t count)
{
    std::unique_ptr<T[]> array(new (std::nothrow) T[count == 0 ? 1 : count]);
#ifdef MADV_HUGEPAGE
    if (array) {
        constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
        const uintptr_t start = reinterpret_cast<uintptr_t>(array.get());
        const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
        const uintptr_t end = (start + count * sizeof(T)) & ~(kLargePage - 1);
        if (end > first)
            (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);  // a hint only
    }
#endif
    return array;
}
