// Images and pixel formats: the upload's transparency rule, the checkerboard,
// the blue-8 lift, pack and unpack, resizing uploads, handles, images that
// outlive a lost display, and the budget for images.
#include <cstring>
#include <random>

#include "tests/gfxdriver/driver_fixture.h"

using namespace driver_test;
using display::testing::Call;
using Pixels = std::vector<uint32_t>;

namespace {

constexpr uint32_t kBackground = 0x5A5;

class ImageTest : public DriverTest {
protected:
    // Uploads w by h pixels, draws them opaque at (0, 0) of a cleared screen
    // and reads back what the window shows.
    Pixels stored(const Pixels& in, int w, int h)
    {
        const GfxImage image = upload(in, w, h);
        const GfxImage screen = api.gfxGetScreenImage();
        api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
        api.gfxBlitImage(image, 0, 0, false);
        api.gfxFreeImage(image);
        return shown(0, 0, w, h);
    }
    uint32_t pack(int r, int g, int b) { return uint32_t(api.gfxPackPixel(r, g, b, 255)); }
};

TEST_P(ImageTest, OpaqueBlackIsLiftedToBlueEight)
{
    init();
    const uint32_t expected = bits() == 16 ? 1u : 8u;
    EXPECT_EQ(stored({0xFF000000, 0xFF000000}, 2, 1), Pixels(2, expected));
    // Dark but not black: every channel below 8 lifts blue only.
    EXPECT_EQ(stored({0xFF070707}, 1, 1), Pixels{bits() == 16 ? 0x21u : 0x070708u});
    // One channel at 8 is left alone.
    EXPECT_EQ(stored({0xFF000800}, 1, 1), Pixels{pack(0, 8, 0)});
}

TEST_P(ImageTest, AlphaDecidesTransparentCheckerboardOrOpaque)
{
    init();
    struct Case {
        uint32_t alpha;
        bool odd;   // colour on odd row plus column
        bool even;  // colour on even row plus column
    };
    const Case cases[] = {{0, false, false},  {31, false, false}, {32, true, false},
                          {128, true, false}, {224, true, false}, {225, true, true}, {255, true, true}};
    const uint32_t colour = pack(200, 100, 50);
    for (const Case& c : cases) {
        const Pixels in(6, (c.alpha << 24) | 0x3264C8);
        const Pixels got = stored(in, 3, 2);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j) {
                const bool lit = (i + j) % 2 ? c.odd : c.even;
                EXPECT_EQ(got[size_t(i * 3 + j)], lit ? colour : 0u) << c.alpha << " at " << i << "," << j;
            }
    }
    // The overlay mark: black at alpha 128 shows (0, 0, 8) on odd squares.
    EXPECT_EQ(stored(Pixels(2, 0x80000000), 2, 1), (Pixels{0, pack(0, 0, 8)}));
}

// Rows wide enough for the vector paths and their leftover columns, on odd
// and even rows, with alphas at every edge of the rule and channels around
// the blue-8 lift, against the rule worked out pixel by pixel.
TEST_P(ImageTest, WideUploadsFollowTheRuleInEveryColumn)
{
    init();
    std::mt19937 rng(11);
    const uint32_t alphas[] = {0, 31, 32, 128, 224, 225, 255};
    for (const int w : {16, 37, 64}) {
        const int h = 5;
        Pixels in(size_t(w * h));
        for (uint32_t& v : in) {
            const uint32_t alpha = rng() % 4 ? alphas[rng() % 7] : rng() % 256;
            const uint32_t channels = rng() % 3 ? rng() & 0xFFFFFF : rng() & 0x0F0F0F;
            v = alpha << 24 | channels;
        }
        const Pixels got = stored(in, w, h);
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                const uint32_t v = in[size_t(i * w + j)];
                const int r = int(v & 255), g = int((v >> 8) & 255), a = int(v >> 24);
                int b = int((v >> 16) & 255);
                if (a >= 32 && (r | g | b) < 8)
                    b = 8;
                const bool lit = a >= 225 || (a >= 32 && (i + j) % 2);
                EXPECT_EQ(got[size_t(i * w + j)], lit ? pack(r, g, b) : 0u) << std::hex << v << " at " << i << "," << j;
            }
    }
}

TEST_P(ImageTest, TransparentBlitKeepsTheDestinationWhereTheSourceIsZero)
{
    init();
    const GfxImage image = upload({0xFFFFFFFF, 0x00FFFFFF, 0x80FFFFFF, 0x80FFFFFF}, 2, 2);
    const GfxImage screen = api.gfxGetScreenImage();
    api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
    EXPECT_TRUE(api.gfxBlitImage(image, 0, 0, true));
    const uint32_t white = pack(255, 255, 255);
    EXPECT_EQ(shown(0, 0, 2, 2), (Pixels{white, kBackground, white, kBackground}));
    EXPECT_TRUE(api.gfxBlitImage(image, 0, 0, false));
    EXPECT_EQ(shown(0, 0, 2, 2), (Pixels{white, 0, white, 0}));
    api.gfxFreeImage(image);
}

TEST_P(ImageTest, PackAndUnpackFollowThePolledFormat)
{
    init();
    int32_t r = -1, g = -1, b = -1;
    if (bits() == 16) {
        EXPECT_EQ(api.gfxPackPixel(255, 255, 255, 255), 0xFFFF);
        EXPECT_EQ(api.gfxPackPixel(8, 4, 8, 0), (1 << 11) | (1 << 5) | 1);
        EXPECT_TRUE(api.gfxUnPackPixel(0xFFFF, &r, &g, &b));
        EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({248, 252, 248}));
        // Channels beyond 255 spill into the next field up.
        EXPECT_EQ(api.gfxPackPixel(0, 0, 256, 255), 1 << 5);
    } else {
        EXPECT_EQ(api.gfxPackPixel(255, 255, 255, 255), 0xFFFFFF);
        EXPECT_EQ(api.gfxPackPixel(1, 2, 3, 0), 0x010203);
        EXPECT_TRUE(api.gfxUnPackPixel(0x123456, &r, &g, &b));
        EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({0x12, 0x34, 0x56}));
        EXPECT_EQ(api.gfxPackPixel(0, 0, 256, 255), 1 << 8);
    }
}

TEST_P(ImageTest, UploadOfAnotherSizeResizesClearsAndResetsTheClip)
{
    init();
    const GfxImage image = api.gfxCreateImage(16, 16);
    EXPECT_EQ(api.gfxImageWidth(image), 16);
    EXPECT_EQ(api.gfxImageHeight(image), 16);
    api.gfxClipImage(image, 1, 1, 2, 2);
    const Pixels in = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00};
    EXPECT_TRUE(api.gfxCopyPixelData(image, in.data(), 2, 3));
    EXPECT_EQ(api.gfxImageWidth(image), 2);
    EXPECT_EQ(api.gfxImageHeight(image), 3);
    const GfxImage screen = api.gfxGetScreenImage();
    api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
    EXPECT_TRUE(api.gfxBlitImage(image, 0, 0, false));
    const Pixels got = shown(0, 0, 3, 3);
    EXPECT_EQ(got, (Pixels{pack(255, 0, 0), pack(0, 255, 0), kBackground, pack(0, 0, 255), pack(255, 255, 255),
                           kBackground, pack(255, 0, 0), pack(0, 255, 0), kBackground}));
    api.gfxFreeImage(image);
}

TEST_P(ImageTest, ANewImageIsClearInMemoryAFreedOneUsed)
{
    init();
    const GfxImage screen = api.gfxGetScreenImage();
    for (bool uploaded : {false, true}) {
        api.gfxFreeImage(upload(Pixels(256, 0xFFFFFFFF), 16, 16));
        const GfxImage image = api.gfxCreateImage(16, 16);
        if (uploaded)
            api.gfxCopyPixelData(image, Pixels(256, 0xFF00FF00).data(), 16, 16);
        api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
        api.gfxBlitImage(image, 0, 0, false);
        EXPECT_EQ(shown(0, 0, 16, 16), Pixels(256, uploaded ? pack(0, 255, 0) : 0u)) << uploaded;
        api.gfxFreeImage(image);
    }
}

TEST_P(ImageTest, StaleAndUnknownHandlesActAsNone)
{
    init();
    const GfxImage image = upload(Pixels(4, 0xFFFFFFFF), 2, 2);
    const GfxImage screen = api.gfxGetScreenImage();
    EXPECT_TRUE(api.gfxFreeImage(image));
    const GfxImage reused = api.gfxCreateImage(3, 3);
    EXPECT_NE(reused, image);
    for (GfxImage bad : {image, GfxImage(0), GfxImage(0xFFFFFFFF), GfxImage(7)}) {
        EXPECT_FALSE(api.gfxBlitImage(bad, 0, 0, false));
        EXPECT_FALSE(api.gfxScaleBlitImage(bad, 0, 0, 4, 4, false));
        EXPECT_FALSE(api.gfxDirectBlitImage(bad, 0, 0, 4, 4, false));
        EXPECT_EQ(api.gfxImageWidth(bad), 0);
        EXPECT_TRUE(api.gfxCopyPixelData(bad, nullptr, 2, 2));
        EXPECT_TRUE(api.gfxFreeImage(bad));
    }
    EXPECT_EQ(api.gfxImageWidth(reused), 3);
    // The screen image is the driver's: freeing it changes nothing.
    EXPECT_TRUE(api.gfxFreeImage(screen));
    EXPECT_EQ(api.gfxImageWidth(screen), 600);
    // A render destination that went away draws nothing.
    api.gfxSetRenderDest(reused);
    api.gfxFreeImage(reused);
    const GfxImage tile = upload(Pixels(4, 0xFFFFFFFF), 2, 2);
    EXPECT_FALSE(api.gfxBlitImage(tile, 0, 0, false));
    EXPECT_FALSE(api.gfxSetRenderDest(screen));
    EXPECT_TRUE(api.gfxBlitImage(tile, 0, 0, false));
    api.gfxFreeImage(tile);
}

TEST_P(ImageTest, SizesTheDisplayRefusesLeaveAnEmptyImage)
{
    init();
    for (auto [w, h] : {std::pair{0, 0}, {-3, 4}, {100000, 100000}}) {
        const size_t before = logLines().size();
        const GfxImage image = api.gfxCreateImage(w, h);
        ASSERT_NE(image, 0u);
        EXPECT_EQ(logLines().size(), before + 1);
        EXPECT_EQ(logLines().back(), "DDerr: INVALIDPARAMS");
        EXPECT_EQ(api.gfxImageWidth(image), 0);
        EXPECT_EQ(api.gfxImageHeight(image), 0);
        EXPECT_FALSE(api.gfxBlitImage(image, 0, 0, false));
        const uint32_t one = 0xFFFFFFFF;
        EXPECT_TRUE(api.gfxCopyPixelData(image, &one, w, h));
        EXPECT_EQ(api.gfxImageWidth(image), 0);
        EXPECT_TRUE(api.gfxFreeImage(image));
    }
}

TEST_P(ImageTest, ImagesKeepTheirPixelsWhenTheDisplayIsLost)
{
    init();
    const Pixels in = {0xFF0000FF, 0xFF00FF00, 0x80FFFFFF, 0xFFFFFFFF};
    const GfxImage image = upload(in, 2, 2);
    display::testing::loseAllSurfaces();
    // The images lie in program memory and stay; the present restores the
    // primary.
    EXPECT_TRUE(api.gfxBlitImage(image, 10, 10, false));
    const Pixels got = shown(9, 10, 3, 2);
    EXPECT_EQ(got, (Pixels{0, pack(255, 0, 0), pack(0, 255, 0), 0, pack(255, 255, 255), pack(255, 255, 255)}));
    api.gfxFreeImage(image);
}

TEST_P(ImageTest, UploadFailuresAreLoggedAndLeaveTheImageCleared)
{
    init();
    struct Case {
        Call call;
        display::Result code;
        bool reupload;  // over pixels uploaded before, of the same size
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {Call::Lock, display::DDERR_SURFACEBUSY, false, {"DDerr: SURFACEBUSY"}},
        {Call::Lock, display::DDERR_SURFACEBUSY, true, {"DDerr: SURFACEBUSY"}},
        {Call::Restore, display::DDERR_GENERIC, true, {"CImage::copypixeldata Error restoring surface", "DDerr: GENERIC"}},
    };
    const Pixels in(2, 0xFFFFFFFF);
    for (const Case& c : cases) {
        const GfxImage image = api.gfxCreateImage(2, 1);
        if (c.reupload)
            api.gfxCopyPixelData(image, in.data(), 2, 1);
        const size_t before = logLines().size();
        if (c.call == Call::Restore)
            display::testing::failCall(Call::Lock, display::DDERR_SURFACELOST);
        display::testing::failCall(c.call, c.code);
        EXPECT_TRUE(api.gfxCopyPixelData(image, in.data(), 2, 1));
        const std::vector<std::string> all = logLines();
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), c.lines);
        const GfxImage screen = api.gfxGetScreenImage();
        api.gfxRect(screen, 0, 0, 600, 450, kBackground, true);
        api.gfxBlitImage(image, 0, 0, false);
        EXPECT_EQ(shown(0, 0, 1, 1)[0], 0u) << c.reupload;
        api.gfxFreeImage(image);
    }
    // A lock that finds the surface lost restores it and uploads.
    display::testing::failCall(Call::Lock, display::DDERR_SURFACELOST);
    EXPECT_EQ(stored({0xFFFFFFFF}, 1, 1), Pixels{pack(255, 255, 255)});
}

// A budget of 4 MiB: images beyond it are refused with none and a log line,
// at creation and when an upload grows one; freeing gives the room back.
TEST_P(ImageTest, ImagesBeyondTheBudgetAreRefused)
{
    setenv("BLITDRV_IMAGE_MEMORY_MB", "4", 1);
    init();
    unsetenv("BLITDRV_IMAGE_MEMORY_MB");
    // One such image fits beside the screen image, two do not.
    const int32_t side = bits() == 16 ? 1024 : 768;
    const size_t before = logLines().size();
    EXPECT_EQ(api.gfxCreateImage(2048, 2048), 0u);
    ASSERT_EQ(logLines().size(), before + 1);
    EXPECT_EQ(logLines().back(), "CImage::create 2048x2048 does not fit the 4 MiB for images");

    const GfxImage half = api.gfxCreateImage(side, side);
    ASSERT_NE(half, 0u);
    EXPECT_EQ(api.gfxCreateImage(side, side), 0u);
    const GfxImage small = upload(Pixels(4, 0xFFFFFFFF), 2, 2);
    const Pixels big(size_t(side) * size_t(side), 0xFFFFFFFF);
    EXPECT_TRUE(api.gfxCopyPixelData(small, big.data(), side, side));
    EXPECT_EQ(api.gfxImageWidth(small), 0);

    api.gfxFreeImage(half);
    EXPECT_TRUE(api.gfxCopyPixelData(small, big.data(), side, side));
    EXPECT_EQ(api.gfxImageWidth(small), side);
    api.gfxFreeImage(small);
}

INSTANTIATE_TEST_SUITE_P(Desktop, ImageTest, ::testing::Values(32, 16));

}  // namespace
