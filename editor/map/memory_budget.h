// Maps come with sizes from files and from dialogs; one that needs more
// memory than the machine has is refused up front instead of being
// allocated until the system ends the editor, unsaved work and all.
#pragma once

#include <cstdint>
#include <unistd.h>

inline bool fitsInPhysicalMemory(uint64_t bytes)
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages <= 0 || pageSize <= 0 || bytes <= uint64_t(pages) * uint64_t(pageSize);
}
