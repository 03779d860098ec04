// Drawing: the clipping of every blit kind, stretching, the direct blit to
// the window, lines and filled rectangles.
#include <random>

#include "platform/winsys/window.h"
#include "tests/gfxdriver/driver_fixture.h"

using namespace driver_test;
using display::testing::Call;
using Pixels = std::vector<uint32_t>;

namespace {

constexpr uint32_t kBackground = 0x5A5;

class DrawingTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        init();
        screen = api.gfxGetScreenImage();
        api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
    }

    // A w by h image whose pixel (x, y) is opaque with red x * 8 + 8 and
    // green y * 8 + 8, so every pixel can be told apart.
    GfxImage numbered(int w, int h)
    {
        Pixels in;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                in.push_back(0xFF000000u | uint32_t((y * 8 + 8) << 8) | uint32_t(x * 8 + 8));
        return upload(in, w, h);
    }
    uint32_t at(int x, int y) { return uint32_t(api.gfxPackPixel(x * 8 + 8, y * 8 + 8, 0, 255)); }

    GfxImage screen = 0;
};

TEST_P(DrawingTest, BlitClipsAgainstTheDestinationAndMovesTheSource)
{
    const GfxImage tile = numbered(16, 16);
    EXPECT_TRUE(api.gfxBlitImage(tile, -4, -4, false));
    const Pixels got = shown(0, 0, 13, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(got[size_t(y * 13 + x)], x < 12 && y < 12 ? at(x + 4, y + 4) : kBackground) << x << "," << y;

    EXPECT_FALSE(api.gfxBlitImage(tile, 600, 0, false));
    EXPECT_FALSE(api.gfxBlitImage(tile, 0, -16, true));
    EXPECT_FALSE(api.gfxBlitImage(0, 0, 0, false));
    // The source's clip rectangle picks the part drawn.
    api.gfxClipImage(tile, 2, 3, 5, 4);
    EXPECT_TRUE(api.gfxBlitImage(tile, 100, 100, false));
    EXPECT_EQ(shown(99, 100, 5, 1), (Pixels{kBackground, at(2, 3), at(3, 3), at(4, 3), kBackground}));
    // The destination's clip rectangle limits where drawing lands.
    api.gfxClipImage(tile, 0, 0, 16, 16);
    api.gfxClipImage(screen, 200, 200, 202, 201);
    EXPECT_TRUE(api.gfxBlitImage(tile, 199, 199, false));
    EXPECT_EQ(shown(199, 200, 4, 1), (Pixels{kBackground, at(1, 1), at(2, 1), kBackground}));
    // A clip rectangle reaching outside the surface draws nothing there.
    api.gfxClipImage(screen, -100, -100, 5000, 5000);
    api.gfxBlitImage(tile, 590, 440, false);
    api.gfxFreeImage(tile);
}

// A map's frame the way the editor draws it, layers of tiles on a grid offset
// so the edges clip, with everything in between that changes what a tile
// draws: a source clip, a new upload, a freed image's slot reused, another
// render destination, the screen's clip, a fill, lost surfaces. Recorded, the
// driver places most tiles itself; the reference kernels record nothing.
TEST_P(DrawingTest, GridFramesDrawWhatTheCallsDrawInTheirOrder)
{
    auto frame = [&] {
        std::mt19937 rng(5);
        auto pixels = [&] {
            Pixels p(256);
            for (uint32_t& v : p)
                v = rng() % 3 == 0 ? 0 : 0xFF000000u | (rng() & 0xFFFFFF);
            return p;
        };
        std::vector<GfxImage> tiles;
        for (int i = 0; i < 6; ++i)
            tiles.push_back(upload(pixels(), 16, 16));
        auto layer = [&] {
            for (int y = -3; y < 450; y += 16)
                for (int x = -5; x < 600; x += 16)
                    api.gfxBlitImage(tiles[rng() % tiles.size()], x, y, rng() % 4 != 0);
        };
        // Each change comes between two layers of one frame, and the second
        // layer is looked at before anything covers it.
        Pixels out;
        auto after = [&](auto change) {
            layer();
            change();
            layer();
            const Pixels now = shown(0, 0, 600, 450);
            out.insert(out.end(), now.begin(), now.end());
        };
        api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
        after([] {});
        after([&] {
            // Twice on the grid each time: the second may not be placed as a
            // whole tile either.
            api.gfxClipImage(tiles[0], 0, 0, 12, 11);
            api.gfxBlitImage(tiles[0], 171, 77, true);
            api.gfxBlitImage(tiles[0], 187, 77, true);
            api.gfxClipImage(tiles[0], 2, 2, 14, 14);
            api.gfxBlitImage(tiles[0], 171, 93, true);
            api.gfxBlitImage(tiles[0], 187, 93, true);
        });
        after([&] { api.gfxClipImage(tiles[0], 0, 0, 16, 16); });
        after([&] { api.gfxCopyPixelData(tiles[1], pixels().data(), 16, 16); });
        after([&] {
            api.gfxFreeImage(tiles[2]);
            tiles[2] = upload(pixels(), 16, 16);
        });
        const GfxImage other = api.gfxCreateImage(64, 64);
        after([&] {
            api.gfxSetRenderDest(other);
            api.gfxBlitImage(tiles[3], 16, 16, false);
            api.gfxSetRenderDest(screen);
            api.gfxBlitImage(other, 100, 100, true);
        });
        after([&] { api.gfxClipImage(screen, 40, 30, 500, 400); });
        after([&] {
            api.gfxClipImage(screen, 0, 0, 600, 450);
            api.gfxRect(screen, 100, 100, 150, 120, int32_t(at(1, 1)), true);
        });
        after([] { display::testing::loseAllSurfaces(); });
        for (GfxImage t : tiles)
            api.gfxFreeImage(t);
        api.gfxFreeImage(other);
        return out;
    };
    display::testing::setKernels(display::testing::Kernels::Scalar);
    const Pixels expected = frame();
    display::testing::setKernels(display::testing::Kernels::Best);
    EXPECT_TRUE(frame() == expected);
}

TEST_P(DrawingTest, RotScaleScalesTheClipByPercentTruncating)
{
    const GfxImage tile = upload(Pixels(16 * 16, 0xFFFFFFFF), 16, 16);
    const uint32_t white = uint32_t(api.gfxPackPixel(255, 255, 255, 255));
    EXPECT_TRUE(api.gfxRotScaleImage(tile, 0, 0, 45, 200, false));
    Pixels row = shown(0, 0, 33, 1);
    EXPECT_EQ(Pixels(row.begin(), row.begin() + 32), Pixels(32, white));
    EXPECT_EQ(row[32], kBackground);
    EXPECT_EQ(shown(0, 31, 1, 2), (Pixels{white, kBackground}));

    api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
    api.gfxClipImage(tile, 0, 0, 15, 16);
    EXPECT_TRUE(api.gfxRotScaleImage(tile, 0, 0, 0, 150, false));
    row = shown(0, 0, 23, 1);
    EXPECT_EQ(Pixels(row.begin(), row.begin() + 22), Pixels(22, white));
    EXPECT_EQ(row[22], kBackground);
    EXPECT_FALSE(api.gfxRotScaleImage(tile, 0, 0, 0, 0, false));
    api.gfxFreeImage(tile);
}

TEST_P(DrawingTest, ClippedStretchShowsTheSourcePixelsOfTheWholeStretch)
{
    const GfxImage strip = numbered(4, 1);
    // Stretched to 8 wide at x = -2: the unclipped row would read
    // 0 0 1 1 2 2 3 3, so the window shows 1 1 2 2 3 3 from x = 0.
    EXPECT_TRUE(api.gfxScaleBlitImage(strip, -2, 0, 8, 2, false));
    EXPECT_EQ(shown(0, 0, 7, 1), (Pixels{at(1, 0), at(1, 0), at(2, 0), at(2, 0), at(3, 0), at(3, 0), kBackground}));
    EXPECT_FALSE(api.gfxScaleBlitImage(strip, 0, 0, -3, 2, false));
    api.gfxFreeImage(strip);
}

// Ratios that are not whole: a stretch cut by any edge of the destination's
// clip shows, pixel for pixel, what the same stretch drawn uncut shows there.
TEST_P(DrawingTest, ClippedStretchesAtUnevenRatiosMatchTheUncutStretch)
{
    struct Case {
        int w, h;    // source clip
        int dw, dh;  // stretched size
        int x, y;    // where it is cut: the corner, or how far in the clip's corner lies
        bool keyed;
    };
    const Case cases[] = {
        {16, 16, 48, 48, -5, -7, false},  // 3 x, cut at the top left
        {16, 16, 48, 48, -5, -7, true},
        {16, 16, 37, 23, -11, -3, false},  // uneven up
        {16, 12, 7, 5, -3, -2, true},      // uneven down
        {5, 9, 41, 13, 9, 4, false},       // cut at the bottom right by the clip
    };
    for (const Case& c : cases) {
        const GfxImage tile = numbered(c.w, c.h);
        if (c.keyed) {
            Pixels in(size_t(c.w * c.h));
            for (int i = 0; i < c.w * c.h; ++i)
                in[size_t(i)] = i % 3 ? 0xFF000000u | uint32_t(((i / c.w) * 8 + 8) << 8) | uint32_t((i % c.w) * 8 + 8)
                                      : 0;
            api.gfxCopyPixelData(tile, in.data(), c.w, c.h);
        }
        // Uncut at (100, 100).
        api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
        EXPECT_TRUE(api.gfxScaleBlitImage(tile, 100, 100, c.dw, c.dh, c.keyed));
        const Pixels whole = shown(100, 100, c.dw, c.dh);
        api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
        Pixels cut;
        int left, top;  // where the uncut stretch's pixel (0, 0) would land
        if (c.x < 0) {
            left = c.x, top = c.y;
            EXPECT_TRUE(api.gfxScaleBlitImage(tile, left, top, c.dw, c.dh, c.keyed));
        } else {
            // The screen's clip ends c.x, c.y pixels into the stretch.
            left = 200, top = 200;
            api.gfxClipImage(screen, 0, 0, left + c.x, top + c.y);
            EXPECT_TRUE(api.gfxScaleBlitImage(tile, left, top, c.dw, c.dh, c.keyed));
            api.gfxClipImage(screen, 0, 0, 600, 450);
        }
        int wrong = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) {
                const int sx = left + x, sy = top + y;
                const bool inside = sx >= 0 && sy >= 0 && (c.x < 0 || (x < c.x && y < c.y));
                if (!inside)
                    continue;
                wrong += shown(sx, sy, 1, 1)[0] != whole[size_t(y * c.dw + x)];
            }
        EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << " to " << c.dw << "x" << c.dh << " cut at " << c.x << "," << c.y;
        api.gfxFreeImage(tile);
    }
}

// Arguments at the ends of the int32 range: clips nearly 2^32 wide on both
// images, sizes and percentages at the limit. Whatever is drawn lies inside
// the destination and nothing wraps around.
TEST_P(DrawingTest, StretchesAndLinesAtTheIntLimitsStayInBounds)
{
    const GfxImage tile = numbered(16, 16);
    const uint32_t colour = uint32_t(api.gfxPackPixel(255, 255, 255, 255));
    api.gfxClipImage(tile, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    api.gfxClipImage(screen, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    // The source clip reaches far outside the tile, so what the visible part
    // reads lies outside it and the display draws nothing.
    EXPECT_TRUE(api.gfxScaleBlitImage(tile, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, false));
    EXPECT_TRUE(api.gfxScaleBlitImage(tile, -5, -7, 48, 48, true));
    EXPECT_TRUE(api.gfxRotScaleImage(tile, 0, 0, 0, INT32_MAX, false));
    EXPECT_FALSE(api.gfxRotScaleImage(tile, 0, 0, 0, INT32_MIN, false));
    // Cut by nearly 2^32 pixels on the way to a clip that starts far inside.
    api.gfxClipImage(screen, 1 << 30, 1 << 30, INT32_MAX, INT32_MAX);
    EXPECT_FALSE(api.gfxScaleBlitImage(tile, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, true));
    api.gfxClipImage(screen, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(shown(0, 0, 20, 20), Pixels(400, kBackground));
    // With the tile's own clip, a stretch 2^31 - 1 wide from 2^30 beyond the
    // top left covers the screen with the pixel half way through the tile.
    api.gfxClipImage(tile, 0, 0, 16, 16);
    api.gfxClipImage(screen, 0, 0, 600, 450);
    EXPECT_TRUE(api.gfxScaleBlitImage(tile, -(1 << 30), -(1 << 30), INT32_MAX, INT32_MAX, false));
    EXPECT_EQ(shown(0, 0, 1, 1)[0], at(8, 8));
    EXPECT_EQ(shown(599, 449, 1, 1)[0], at(8, 8));
    EXPECT_FALSE(api.gfxScaleBlitImage(tile, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, false));  // ends at -1

    // Lines with end points at the limits plot only inside the image.
    api.gfxClipImage(screen, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
    EXPECT_FALSE(api.gfxLine(screen, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, int32_t(colour)));
    EXPECT_FALSE(api.gfxLine(screen, INT32_MIN, 5, INT32_MAX, 6, int32_t(colour)));
    EXPECT_FALSE(api.gfxLine(screen, 3, INT32_MAX, 3, INT32_MIN, int32_t(colour)));
    const Pixels got = shown(0, 0, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(got[size_t(y * 8 + x)], x == y || y == 5 || x == 3 ? colour : kBackground) << x << "," << y;
    api.gfxFreeImage(tile);
}

TEST_P(DrawingTest, DirectBlitHalfOutsideSqueezesOpaqueAndCutsTransparent)
{
    const GfxImage tile = numbered(4, 4);
    // Opaque: the whole image goes into the visible half.
    EXPECT_TRUE(api.gfxDirectBlitImage(tile, -4, 0, 8, 8, false));
    EXPECT_EQ(clientPixels(window, 0, 0, 4, 1), (Pixels{at(0, 0), at(1, 0), at(2, 0), at(3, 0)}));
    EXPECT_EQ(clientPixels(window, 0, 7, 1, 1), (Pixels{at(0, 3)}));
    // Transparent: only the matching part of the image, still stretched.
    EXPECT_TRUE(api.gfxDirectBlitImage(tile, -4, 0, 8, 8, true));
    EXPECT_EQ(clientPixels(window, 0, 0, 4, 1), (Pixels{at(2, 0), at(2, 0), at(3, 0), at(3, 0)}));
    // Inside the window both forms agree, at the client position.
    EXPECT_TRUE(api.gfxDirectBlitImage(tile, 100, 50, 4, 4, true));
    EXPECT_EQ(clientPixels(window, 100, 50, 2, 1), (Pixels{at(0, 0), at(1, 0)}));
    EXPECT_FALSE(api.gfxDirectBlitImage(tile, 600, 0, 8, 8, false));
    EXPECT_FALSE(api.gfxDirectBlitImage(tile, 0, -8, 8, 8, true));
    api.gfxFreeImage(tile);
}

TEST_P(DrawingTest, LinesPlotUpToButNotIncludingTheEnd)
{
    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::pair<int, int>> plotted;
    };
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 5, 3, 1, {{3, 5}, {3, 4}, {3, 3}, {3, 2}}},
        {4, 1, 0, 3, {{4, 1}, {3, 1}, {2, 2}, {1, 2}}},
        {2, 2, 2, 2, {}},
    };
    const uint32_t colour = uint32_t(api.gfxPackPixel(255, 255, 255, 255));
    for (const Case& c : cases) {
        api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
        EXPECT_FALSE(api.gfxLine(screen, c.x1, c.y1, c.x2, c.y2, int32_t(colour)));
        const Pixels got = shown(0, 0, 6, 6);
        Pixels expected(36, kBackground);
        for (auto [x, y] : c.plotted)
            expected[size_t(y * 6 + x)] = colour;
        EXPECT_EQ(got, expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST_P(DrawingTest, LinesStayInsideTheClipAndTheSurface)
{
    const GfxImage tile = upload(Pixels(256, 0xFF0000FF), 16, 16);
    const uint32_t colour = uint32_t(api.gfxPackPixel(0, 255, 0, 255));
    const uint32_t red = uint32_t(api.gfxPackPixel(255, 0, 0, 255));
    EXPECT_FALSE(api.gfxLine(tile, 0, 15, 20, 15, int32_t(colour)));
    // A clip larger than the image must not let the line leave it.
    api.gfxClipImage(tile, 0, 0, 1000, 1000);
    EXPECT_FALSE(api.gfxLine(tile, 0, 0, 900, 0, int32_t(colour)));
    EXPECT_FALSE(api.gfxLine(tile, -2000000000, 3, 2000000000, 3, int32_t(colour)));
    api.gfxClipImage(tile, 0, 0, 16, 16);
    api.gfxBlitImage(tile, 0, 0, false);
    EXPECT_EQ(shown(0, 15, 18, 1), [&] {
        Pixels p(16, colour);
        p.push_back(kBackground);
        p.push_back(kBackground);
        return p;
    }());
    EXPECT_EQ(shown(0, 3, 16, 1), Pixels(16, colour));
    EXPECT_EQ(shown(0, 1, 2, 1), Pixels(2, red));

    display::testing::failCall(Call::Lock, display::DDERR_SURFACEBUSY);
    api.gfxLine(tile, 0, 0, 4, 0, int32_t(colour));
    EXPECT_EQ(logLines().back(), "cimage::lock failed");
    display::testing::failCall(Call::Unlock, display::DDERR_GENERIC);
    api.gfxLine(tile, 0, 0, 4, 0, int32_t(colour));
    EXPECT_EQ(logLines().back(), "cimage::unlock failed");
    api.gfxFreeImage(tile);
}

TEST_P(DrawingTest, FilledRectanglesClipAndLogRejections)
{
    const GfxImage tile = upload(Pixels(256, 0xFF0000FF), 16, 16);
    const uint32_t colour = uint32_t(api.gfxPackPixel(0, 255, 0, 255));
    const uint32_t red = uint32_t(api.gfxPackPixel(255, 0, 0, 255));
    EXPECT_FALSE(api.gfxRect(tile, 0, 0, 16, 16, int32_t(colour), true));
    api.gfxBlitImage(tile, 0, 0, false);
    EXPECT_EQ(shown(0, 0, 16, 16), Pixels(256, colour));

    api.gfxCopyPixelData(tile, Pixels(256, 0xFF0000FF).data(), 16, 16);
    EXPECT_FALSE(api.gfxRect(tile, -5, -5, 8, 8, int32_t(colour), true));
    api.gfxBlitImage(tile, 0, 0, false);
    const Pixels got = shown(0, 0, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(got[size_t(y * 16 + x)], x < 8 && y < 8 ? colour : red) << x << "," << y;

    const size_t before = logLines().size();
    EXPECT_FALSE(api.gfxRect(tile, 10, 0, 5, 5, int32_t(colour), true));  // inverted
    const std::vector<std::string> lines = logLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(before), lines.end()),
              (std::vector<std::string>{"DDerr: INVALIDRECT", "error: Rect (filled)"}));

    // Outlines draw nothing, but lock the surface.
    EXPECT_FALSE(api.gfxRect(tile, 0, 0, 16, 16, int32_t(red), false));
    display::testing::failCall(Call::Lock, display::DDERR_SURFACEBUSY);
    EXPECT_FALSE(api.gfxRect(tile, 0, 0, 16, 16, int32_t(red), false));
    EXPECT_EQ(logLines().back(), "cimage::lock failed");
    display::testing::failCall(Call::Lock, display::DDERR_SURFACEBUSY);
    EXPECT_FALSE(api.gfxRect(tile, 16, 0, 20, 16, int32_t(red), false));  // nothing left: no lock
    EXPECT_EQ(logLines().back(), "cimage::lock failed");
    EXPECT_EQ(logLines().size(), before + 3);

    EXPECT_FALSE(api.gfxSetPixel(tile, 0, 0, 1));
    EXPECT_EQ(api.gfxGetPixel(tile, 0, 0), 0);
    EXPECT_FALSE(api.gfxEllipse(tile, 5, 5, 3, 3, 1, true));
    api.gfxFreeImage(tile);
}

INSTANTIATE_TEST_SUITE_P(Desktop, DrawingTest, ::testing::Values(32, 16));

}  // namespace
