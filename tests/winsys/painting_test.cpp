// What Qt paints for a client area: the client surface, with the gamma ramp
// applied, beneath the child controls.
#include "platform/winsys/controls.h"
#include "platform/winsys/surface.h"
#include "tests/winsys/recorder.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

using namespace winsys;
using namespace winsys_test;

namespace {

// The Qt widget of a window's client area.
QWidget* clientWidget(Hwnd window)
{
    // Each client widget carries its window handle in the "winsysWindow" property. The search goes
    // below the top-level widgets, because the frame itself is not the client area.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* w : top->findChildren<QWidget*>())
            if (w->property("winsysWindow").value<void*>() == window && w != top)
                return w;
    return nullptr;
}

class PaintingTest : public WinsysTest {
protected:
    void TearDown() override
    {
        // The gamma ramp and the desktop format outlive a test's windows. They are put back here
        // so that a test which stops early at a failed ASSERT does not change the colours of the
        // next one.
        setScreenGammaRamp(nullptr, nullptr, nullptr);
        setDesktopFormat(32);
        WinsysTest::TearDown();
    }
};

TEST_F(PaintingTest, ClientAreaShowsTheSurfaceThroughTheGammaRampBeneathControls)
{
    for (int32_t bits : {32, 16}) {
        ASSERT_TRUE(setDesktopFormat(bits));
        Hwnd w = makeTopLevel();
        showWindow(w, SW_SHOW);
        // The button covers x 40 to 99 and y 0 to 29. The surface is filled beneath it too, so (5,
        // 5) shows bare surface and (60, 15) must show the button.
        Hwnd button = createWindow(BUTTON_CLASS, "OK", WS_CHILD | WS_VISIBLE, 40, 0, 60, 30, w, childId(1),
                                   nullptr, nullptr);
        ASSERT_NE(button, nullptr);
        SurfaceLock lock;
        ASSERT_TRUE(lockClientSurface(w, lock));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 100; ++x) {
                // Rows are pitch bytes apart, which need not equal the width times the pixel size;
                // a pixel takes 4 bytes at 32 bits and 2 at 16.
                uint8_t* p = lock.pixels + y * lock.pitch + x * (bits / 8);
                if (bits == 32)
                    *reinterpret_cast<uint32_t*>(p) = 0x0000FF;   // blue
                else
                    *reinterpret_cast<uint16_t*>(p) = 0x001F;
            }
        Rect changed{0, 0, 100, 30};
        unlockClientSurface(w, &changed);
        QWidget* client = clientWidget(w);
        ASSERT_NE(client, nullptr);
        QImage shown = client->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // At 16 bits the five low bits of 0x001F are full blue and must widen to 0xFF, not to
        // 0xF8.
        EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFF, 0x0000FFu) << bits;
        EXPECT_NE(shown.pixel(60, 15) & 0xFFFFFF, 0x0000FFu) << "the button covers the surface";

        uint16_t ramp[256], zero[256];
        for (int i = 0; i < 256; ++i) {
            // Ramp entries are 16 bits wide with the shown level in the high byte, so i << 8
            // leaves a channel as it is: 255 becomes 0xFF00.
            ramp[i] = static_cast<uint16_t>(i << 8);
            zero[i] = 0;
        }
        setScreenGammaRamp(ramp, ramp, zero);   // blue off
        shown = client->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFF, 0x000000u) << bits;
        // The second pass first expects plain blue, so the ramp has to be off again before it
        // starts.
        setScreenGammaRamp(nullptr, nullptr, nullptr);
    }
}

TEST_F(PaintingTest, GroupBoxDrawsItsFrameButLeavesTheColoursInsideAsTheSurfaceHasThem)
{
    Hwnd w = makeTopLevel();
    showWindow(w, SW_SHOW);
    ASSERT_NE(createWindow(BUTTON_CLASS, "Current Tile", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 200, 150, w,
                           childId(1), nullptr, nullptr),
              nullptr);
    // Neither 127 nor 253 survives a trip through 5-6-5 colour (they would come back as 125 and
    // 255), so a loss of depth on the way shows up as well as a painted background.
    constexpr uint32_t kColour = 0xFF7FFD;   // 255, 127, 253
    SurfaceLock lock;
    ASSERT_TRUE(lockClientSurface(w, lock));
    // Four bytes a pixel is right only for the 32-bit desktop format, which TearDown restores
    // after each test.
    for (int y = 0; y < lock.height; ++y)
        for (int x = 0; x < lock.width; ++x)
            *reinterpret_cast<uint32_t*>(lock.pixels + y * lock.pitch + x * 4) = kColour;
    Rect changed{0, 0, lock.width, lock.height};
    unlockClientSurface(w, &changed);
    QWidget* client = clientWidget(w);
    ASSERT_NE(client, nullptr);
    const QImage shown = client->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The box spans x 10 to 209 and y 10 to 159. The area counted stays inside its lines and
    // starts at y 40, below the caption. Counting gives one failure instead of one for each of the
    // 19800 pixels.
    int wrong = 0;
    for (int y = 40; y < 150; ++y)
        for (int x = 20; x < 200; ++x)
            wrong += (shown.pixel(x, y) & 0xFFFFFF) != kColour;
    EXPECT_EQ(wrong, 0) << "inside the frame: " << std::hex << (shown.pixel(100, 100) & 0xFFFFFF);
    EXPECT_NE(shown.pixel(10, 100) & 0xFFFFFF, kColour) << "the frame's left line";
    EXPECT_NE(shown.pixel(100, 158) & 0xFFFFFF, kColour) << "the frame's bottom line";
}

}  // namespace
