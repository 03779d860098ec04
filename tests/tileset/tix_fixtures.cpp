/*
 * Fills tilesets with repeatable content, compares two of them, and lays out version 2 and version
 * 4 files byte by byte. The file builders take content from a tileset without going through its
 * own save code.
 */
#include "tests/tileset/tix_fixtures.h"

#include <cstring>

namespace tix_fixtures {

void generate(CTileset& ts, uint8_t depth, int32_t width, int32_t height, int32_t count, uint32_t seed)
{
    if (!ts.resetTiles(depth, width, height, count))
        return;
    // The + 1 gives seed 0 a non-zero state; the shift and xor steps below would otherwise return
    // zero forever.
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    uint8_t* p = ts.pixels();
    // Works in blocks of 37 bytes, every third one a run: bytes 0 to 36 hold 0, bytes 111 to 147
    // hold 3. Only the noise blocks advance the generator.
    for (size_t i = 0; i < ts.pixelBytes(); ++i)
        p[i] = (i / 37) % 3 == 0 ? static_cast<uint8_t>(i / 37) : static_cast<uint8_t>(next() >> 7);
    for (uint8_t& b : ts.palette())
        b = static_cast<uint8_t>(next() % 64);
    for (uint8_t& b : ts.extraBlock())
        b = static_cast<uint8_t>(next());
    for (uint8_t& b : ts.trailerBlock())
        b = static_cast<uint8_t>(next());
}

std::string differences(const CTileset& a, const CTileset& b)
{
    std::string out;
    if (a.bytesPerPixel() != b.bytesPerPixel())
        out += " depth";
    if (a.tileWidth() != b.tileWidth() || a.tileHeight() != b.tileHeight())
        out += " tile size";
    if (a.tileCount() != b.tileCount())
        out += " count";
    // The sizes are compared first so memcmp stays within both arrays, and empty pixel arrays,
    // which may be null, never reach it.
    if (a.pixelBytes() != b.pixelBytes() ||
        (a.pixelBytes() != 0 && std::memcmp(a.pixels(), b.pixels(), a.pixelBytes()) != 0))
        out += " pixels";
    if (a.palette() != b.palette())
        out += " palette";
    if (a.extraBlock() != b.extraBlock())
        out += " extra block";
    if (a.trailerBlock() != b.trailerBlock())
        out += " trailer block";
    return out;
}

std::vector<uint8_t> pixelsOf(const CTileset& ts)
{
    if (!ts.pixels())
        return {};
    return {ts.pixels(), ts.pixels() + ts.pixelBytes()};
}

std::vector<uint8_t> version2File(const CTileset& ts)
{
    Bytes b;
    b.u16(2).raw(ts.palette().data(), ts.palette().size()).u16(static_cast<uint32_t>(ts.tileCount()));
    b.raw(ts.pixels(), ts.pixelBytes());
    b.raw(ts.trailerBlock().data(), ts.trailerBlock().size());
    return b.data;
}

std::vector<uint8_t> version4File(const CTileset& ts, const std::vector<uint16_t>& words)
{
    Bytes b;
    // A tile takes 256 words, so 512 words give a count of 2. Pass whole tiles, since the division
    // drops a remainder.
    b.u16(4).u16(static_cast<uint32_t>(words.size() / 256));
    for (uint16_t w : words)
        b.u16(w);
    b.raw(ts.trailerBlock().data(), ts.trailerBlock().size());
    return b.data;
}

}  // namespace tix_fixtures
