#include "editor/tileset/pixel_codec.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace tix_codec {

namespace {

// The engine's reader asks for this version; zlib only compares the major
// number, so any 1.x library accepts it.
constexpr const char* kEngineZlibVersion = "1.1.3";

void setAlpha(uint8_t* out)
{
    out[3] = (out[0] | out[1] | out[2]) != 0 ? 255 : 0;
}

}  // namespace

void word15ToPixel(uint16_t word, uint8_t* out)
{
    out[0] = static_cast<uint8_t>(((word >> 10) & 31) << 3);
    out[1] = static_cast<uint8_t>(((word >> 5) & 31) << 3);
    out[2] = static_cast<uint8_t>((word & 31) << 3);
    setAlpha(out);
}

void word16ToPixel(uint16_t word, uint8_t* out)
{
    out[0] = static_cast<uint8_t>((word >> 11) << 3);
    out[1] = static_cast<uint8_t>(((word >> 5) & 63) << 2);
    out[2] = static_cast<uint8_t>((word & 31) << 3);
    setAlpha(out);
}

uint16_t pixelToWord16(const uint8_t* in)
{
    return static_cast<uint16_t>(((in[0] & 0xF8) << 8) | ((in[1] & 0xFC) << 3) | (in[2] >> 3));
}

bool deflateSyncFlushed(const uint8_t* in, size_t size, std::vector<uint8_t>& out, const Progress& progress)
{
    // The engine sizes its buffer the same way; an 11/10 margin covers the
    // stored blocks that incompressible data falls back to.
    if (size > (UINT_MAX - 12) / 11 * 10)
        return false;
    const size_t capacity = size * 11 / 10 + 12;
    out.assign(capacity, 0);

    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit_(&zs, Z_DEFAULT_COMPRESSION, kEngineZlibVersion, static_cast<int>(sizeof zs)) != Z_OK)
        return false;
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(capacity);
    // deflate's output does not depend on how its input is split while no
    // flush is asked for, so slices give the bytes of one single call.
    constexpr size_t kSlice = size_t{1} << 20;
    size_t done = 0;
    int result = Z_OK;
    for (;;) {
        const size_t take = progress ? std::min(kSlice, size - done) : size - done;
        const bool last = done + take == size;
        zs.next_in = const_cast<Bytef*>(in + done);
        zs.avail_in = static_cast<uInt>(take);
        result = deflate(&zs, last ? Z_SYNC_FLUSH : Z_NO_FLUSH);
        done += take - zs.avail_in;
        if (last || result != Z_OK || zs.avail_in != 0)
            break;
        progress(done, size);
    }
    // A full output buffer may hold back part of the flush, so it fails too.
    const bool complete = result == Z_OK && done == size && zs.avail_in == 0 && zs.avail_out > 0;
    const size_t produced = zs.total_out;
    deflateEnd(&zs);
    if (!complete)
        return false;
    out.resize(produced);
    return true;
}

bool inflateExactly(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize)
{
    if (outSize == 0)
        return true;
    if (inSize > UINT_MAX || outSize > UINT_MAX)
        return false;
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit_(&zs, kEngineZlibVersion, static_cast<int>(sizeof zs)) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(inSize);
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(outSize);
    // The result code says nothing useful here: the stream has no end, and
    // damaged data shows as output that stops short.
    (void)inflate(&zs, Z_SYNC_FLUSH);
    const size_t produced = zs.total_out;
    inflateEnd(&zs);
    return produced == outSize;
}

}  // namespace tix_codec
