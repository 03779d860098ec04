/*
 * Tests CTileBuffer, one tile's pixels with their palette, through small tiles whose pixels have
 * distinct values. Most tests fill a buffer with bufferOf, apply one operation and compare the
 * whole content read back by valuesOf, so a wrongly moved pixel shows wherever it lands. Both
 * helpers go row by row, which lets an expected list be read as the picture itself. A buffer needs
 * a successful reset before it holds pixels; until then access does nothing.
 */
#include "editor/tileset/tile_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A buffer of the given depth whose pixels, row by row, take the values given.
CTileBuffer bufferOf(int32_t width, int32_t height, int32_t depth, const std::vector<uint32_t>& values)
{
    // values must hold at least width * height entries, since the index y * width + x is not
    // checked.
    CTileBuffer b;
    EXPECT_TRUE(b.reset(width, height, depth));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b.setPixel(x, y, values[static_cast<size_t>(y * width + x)]);
    return b;
}

// Reads through getPixel, so a list holds whole pixel values and can be compared at either depth.
std::vector<uint32_t> valuesOf(const CTileBuffer& b)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x)
            out.push_back(b.getPixel(x, y));
    return out;
}

TEST(TileBuffer, DefaultBufferIsEmptyAndIgnoresAccess)
{
    CTileBuffer b;
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.height(), 0);
    EXPECT_EQ(b.bytesPerPixel(), 0);
    b.setPixel(0, 0, 5);
    EXPECT_EQ(b.getPixel(0, 0), 0u);
    b.mirror();
    b.fillRect(0, 0, 4, 4, 1);
    EXPECT_TRUE(b.empty());
}

TEST(TileBuffer, ResetRefusesBadDescriptions)
{
    CTileBuffer b;
    EXPECT_FALSE(b.reset(0, 4, 4));
    EXPECT_FALSE(b.reset(4, -1, 1));
    EXPECT_FALSE(b.reset(4, 4, 2));
    // This would need 2^42 bytes. The product is a multiple of 2^32 and would come out as 0 in
    // 32-bit arithmetic, so the size has to be checked in something wider.
    EXPECT_FALSE(b.reset(1 << 20, 1 << 20, 4));
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(b.reset(3, 2, 4));
    EXPECT_EQ(b.byteCount(), 24u);
}

TEST(TileBuffer, PixelValuesByDepth)
{
    CTileBuffer palette;
    ASSERT_TRUE(palette.reset(2, 2, 1));
    // At one byte per pixel only the low byte is kept.
    palette.setPixel(1, 0, 0x12345678);
    EXPECT_EQ(palette.getPixel(1, 0), 0x78u);
    EXPECT_EQ(palette.pixels()[1], 0x78);

    CTileBuffer colour;
    ASSERT_TRUE(colour.reset(2, 2, 4));
    // Red is the lowest byte of the value, so 0x80FF2010 has red 0x10 and alpha 0x80. Pixel (0, 1)
    // begins at byte 8, after one row of two pixels.
    colour.setPixel(0, 1, 0x80FF2010);
    EXPECT_EQ(colour.getPixel(0, 1), 0x80FF2010u);
    // Stored as the bytes R, G, B, A.
    const uint8_t* p = colour.pixels() + 8;
    EXPECT_EQ(p[0], 0x10);
    EXPECT_EQ(p[1], 0x20);
    EXPECT_EQ(p[2], 0xFF);
    EXPECT_EQ(p[3], 0x80);
}

TEST(TileBuffer, AccessOutsideTheTileIsIgnored)
{
    CTileBuffer b = bufferOf(3, 2, 4, {1, 2, 3, 4, 5, 6});
    const std::vector<uint32_t> before = valuesOf(b);
    // x and y must each be checked, not just the index they give: (3, 0) would give index 3, which
    // is pixel (0, 1). The last pair would overflow if the index were worked out first.
    const int32_t outside[][2] = {{-1, 0}, {3, 0}, {0, 2}, {0, -1}, {INT32_MIN, INT32_MAX}};
    for (const auto& pos : outside) {
        b.setPixel(pos[0], pos[1], 99);
        EXPECT_EQ(b.getPixel(pos[0], pos[1]), 0u) << pos[0] << "," << pos[1];
    }
    EXPECT_EQ(valuesOf(b), before);
}

TEST(TileBuffer, CopiesAreDeepAndEmptyOrSelfAssignmentKeepsTheTarget)
{
    CTileBuffer original = bufferOf(2, 2, 1, {1, 2, 3, 4});
    original.palette()[5] = 42;

    CTileBuffer copy(original);
    original.setPixel(0, 0, 9);
    EXPECT_EQ(valuesOf(copy), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(copy.palette()[5], 42);

    // Differs in size and depth from what it is given, so the assignment has to replace both.
    CTileBuffer assigned = bufferOf(1, 1, 4, {7});
    assigned = original;
    EXPECT_EQ(assigned.width(), 2);
    EXPECT_EQ(assigned.bytesPerPixel(), 1);
    EXPECT_EQ(valuesOf(assigned), (std::vector<uint32_t>{9, 2, 3, 4}));
    EXPECT_EQ(assigned.palette()[5], 42);

    // An empty source is ignored, so assignment cannot be used to empty a buffer; clear does that.
    const CTileBuffer empty;
    assigned = empty;
    EXPECT_EQ(valuesOf(assigned), (std::vector<uint32_t>{9, 2, 3, 4}));

    CTileBuffer& alias = assigned;
    // Pixels freed before copying would be lost here, since source and target are the same buffer.
    assigned = alias;
    EXPECT_EQ(valuesOf(assigned), (std::vector<uint32_t>{9, 2, 3, 4}));

    assigned.clear();
    EXPECT_TRUE(assigned.empty());
    EXPECT_EQ(assigned.width(), 0);
    EXPECT_EQ(assigned.bytesPerPixel(), 0);
}

TEST(TileBuffer, SamePixelsComparesOnlyThisBuffersBytes)
{
    CTileBuffer a = bufferOf(2, 2, 1, {1, 2, 3, 4});
    CTileBuffer b = a;
    b.palette()[0] = 63;
    EXPECT_TRUE(a.samePixels(b));
    b.setPixel(1, 1, 5);
    EXPECT_FALSE(a.samePixels(b));

    // A larger other with the same leading bytes matches; a smaller one cannot.
    CTileBuffer longer = bufferOf(4, 1, 1, {1, 2, 3, 4});
    // The shapes differ, 2 x 2 against 4 x 1: only bytes are compared, and only as many as a
    // holds. The result can thus change when the two are swapped.
    EXPECT_TRUE(a.samePixels(longer));
    EXPECT_FALSE(longer.samePixels(bufferOf(2, 1, 1, {1, 2})));
    EXPECT_FALSE(a.samePixels(CTileBuffer()));
}

TEST(TileBuffer, RotateReflectsAboutTheMainDiagonal)
{
    CTileBuffer b = bufferOf(2, 2, 4, {1, 2, 3, 4});
    b.rotate();
    EXPECT_EQ(valuesOf(b), (std::vector<uint32_t>{1, 3, 2, 4}));
    b.rotate();
    EXPECT_EQ(valuesOf(b), (std::vector<uint32_t>{1, 2, 3, 4}));

    // 3 x 2: pixels that would land in row 2 are lost, column 2 keeps its values.
    CTileBuffer wide = bufferOf(3, 2, 1, {1, 2, 3, 4, 5, 6});
    // 4 at (0, 1) and 2 at (1, 0) change places. 3 at (2, 0) has its partner at (0, 2), below the
    // tile, so it stays, as does 6.
    wide.rotate();
    EXPECT_EQ(valuesOf(wide), (std::vector<uint32_t>{1, 4, 3, 2, 5, 6}));
}

TEST(TileBuffer, MirrorAndFlipExchangeSidesAndUndoThemselves)
{
    struct Case {
        const char* name;
        void (CTileBuffer::*effect)();
        std::vector<uint32_t> expected;
    };
    // Mirror reverses each row and flip reverses the order of the rows. With a width of 3 the
    // middle column has to stay where it is.
    const Case cases[] = {
        {"mirror", &CTileBuffer::mirror, {3, 2, 1, 6, 5, 4}},
        {"flip", &CTileBuffer::flip, {4, 5, 6, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        CTileBuffer b = bufferOf(3, 2, 4, {1, 2, 3, 4, 5, 6});
        (b.*c.effect)();
        EXPECT_EQ(valuesOf(b), c.expected) << c.name;
        (b.*c.effect)();
        EXPECT_EQ(valuesOf(b), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6})) << c.name;
    }
}

TEST(TileBuffer, FillRectCoversTheHalfOpenRangeClippedToTheTile)
{
    CTileBuffer b = bufferOf(3, 3, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Columns 1 to 9 are cut to 1 and 2, and rows -5 to 1 to 0 and 1, so four pixels are filled.
    b.fillRect(1, -5, 10, 2, 0xFF00FF00);
    const uint32_t f = 0xFF00FF00;
    EXPECT_EQ(valuesOf(b), (std::vector<uint32_t>{0, f, f, 0, f, f, 0, 0, 0}));
    // Left 2 lies beyond right 1. The edges are not swapped, which would have filled pixel (1, 2).
    b.fillRect(2, 2, 1, 3, 7);  // empty range
    EXPECT_EQ(b.getPixel(1, 2), 0u);
    EXPECT_EQ(b.getPixel(2, 2), 0u);
}

}  // namespace
