/*
 * Tests the run-length coder in its byte and 16-bit forms. encode8 and encode16 allocate the
 * stated capacity, run the encoder and cut the result to the size it reports. The tests compare
 * that code with codes worked out by hand and decode it back. In the byte form a run is FF, count,
 * value; in the 16-bit form it is a word with high byte FF and the count in its low byte, followed
 * by the value. The checked decoders return how many items they filled, while the plain ones set
 * the rest to zero.
 */
#include "editor/map/rle.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<uint8_t> encode8(const std::vector<uint8_t>& in)
{
    std::vector<uint8_t> out(rleEncode8Capacity(in.size()));
    size_t bytes = 0;
    rleEncode8(out.data(), in.size(), bytes, in.data());
    EXPECT_LE(bytes, out.size());
    out.resize(bytes);
    return out;
}

// The encoder takes its input length in values but reports its output in bytes, hence the division
// by two.
std::vector<uint16_t> encode16(const std::vector<uint16_t>& in)
{
    std::vector<uint16_t> out(rleEncode16Capacity(in.size()));
    size_t bytes = 0;
    rleEncode16(out.data(), in.size(), bytes, in.data());
    EXPECT_EQ(bytes % 2, 0u);
    EXPECT_LE(bytes / 2, out.size());
    out.resize(bytes / 2);
    return out;
}

// The parentheses matter: with braces, vector<uint8_t>{n, v} would mean a list of two elements.
std::vector<uint8_t> repeat8(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }
std::vector<uint16_t> repeat16(size_t n, uint16_t v) { return std::vector<uint16_t>(n, v); }

// A run costs three bytes, so three equal bytes stay literal and runs start at four. FF is the
// exception and is marked even when single. A run holds at most 254: 300 becomes 254 + 46, and 46
// is 0x2E.
TEST(Rle8, WorkedExamplesAndRunSplits)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> in;
        std::vector<uint8_t> code;
    };
    const std::vector<Case> cases = {
        {"run of four", {7, 7, 7, 7}, {0xFF, 4, 7}},
        {"single FF", {0xFF}, {0xFF, 1, 0xFF}},
        {"pair stays literal", {7, 7}, {7, 7}},
        {"three stay literal", {1, 1, 1, 2}, {1, 1, 1, 2}},
        {"300 bytes split at 254", repeat8(300, 9), {0xFF, 0xFE, 9, 0xFF, 0x2E, 9}},
        {"exactly 254", repeat8(254, 3), {0xFF, 254, 3}},
        {"255 leaves a literal rest", repeat8(255, 3), {0xFF, 254, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> code = encode8(c.in);
        EXPECT_EQ(code, c.code);
        // Filled with 0xAA, so bytes the decoder fails to write show up in the comparison.
        std::vector<uint8_t> back(c.in.size(), 0xAA);
        EXPECT_EQ(rleDecodeChecked8(back.data(), back.size(), code.data(), code.size()), c.in.size());
        EXPECT_EQ(back, c.in);
    }
    // 39 runs of 254 and one of 94.
    EXPECT_EQ(encode8(repeat8(10000, 0)).size(), 120u);
}

TEST(Rle8, WorstCaseFitsTheCapacity)
{
    // FF and another byte alternating, FF at both ends.
    std::vector<uint8_t> in;
    // The odd length puts FF at both ends: 51 of them cost three bytes each and the 50 others one,
    // 203 in all for 101 bytes of input.
    for (int i = 0; i < 101; ++i)
        in.push_back(i % 2 == 0 ? 0xFF : 0x01);
    const std::vector<uint8_t> code = encode8(in);
    EXPECT_EQ(code.size(), 51u * 3 + 50);
    EXPECT_LE(code.size(), rleEncode8Capacity(in.size()));
}

// Here a run costs two words, so a pair is already coded as one, and the limit is 255: 300 becomes
// 255 + 45, and 45 is 0x2D. A single value left over is literal unless its high byte is FF, which
// needs a run of one.
TEST(Rle16, WorkedExamplesAndRunSplits)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> in;
        std::vector<uint16_t> code;
    };
    const std::vector<Case> cases = {
        {"pair is a run", {5, 5}, {0xFF02, 0x0005}},
        {"single marker value", {0xFF03}, {0xFF01, 0xFF03}},
        {"single literal", {0x1234}, {0x1234}},
        {"300 values split at 255", repeat16(300, 1), {0xFFFF, 1, 0xFF2D, 1}},
        {"256 leaves a single literal", repeat16(256, 4), {0xFFFF, 4, 4}},
        {"256 of a marker value", repeat16(256, 0xFF00), {0xFFFF, 0xFF00, 0xFF01, 0xFF00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint16_t> code = encode16(c.in);
        EXPECT_EQ(code, c.code);
        std::vector<uint16_t> back(c.in.size(), 0xAAAA);
        EXPECT_EQ(rleDecodeChecked16(back.data(), back.size(), code.data(), code.size()), c.in.size());
        EXPECT_EQ(back, c.in);
    }
    // 100x100 of tile 0: 39 runs of 255 and one of 55, 40 pairs of words.
    EXPECT_EQ(encode16(repeat16(10000, 0)).size() * 2, 160u);
}

TEST(Rle16, WorstCaseFitsTheCapacity)
{
    std::vector<uint16_t> in;
    // The 64 values differ and each looks like a marker, so none can share a run and each takes
    // two words. The test expects the capacity to be exactly these 128 words.
    for (int i = 0; i < 64; ++i)
        in.push_back(static_cast<uint16_t>(0xFF00 + i));
    EXPECT_EQ(encode16(in).size(), rleEncode16Capacity(in.size()));
}

TEST(RleRoundTrip, RandomDataOfMixedRunsSurvives)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> b;
        std::vector<uint16_t> w;
        while (b.size() < 3000) {
            // Half of the runs are 1 to 4 long, around the point where coding a run starts to pay;
            // the others go up to 600, past both split limits. Both vectors grow by the same run,
            // so checking b.size() is enough.
            const size_t run = rng() % 2 ? 1 + rng() % 4 : 1 + rng() % 600;
            const uint8_t v8 = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
            const uint16_t v16 = static_cast<uint16_t>(rng() % 3 == 0 ? 0xFF00 | (rng() & 0xFF) : rng());
            b.insert(b.end(), run, v8);
            w.insert(w.end(), run, v16);
        }
        const auto c8 = encode8(b);
        std::vector<uint8_t> b2(b.size());
        rleDecode8(b2.data(), b2.size(), c8.data(), c8.size());
        ASSERT_EQ(b2, b);
        const auto c16 = encode16(w);
        std::vector<uint16_t> w2(w.size());
        rleDecode16(w2.data(), w2.size(), c16.data(), c16.size());
        ASSERT_EQ(w2, w);
    }
}

TEST(RleDecode, StaysInsideBothBuffers)
{
    // A run that goes past count is cut at count.
    const uint8_t longRun[] = {0xFF, 200, 6};
    std::vector<uint8_t> four(4, 0);
    EXPECT_EQ(rleDecodeChecked8(four.data(), 4, longRun, sizeof longRun), 4u);
    EXPECT_EQ(four, repeat8(4, 6));

    // A marker cut off at the end of the source fills nothing more.
    const uint8_t cutMarker[] = {1, 2, 0xFF, 9};
    // The marker and its count of 9 are there but the value is missing, so decoding stops after 1
    // and 2. The 0xAA left in out[2] proves that the checked decoder does not touch the rest.
    std::vector<uint8_t> out(8, 0xAA);
    EXPECT_EQ(rleDecodeChecked8(out.data(), out.size(), cutMarker, sizeof cutMarker), 2u);
    EXPECT_EQ(out[2], 0xAA);
    // The plain decoder fills the rest with zeros.
    rleDecode8(out.data(), out.size(), cutMarker, sizeof cutMarker);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 0, 0, 0, 0, 0, 0}));

    const uint16_t cutMarker16[] = {7, 0xFF05};
    std::vector<uint16_t> out16(4, 0xAAAA);
    EXPECT_EQ(rleDecodeChecked16(out16.data(), out16.size(), cutMarker16, 2), 1u);
    rleDecode16(out16.data(), out16.size(), cutMarker16, 2);
    EXPECT_EQ(out16, (std::vector<uint16_t>{7, 0, 0, 0}));

    // Zero-length runs produce nothing.
    const uint16_t empties[] = {0xFF00, 3, 0xFF02, 8};
    std::vector<uint16_t> two(2, 0);
    EXPECT_EQ(rleDecodeChecked16(two.data(), 2, empties, 4), 2u);
    EXPECT_EQ(two, repeat16(2, 8));
}

}  // namespace
