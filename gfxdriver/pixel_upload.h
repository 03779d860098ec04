// The upload rule of an image: 32-bit input pixels to the display's packed
// format, with the transparency rule every keyed blit depends on. The
// usual desktop formats have a vector path, chosen once at run time.
#pragma once

#include <cstdint>

namespace blitdrv {

// Where a packed channel goes: its top `bits` bits, shifted left by `shift`
// (32 and more drops it).
struct ChannelField {
    int32_t bits = 0;
    int32_t shift = 0;
};

struct UploadFormat {
    ChannelField red, green, blue;
    int32_t bytes = 0;  // 2 or 4; any other size stores nothing
};

// Whether uploadPixels writes every pixel of its rows in this format.
inline bool uploadStoresAll(const UploadFormat& format)
{
    return format.bytes == 2 || format.bytes == 4;
}

// Rows of `width` input values `width` apart into rows `pitch` bytes apart.
void uploadPixels(const uint32_t* in, int32_t width, int32_t height, uint8_t* out, int64_t pitch,
                  const UploadFormat& format);

}  // namespace blitdrv
