// The two run-length codes of map and tileset files.
//
// Byte code: a literal byte other than FF, or FF k v = k copies of v.
// 16-bit code: a word with high byte FF is a marker whose low byte k counts
// copies of the next word; every other word is a literal.
#pragma once

#include <cstddef>
#include <cstdint>

// Decode into exactly count cells, reading at most sourceSize bytes (words
// for the 16-bit code). Cells the source does not reach are set to zero, so
// the destination never keeps stale data.
void rleDecode8(uint8_t* dest, size_t count, const uint8_t* source, size_t sourceSize);
void rleDecode16(uint16_t* dest, size_t count, const uint16_t* source, size_t sourceWords);

// As above, but report how many cells the source filled (at most count);
// cells it does not reach are left untouched. A reader compares the result
// with count to refuse data that is too short.
size_t rleDecodeChecked8(uint8_t* dest, size_t count, const uint8_t* source, size_t sourceSize);
size_t rleDecodeChecked16(uint16_t* dest, size_t count, const uint16_t* source, size_t sourceWords);

// The 16-bit code as it lies in a file: little-endian words at any alignment.
// An odd last byte is no word and is ignored.
size_t rleDecodeChecked16Bytes(uint16_t* dest, size_t count, const uint8_t* source, size_t sourceBytes);

// The fewest source bytes that can fill count cells: runs of 255, then the
// rest as one more run or, for one or two cells, as literals (one byte, or
// one word, a cell); a reader refuses a shorter block before it allocates
// the cells.
constexpr uint64_t rleMinBytes8(uint64_t count) { return count / 255 * 3 + (count % 255 < 3 ? count % 255 : 3); }
constexpr uint64_t rleMinBytes16(uint64_t count) { return count / 255 * 4 + (count % 255 < 2 ? count % 255 * 2 : 4); }

// Worst-case sizes of the encoders' output.
constexpr size_t rleEncode8Capacity(size_t count) { return 2 * count + 1; }     // bytes
constexpr size_t rleEncode16Capacity(size_t count) { return 2 * count; }        // words

// Encode count cells. dest must hold the capacity above; outBytes is the
// number of bytes written (2 per word for the 16-bit code).
void rleEncode8(uint8_t* dest, size_t count, size_t& outBytes, const uint8_t* source);
void rleEncode16(uint16_t* dest, size_t count, size_t& outBytes, const uint16_t* source);
