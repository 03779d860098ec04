/*
 * Packs and unpacks cells as literals and counted runs, in a byte form and a 16-bit form. The
 * checked decoders do the work: they stop at whichever ends first, the destination or the source,
 * and return the number of cells filled; the plain ones call them and zero the rest. The encoders
 * walk the cells once, measure a run with runLength and choose the marker form when it is no
 * longer than literals, or when the value would itself read as a marker.
 */
#include "editor/map/rle.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kMarker8 = 0xFF;
// Stopping at 254 keeps the count byte from ever being FF. A run of 300 becomes one of 254 and one
// of 46. The decoder also takes 255.
constexpr size_t kMaxRun8 = 254;
constexpr size_t kMaxRun16 = 255;

bool isMarker16(uint16_t word)
{
    return (word & 0xFF00) == 0xFF00;
}

// Length of the run of `value` at `p`, at most `limit`, measured eight bytes
// at a time (maps are mostly long runs).
template <typename T>
size_t runLength(const T* p, size_t limit, T value)
{
    constexpr size_t kPerWord = sizeof(uint64_t) / sizeof(T);
    uint64_t pattern = 0;
    // All parts of the pattern are equal, so the machine's byte order does not matter to the
    // comparison.
    for (size_t k = 0; k < kPerWord; ++k)
        pattern = (pattern << (8 * sizeof(T))) | value;
    // The caller has read p[0] as value, so the run starts at 1 and limit must be at least 1.
    size_t run = 1;
    while (run + kPerWord <= limit) {
        uint64_t chunk;
        // p + run is often not aligned for a 64-bit read, which memcpy allows. The loop condition
        // keeps all eight bytes within limit.
        std::memcpy(&chunk, p + run, sizeof chunk);
        if (chunk != pattern)
            break;
        run += kPerWord;
    }
    // Finishes a partly matching chunk and the tail. For a run of 13 bytes, the first loop goes
    // from 1 to 9 and this one from 9 to 13.
    while (run < limit && p[run] == value)
        ++run;
    return run;
}

}  // namespace

size_t rleDecodeChecked8(uint8_t* dest, size_t count, const uint8_t* source, size_t sourceSize)
{
    size_t out = 0;
    size_t in = 0;
    while (out < count && in < sourceSize) {
        const uint8_t b = source[in];
        if (b != kMarker8) {
            // Copy the stretch of literals up to the next marker in one go.
            const size_t limit = std::min(sourceSize - in, count - out);
            const void* marker = std::memchr(source + in, kMarker8, limit);
            const size_t literals =
                marker ? static_cast<size_t>(static_cast<const uint8_t*>(marker) - (source + in)) : limit;
            std::memcpy(dest + out, source + in, literals);
            out += literals;
            in += literals;
            continue;
        }
        if (sourceSize - in < 3)
            break;  // a marker without its count and value is no item
        // The run is cut to the room left: with 2 cells free, FF 05 41 writes two. A count of 0
        // writes nothing, but the input still moves on by three, so the loop ends.
        const size_t run = std::min<size_t>(source[in + 1], count - out);
        std::memset(dest + out, source[in + 2], run);
        out += run;
        in += 3;
    }
    return out;
}

size_t rleDecodeChecked16(uint16_t* dest, size_t count, const uint16_t* source, size_t sourceWords)
{
    size_t out = 0;
    size_t in = 0;
    while (out < count && in < sourceWords) {
        const uint16_t w = source[in];
        if (!isMarker16(w)) {
            dest[out++] = w;
            ++in;
            continue;
        }
        if (sourceWords - in < 2)
            break;
        // The count is the low byte of the marker: FF03 means three copies of the next word.
        const size_t run = std::min<size_t>(w & 0xFF, count - out);
        std::fill_n(dest + out, run, source[in + 1]);
        out += run;
        in += 2;
    }
    return out;
}

size_t rleDecodeChecked16Bytes(uint16_t* dest, size_t count, const uint8_t* source, size_t sourceBytes)
{
    const size_t words = sourceBytes / 2;
    // Joining single bytes avoids an unaligned 16-bit read: 34 12 gives 0x1234.
    auto word = [source](size_t i) { return static_cast<uint16_t>(source[2 * i] | source[2 * i + 1] << 8); };
    size_t out = 0;
    size_t in = 0;
    while (out < count && in < words) {
        const uint16_t w = word(in);
        if (!isMarker16(w)) {
            dest[out++] = w;
            ++in;
            continue;
        }
        if (words - in < 2)
            break;
        const size_t run = std::min<size_t>(w & 0xFF, count - out);
        std::fill_n(dest + out, run, word(in + 1));
        out += run;
        in += 2;
    }
    return out;
}

void rleDecode8(uint8_t* dest, size_t count, const uint8_t* source, size_t sourceSize)
{
    const size_t filled = rleDecodeChecked8(dest, count, source, sourceSize);
    if (filled < count)
        std::memset(dest + filled, 0, count - filled);
}

void rleDecode16(uint16_t* dest, size_t count, const uint16_t* source, size_t sourceWords)
{
    const size_t filled = rleDecodeChecked16(dest, count, source, sourceWords);
    if (filled < count)
        std::fill_n(dest + filled, count - filled, uint16_t{0});
}

void rleEncode8(uint8_t* dest, size_t count, size_t& outBytes, const uint8_t* source)
{
    uint8_t* out = dest;
    size_t i = 0;
    while (i < count) {
        const uint8_t b = source[i];
        // FF never takes this path, because a bare FF would be decoded as a marker.
        if (b != kMarker8 && (i + 1 == count || source[i + 1] != b)) {
            *out++ = b;  // the common single literal, without measuring a run
            ++i;
            continue;
        }
        const size_t run = runLength(source + i, std::min(count - i, kMaxRun8), b);
        // A marker item takes three bytes, so it saves space only from four copies on. A lone FF
        // still needs it and grows to FF 01 FF; FF, a, FF thus takes 7 bytes, exactly the capacity
        // for three cells.
        if (b == kMarker8 || run >= 4) {
            out[0] = kMarker8;
            out[1] = static_cast<uint8_t>(run);
            out[2] = b;
            out += 3;
        } else {
            for (size_t k = 0; k < run; ++k)
                *out++ = b;
        }
        i += run;
    }
    outBytes = static_cast<size_t>(out - dest);
}

void rleEncode16(uint16_t* dest, size_t count, size_t& outBytes, const uint16_t* source)
{
    uint16_t* out = dest;
    size_t i = 0;
    while (i < count) {
        const uint16_t v = source[i];
        if (!isMarker16(v) && (i + 1 == count || source[i + 1] != v)) {
            *out++ = v;
            ++i;
            continue;
        }
        const size_t run = runLength(source + i, std::min(count - i, kMaxRun16), v);
        // Two equal words cost two words either way. A lone word such as FF12 becomes FF01 FF12,
        // which is the worst case of two words a cell.
        if (run >= 2 || isMarker16(v)) {
            out[0] = static_cast<uint16_t>(0xFF00 | run);
            out[1] = v;
            out += 2;
        } else {
            *out++ = v;
        }
        i += run;
    }
    outBytes = 2 * static_cast<size_t>(out - dest);
}
