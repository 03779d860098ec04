/*
 * Builds TMX text, encoded cell data and PNG sheets for import tests, and loads pictures back for
 * comparison. Cell data runs from gids through littleEndian, optionally through zlibBytes or
 * zstdBytes, then through base64 into a data element, while layers and tilesets are plain strings
 * for mapXml to wrap. The helpers share no state. A failed PNG or compression step is reported as
 * a test failure inside the helper, and the calling test then runs on with whatever came back.
 */
#include "tests/interop/tmx_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>

namespace tmx_fixture {

// Each channel steps by its own odd factor modulo 256, so the first 256 tiles get different
// colours: tile 0 is R 90, G 50, B 20 and tile 1 is R 143, G 141, B 57.
uint32_t sheetColour(int32_t i)
{
    return 0xFF000000u | static_cast<uint32_t>((37 * i + 20) & 0xFF) << 16 |
           static_cast<uint32_t>((91 * i + 50) & 0xFF) << 8 | static_cast<uint32_t>((53 * i + 90) & 0xFF);
}

RgbaImage tileSheet(int32_t tw, int32_t th, int32_t count, int32_t columns, int32_t margin, int32_t spacing)
{
    // Rounded up so that a part-filled last row gets its space: 3 tiles in 2 columns give (3 + 1)
    // / 2 = 2 rows. columns must not be 0.
    const int32_t rows = (count + columns - 1) / columns;
    RgbaImage image;
    image.width = static_cast<uint32_t>(2 * margin + columns * tw + (columns - 1) * spacing);
    image.height = static_cast<uint32_t>(2 * margin + rows * th + (rows - 1) * spacing);
    image.pixels.assign(size_t{image.width} * image.height * 4, 0);
    for (int32_t t = 0; t < count; ++t) {
        const uint32_t c = sheetColour(t);
        const int32_t left = margin + (t % columns) * (tw + spacing);
        const int32_t top = margin + (t / columns) * (th + spacing);
        for (int32_t y = 0; y < th; ++y)
            for (int32_t x = 0; x < tw; ++x) {
                uint8_t* p = &image.pixels[((size_t(top) + y) * image.width + left + x) * 4];
                p[0] = static_cast<uint8_t>(c);
                p[1] = static_cast<uint8_t>(c >> 8);
                // The first pixel of each tile marks its corner, so flips show.
                p[2] = x == 0 && y == 0 ? 255 : static_cast<uint8_t>(c >> 16);
                p[3] = 255;
            }
    }
    return image;
}

void savePng(const std::string& path, const RgbaImage& image)
{
    std::string error;
    ASSERT_TRUE(writePngFile(path, image.pixels.data(), image.width, image.height, error)) << error;
}

RgbaImage loadPng(const std::string& path)
{
    RgbaImage image;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
    // void.
    EXPECT_TRUE(readPngFile(path, image, error)) << path << ": " << error;
    return image;
}

std::string base64(const std::vector<uint8_t>& bytes)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes fill 24 bits from the top and missing ones stay 0: the single byte 0x01
        // gives the sextets 0 and 16, then padding, so "AQ==".
        uint32_t v = uint32_t{bytes[i]} << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t{bytes[i + 1]} << 8;
        if (i + 2 < bytes.size())
            v |= bytes[i + 2];
        out += table[v >> 18 & 63];
        out += table[v >> 12 & 63];
        out += i + 1 < bytes.size() ? table[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? table[v & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> littleEndian(const std::vector<uint32_t>& gids)
{
    std::vector<uint8_t> out;
    for (uint32_t g : gids)
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(g >> (8 * k)));
    return out;
}

std::vector<uint8_t> zlibBytes(const std::vector<uint8_t>& raw, bool gzip)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> out(raw.size() + 64);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // One call has to consume the whole input; an output buffer that is too small would give
    // another result than Z_STREAM_END and fail the test.
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<uint8_t> zstdBytes(const std::vector<uint8_t>& raw)
{
    // ZSTD_compressBound is the worst-case size, so the single call cannot run out of room.
    std::vector<uint8_t> out(ZSTD_compressBound(raw.size()));
    const size_t n = ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 3);
    EXPECT_FALSE(ZSTD_isError(n));
    out.resize(n);
    return out;
}

std::string mapXml(int32_t w, int32_t h, int32_t tw, int32_t th, const std::string& body,
                   const std::string& extraAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" + std::to_string(tw) +
           "\" tileheight=\"" + std::to_string(th) + "\" " + extraAttributes + ">\n" + body + "</map>\n";
}

// The number of gids is not checked against w x h, which lets a test write a layer that is short
// of cells.
std::string csvLayer(const std::string& name, int32_t w, int32_t h, const std::vector<uint32_t>& gids,
                     const std::string& extraAttributes)
{
    std::string cells;
    for (size_t i = 0; i < gids.size(); ++i)
        cells += (i ? "," : "") + std::to_string(gids[i]);
    return " <layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" " +
           extraAttributes + "><data encoding=\"csv\">" + cells + "</data></layer>\n";
}

std::string inlineTileset(uint32_t firstGid, const std::string& name, int32_t tw, int32_t th,
                          const std::string& image, int32_t iw, int32_t ih, const std::string& extra)
{
    return " <tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"" + name + "\" tilewidth=\"" +
           std::to_string(tw) + "\" tileheight=\"" + std::to_string(th) + "\" " + extra + "><image source=\"" +
           image + "\" width=\"" + std::to_string(iw) + "\" height=\"" + std::to_string(ih) + "\"/></tileset>\n";
}

int64_t pictureDifferences(const RgbaImage& a, const RgbaImage& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int64_t differing = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        // Colour under alpha 0 cannot be seen, so two clear pixels match whatever their R, G and
        // B; a clear pixel against an opaque one still counts.
        const bool bothClear = a.pixels[i + 3] == 0 && b.pixels[i + 3] == 0;
        if (!bothClear && std::memcmp(&a.pixels[i], &b.pixels[i], 4) != 0)
            ++differing;
    }
    return differing;
}

}  // namespace tmx_fixture
