// Size of a pixel array of tiles, with every multiplication checked, and the
// largest array a tileset may hold. Tileset files announce their geometry in
// fields of up to 32 bits, so an unchecked product could wrap around.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tileset_size {

// 1 GiB: far above any real tileset (10,000 tiles of 64 x 64 true colour are
// 160 MiB), far below what would make the machine swap or the sizes wrap.
constexpr uint64_t kMaxPixelBytes = uint64_t{1} << 30;

// bytesPerPixel x width x height x count in out; false when a factor is
// negative or the product exceeds kMaxPixelBytes.
inline bool pixelBytes(int64_t bytesPerPixel, int64_t width, int64_t height, int64_t count, size_t& out)
{
    if (bytesPerPixel < 0 || width < 0 || height < 0 || count < 0)
        return false;
    uint64_t total = 1;
    for (int64_t factor : {bytesPerPixel, width, height, count}) {
        uint64_t f = static_cast<uint64_t>(factor);
        if (f != 0 && total > kMaxPixelBytes / f)
            return false;
        total *= f;
    }
    if (total > kMaxPixelBytes)
        return false;
    out = static_cast<size_t>(total);
    return true;
}

}  // namespace tileset_size
