// Memory for surface pixels. Small surfaces (tiles) are cut from shared
// blocks so that a tileset's pixels lie close together: a frame drawn from
// a few hundred tiles then touches few pages and cache sets. Frame-sized
// surfaces sit on large pages where the system offers them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace display::detail {

// 64-byte aligned and zeroed; nullptr when the memory cannot be had. With
// `dirty`, a reused piece may come back unzeroed, and *dirty says so: the
// caller then zeroes it, or overwrites it, before anything reads it.
uint8_t* allocatePixels(size_t bytes, bool* dirty = nullptr);
void freePixels(uint8_t* memory, size_t bytes);

}  // namespace display::detail
