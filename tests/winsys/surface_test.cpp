/*
 * Checks the pixel surface behind a window's client area: its size and format, what reaches the
 * display after an unlock, and how long the content lasts. Tests lock the surface, write pixels
 * through the returned pointer and pitch, unlock with the changed rectangle, then read the shown
 * colour back with a client grab. Comparing stored pixels with shown ones separates the surface
 * content from the gamma ramp and the desktop format.
 */
#include "platform/winsys/surface.h"
#include "platform/winsys/window.h"
#include "tests/winsys/recorder.h"

#include <cstring>

using namespace winsys;
using namespace winsys_test;

namespace {

class SurfaceTest : public WinsysTest {
protected:
    // The gamma ramp and the desktop format are set without naming a window, so destroying the
    // test's windows would not undo them. They are put back here so that the next test starts from
    // a 32-bit desktop.
    void TearDown() override
    {
        setScreenGammaRamp(nullptr, nullptr, nullptr);
        setDesktopFormat(32);
        WinsysTest::TearDown();
    }
    // The grabbed pixels lie row after row with no padding, so (7, 5) is at 5 * width + 7. A
    // failed grab only records a test failure; at() then throws if the index is outside the
    // vector.
    uint32_t shownAt(Hwnd w, int x, int y)
    {
        std::vector<uint32_t> pixels;
        int32_t width = 0, height = 0;
        EXPECT_TRUE(automation::grabClient(w, pixels, width, height));
        return pixels.at(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
    }
};

TEST_F(SurfaceTest, ThirtyTwoBitSurfaceMatchesTheClientAndIsShown)
{
    Hwnd w = makeTopLevel();
    EXPECT_EQ(desktopFormat().bitsPerPixel, 32);
    Rect client;
    getClientRect(w, client);
    SurfaceLock lock;
    ASSERT_TRUE(lockClientSurface(w, lock));
    EXPECT_EQ(lock.width, client.width());
    EXPECT_EQ(lock.height, client.height());
    EXPECT_EQ(lock.bitsPerPixel, 32);
    // Rows may be longer than their pixels need, so code must step from row to row by pitch bytes
    // and not by width * 4.
    EXPECT_GE(lock.pitch, lock.width * 4);
    // Fresh surfaces show the class background.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(lock.pixels)[0] & 0xFFFFFF, LTGRAY_BRUSH);
    auto* row = reinterpret_cast<uint32_t*>(lock.pixels + 5 * lock.pitch);
    row[7] = 0x123456;
    // Right and bottom are exclusive: this rectangle covers just the pixel at (7, 5).
    Rect changed{7, 5, 8, 6};
    unlockClientSurface(w, &changed);
    EXPECT_EQ(shownAt(w, 7, 5), 0x123456u);

    // The content survives until the client size changes.
    ASSERT_TRUE(lockClientSurface(w, lock));
    EXPECT_EQ(reinterpret_cast<uint32_t*>(lock.pixels + 5 * lock.pitch)[7] & 0xFFFFFF, 0x123456u);
    unlockClientSurface(w, nullptr);
    Rect outer;
    getWindowRect(w, outer);
    // Ten more outer pixels give ten more client pixels, since the frame stays the same. The pixel
    // written at (7, 5) is then background again.
    moveWindow(w, outer.left, outer.top, outer.width() + 10, outer.height(), false);
    ASSERT_TRUE(lockClientSurface(w, lock));
    EXPECT_EQ(lock.width, client.width() + 10);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(lock.pixels + 5 * lock.pitch)[7] & 0xFFFFFF, LTGRAY_BRUSH);
    unlockClientSurface(w, nullptr);
}

TEST_F(SurfaceTest, SixteenBitDesktopUses565)
{
    EXPECT_FALSE(setDesktopFormat(24));
    ASSERT_TRUE(setDesktopFormat(16));
    PixelFormat f = desktopFormat();
    EXPECT_EQ(f.bitsPerPixel, 16);
    EXPECT_EQ(f.redMask, 0xF800u);
    EXPECT_EQ(f.greenMask, 0x07E0u);
    EXPECT_EQ(f.blueMask, 0x001Fu);
    Hwnd w = makeTopLevel();
    SurfaceLock lock;
    ASSERT_TRUE(lockClientSurface(w, lock));
    EXPECT_EQ(lock.bitsPerPixel, 16);
    EXPECT_GE(lock.pitch, lock.width * 2);
    auto* row = reinterpret_cast<uint16_t*>(lock.pixels + 2 * lock.pitch);
    // All five red bits set must show as a full 0xFF, not as 0xF8, and the six green bits
    // likewise.
    row[3] = 0xF800;
    row[4] = 0x07E0;
    Rect changed{3, 2, 5, 3};
    unlockClientSurface(w, &changed);
    EXPECT_EQ(shownAt(w, 3, 2), 0xFF0000u);
    EXPECT_EQ(shownAt(w, 4, 2), 0x00FF00u);
}

TEST_F(SurfaceTest, GammaChangesWhatIsShownNotWhatIsStored)
{
    Hwnd w = makeTopLevel();
    uint16_t red[256], identity[256];
    for (int i = 0; i < 256; ++i) {
        // Ramp entries are 16 bits wide with the level in the high byte. Red is inverted, so a
        // stored 0x10 shows as 255 - 16 = 239, or 0xEF, while green and blue pass unchanged.
        red[i] = static_cast<uint16_t>((255 - i) << 8);
        identity[i] = static_cast<uint16_t>(i << 8);
    }
    SurfaceLock lock;
    ASSERT_TRUE(lockClientSurface(w, lock));
    reinterpret_cast<uint32_t*>(lock.pixels)[0] = 0x102030;
    Rect changed{0, 0, 1, 1};
    unlockClientSurface(w, &changed);
    setScreenGammaRamp(red, identity, identity);
    EXPECT_EQ(shownAt(w, 0, 0), 0xEF2030u);
    ASSERT_TRUE(lockClientSurface(w, lock));
    EXPECT_EQ(reinterpret_cast<uint32_t*>(lock.pixels)[0] & 0xFFFFFF, 0x102030u);
    unlockClientSurface(w, nullptr);
    setScreenGammaRamp(nullptr, nullptr, nullptr);
    EXPECT_EQ(shownAt(w, 0, 0), 0x102030u);
}

TEST_F(SurfaceTest, FullScreenClientCoversTheScreenAndBack)
{
    Hwnd w = makeTopLevel(WS_OVERLAPPEDWINDOW);
    showWindow(w, SW_SHOW);
    Rect before, screen, client;
    getClientRect(w, before);
    ASSERT_TRUE(getScreenRect(screen));
    ASSERT_TRUE(setWindowFullScreen(w, true));
    automation::pumpMessages();
    getClientRect(w, client);
    EXPECT_EQ(client.width(), screen.width());
    EXPECT_EQ(client.height(), screen.height());
    SurfaceLock lock;
    ASSERT_TRUE(lockClientSurface(w, lock));
    EXPECT_EQ(lock.width, screen.width());
    unlockClientSurface(w, nullptr);
    ASSERT_TRUE(setWindowFullScreen(w, false));
    automation::pumpMessages();
    getClientRect(w, client);
    EXPECT_EQ(client.width(), before.width());
    EXPECT_EQ(client.height(), before.height());
}

}  // namespace
