/*
 * Checks the tix_codec functions at their edges: 15-bit and 16-bit colour words turned into
 * four-byte pixels, pixels turned back into words, and bytes packed into a zlib stream and
 * inflated again. The colour tests compare with fixed values; the stream tests pack the repeatable
 * bytes made by sample, then inflate them or compare two packings. A packed stream is left open by
 * its sync flush, so the reader has to be told how many bytes to expect.
 */
#include "editor/tileset/pixel_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Rgba = std::array<uint8_t, 4>;

TEST(PixelCodec, OldTrueColourWordsBecomePixelsWithTheAlphaRule)
{
    struct Case {
        bool fifteen;
        uint16_t word;
        Rgba expected;
    };
    // Channels are widened by a shift alone, so their low bits stay 0: a full 5-bit channel gives
    // 31 << 3 = 248, and the 6-bit green of a 16-bit word gives 63 << 2 = 252.
    const Case cases[] = {
        {true, 0x7FFF, {248, 248, 248, 255}},
        {true, 0xFFFF, {248, 248, 248, 255}},  // bit 15 is ignored
        {true, 0x8000, {0, 0, 0, 0}},          // black is empty
        {true, 0x7C00, {248, 0, 0, 255}},
        {true, 0x03E0, {0, 248, 0, 255}},
        {true, 0x0001, {0, 0, 8, 255}},
        {false, 0xFFFF, {248, 252, 248, 255}},
        {false, 0x0000, {0, 0, 0, 0}},
        {false, 0xF800, {248, 0, 0, 255}},
        {false, 0x07E0, {0, 252, 0, 255}},
        {false, 0x0020, {0, 4, 0, 255}},
        {false, 0x001F, {0, 0, 248, 255}},
    };
    for (const Case& c : cases) {
        // Filled with other values first, so a byte left unwritten shows even where the expected
        // pixel is all zero.
        Rgba out{1, 2, 3, 4};
        if (c.fifteen)
            tix_codec::word15ToPixel(c.word, out.data());
        else
            tix_codec::word16ToPixel(c.word, out.data());
        EXPECT_EQ(out, c.expected) << (c.fifteen ? "15-bit " : "16-bit ") << std::hex << c.word;
    }
}

TEST(PixelCodec, PixelsBecomeFiveSixFiveWordsWithoutAlpha)
{
    const Rgba white{255, 255, 255, 128};
    // 7 >> 3 and 3 >> 2 are both 0, so an opaque pixel can become word 0, which reads back as an
    // empty one.
    const Rgba nearBlack{7, 3, 7, 255};
    const Rgba mixed{0x88, 0x44, 0x22, 0};
    EXPECT_EQ(tix_codec::pixelToWord16(white.data()), 0xFFFF);
    EXPECT_EQ(tix_codec::pixelToWord16(nearBlack.data()), 0x0000);
    EXPECT_EQ(tix_codec::pixelToWord16(mixed.data()), (0x88 >> 3) << 11 | (0x44 >> 2) << 5 | (0x22 >> 3));
}

// Gives the same bytes for the same size on each run: bytes 0 to 96 are 0, 97 to 193 are noise,
// 194 to 290 are 2, and so on in stretches of 97.
std::vector<uint8_t> sample(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245 + 12345;
        // Runs and noise, so both the matcher and the literals are exercised.
        data[i] = (i / 97) % 2 ? static_cast<uint8_t>(x >> 24) : static_cast<uint8_t>(i / 97);
    }
    return data;
}

TEST(PixelCodec, SyncFlushedStreamHasNoEndAndInflatesExactly)
{
    for (size_t size : {size_t{0}, size_t{1}, size_t{1000}, size_t{300000}}) {
        const std::vector<uint8_t> data = sample(size);
        std::vector<uint8_t> packed;
        ASSERT_TRUE(tix_codec::deflateSyncFlushed(data.data(), data.size(), packed)) << size;
        ASSERT_GE(packed.size(), 6u);
        EXPECT_EQ(packed[0] & 0x0F, 8) << "zlib header, deflate method";
        EXPECT_EQ((packed[0] << 8 | packed[1]) % 31, 0) << "zlib header check";
        // The flush ends in an empty stored block, whose length 0 and its complement are these
        // four bytes. No final block or checksum follows them.
        const std::vector<uint8_t> tail(packed.end() - 4, packed.end());
        EXPECT_EQ(tail, (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF})) << size;

        // The spare byte gives size 0 a real buffer to point at; it is dropped again before the
        // comparison.
        std::vector<uint8_t> back(size + 1, 0xAA);
        EXPECT_TRUE(tix_codec::inflateExactly(packed.data(), packed.size(), back.data(), size)) << size;
        back.resize(size);
        EXPECT_EQ(back, data) << size;
    }
}

TEST(PixelCodec, InflateRefusesShortOrDamagedStreams)
{
    const std::vector<uint8_t> data = sample(5000);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(tix_codec::deflateSyncFlushed(data.data(), data.size(), packed));
    std::vector<uint8_t> out(data.size() + 10);

    // More output asked for than the stream holds.
    EXPECT_FALSE(tix_codec::inflateExactly(packed.data(), packed.size(), out.data(), data.size() + 10));
    // The stream cut in half.
    EXPECT_FALSE(tix_codec::inflateExactly(packed.data(), packed.size() / 2, out.data(), data.size()));
    // A raw deflate stream without the zlib header.
    EXPECT_FALSE(tix_codec::inflateExactly(packed.data() + 2, packed.size() - 2, out.data(), data.size()));
    // Garbage.
    const std::vector<uint8_t> junk(100, 0xEE);
    EXPECT_FALSE(tix_codec::inflateExactly(junk.data(), junk.size(), out.data(), 10));
    EXPECT_FALSE(tix_codec::inflateExactly(nullptr, 0, out.data(), 10));
}

// Fed in slices with a progress function, deflate must give the very bytes
// of one call, and report each slice in order.
TEST(PixelCodec, SlicedDeflateGivesTheBytesOfOneCall)
{
    // A slice is 1 << 20 bytes and the last one is not reported: exactly one slice gives no
    // report, while three and a half slices plus 333 bytes give three.
    for (size_t size : {size_t{0}, size_t{1000}, size_t{1} << 20, (size_t{7} << 19) + 333}) {
        const std::vector<uint8_t> data = sample(size);
        std::vector<uint8_t> whole;
        ASSERT_TRUE(tix_codec::deflateSyncFlushed(data.data(), data.size(), whole)) << size;
        std::vector<size_t> reports;
        std::vector<uint8_t> sliced;
        ASSERT_TRUE(tix_codec::deflateSyncFlushed(data.data(), data.size(), sliced, [&](size_t done, size_t total) {
            EXPECT_EQ(total, size);
            reports.push_back(done);
        })) << size;
        EXPECT_EQ(sliced, whole) << size;
        // Size 0 is handled apart because size - 1 would wrap round to a huge unsigned value.
        ASSERT_EQ(reports.size(), size == 0 ? 0 : (size - 1) >> 20) << size;
        for (size_t i = 0; i < reports.size(); ++i)
            EXPECT_EQ(reports[i], (i + 1) << 20) << size;
    }
}

}  // namespace
