// The pixel forms of the tileset files: the 16-bit pixels of the old
// true-colour versions, and the zlib stream of the current version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tix_codec {

// A 15-bit word (bits 14-10 red, 9-5 green, 4-0 blue) as the bytes R, G, B, A
// at out. Alpha is 255 when any colour field is set, 0 for black.
void word15ToPixel(uint16_t word, uint8_t* out);
// A 5-6-5 word (bits 15-11 red, 10-5 green, 4-0 blue) the same way.
void word16ToPixel(uint16_t word, uint8_t* out);
// The bytes R, G, B, A at in as a 5-6-5 word; alpha is dropped.
uint16_t pixelToWord16(const uint8_t* in);

// One zlib stream (with the two-byte header) from a single deflate call
// that ends with a sync flush: no final block and no checksum, the form the
// engine reads. False when zlib fails or the output does not fit the buffer.
// With a progress function the input is fed in slices, and it hears the
// bytes done and the total after each; the stream is the same either way.
using Progress = std::function<void(size_t done, size_t total)>;
bool deflateSyncFlushed(const uint8_t* in, size_t size, std::vector<uint8_t>& out, const Progress& progress = {});
// Inflates in with one sync-flushed call into exactly outSize bytes; a stream
// without an end is accepted. False unless all outSize bytes were produced.
bool inflateExactly(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

// The most bytes that inflating size bytes can produce: a deflate code of
// one bit a symbol yields at most 258 bytes for two bits.
constexpr uint64_t kMaxInflateRatio = 1032;

}  // namespace tix_codec
