// Client surfaces: one pixel buffer per window in the desktop format, shown
// beneath the window's child controls, with the screen gamma applied on the
// way to the screen only.
#include "platform/winsys/internal.h"
#include "platform/winsys/surface.h"

#include <array>
#include <cstring>

namespace winsys {
namespace {

// One record shared by all windows. The three tables are read only while gamma is true, and they
// are indexed by an 8-bit channel value.
struct SurfaceSettings {
    int32_t bitsPerPixel = 32;
    bool gamma = false;
    std::array<uint8_t, 256> red{}, green{}, blue{};
};

SurfaceSettings& settings()
{
    static SurfaceSettings s;
    return s;
}

QImage::Format qtFormat()
{
    return settings().bitsPerPixel == 16 ? QImage::Format_RGB16 : QImage::Format_RGB32;
}

QColor backgroundColour(const Window* w)
{
    if (w->background == NO_BRUSH)
        return QColor(0, 0, 0);
    return QColor((w->background >> 16) & 0xFF, (w->background >> 8) & 0xFF, w->background & 0xFF);
}

}  // namespace

// Replaces the buffer, which discards its content and leaves pixel pointers from an earlier
// lockClientSurface dangling.
void resetSurface(Window* w)
{
    if (!w->client) {
        w->surface = QImage();
        return;
    }
    const QSize size = w->client->size();
    // A client area without width or height gives a null image, which is why the fill is guarded
    // and other functions test isNull().
    w->surface = QImage(size.expandedTo(QSize(0, 0)), qtFormat());
    if (!w->surface.isNull())
        w->surface.fill(backgroundColour(w));
}

// Returns an image of exactly the requested size; whatever the surface does not cover keeps the
// background colour, to which gamma is not applied.
QImage screenImage(Window* w, const QRect& area)
{
    QImage shown(area.size(), QImage::Format_RGB32);
    shown.fill(backgroundColour(w));
    if (w->surface.isNull())
        return shown;
    const QRect source = area.intersected(w->surface.rect());
    if (source.isEmpty())
        return shown;
    // The gamma loop changes this copy, so the stored pixels stay as the program wrote them.
    // Converting to 32 bits first lets one loop serve both desktop formats.
    QImage part = w->surface.copy(source).convertToFormat(QImage::Format_RGB32);
    const SurfaceSettings& s = settings();
    if (s.gamma) {
        for (int y = 0; y < part.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x) {
                const uint32_t p = row[x];
                row[x] = 0xFF000000u | (uint32_t(s.red[(p >> 16) & 0xFF]) << 16) |
                         (uint32_t(s.green[(p >> 8) & 0xFF]) << 8) | s.blue[p & 0xFF];
            }
        }
    }
    // Both images have 4 bytes per pixel here. If area starts at x = -10 and the surface at 0,
    // each row is written 10 pixels, or 40 bytes, into the result.
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(shown.scanLine(source.y() - area.y() + y) + (source.x() - area.x()) * 4,
                    part.constScanLine(y), static_cast<size_t>(part.width()) * 4);
    return shown;
}

bool gammaActive()
{
    return settings().gamma;
}

PixelFormat desktopFormat()
{
    PixelFormat f;
    if (settings().bitsPerPixel == 16) {
        f.bitsPerPixel = 16;
        f.redMask = 0xF800;
        f.greenMask = 0x07E0;
        f.blueMask = 0x001F;
    }
    return f;
}

bool setDesktopFormat(int32_t bitsPerPixel)
{
    if (bitsPerPixel != 16 && bitsPerPixel != 32)
        return false;
    // Must be stored before the loop, because resetSurface picks the new image format from it.
    // Choosing the current format again still clears every surface.
    settings().bitsPerPixel = bitsPerPixel;
    for (Window* w : core().liveWindows) {
        resetSurface(w);
        if (w->client)
            w->client->update();
    }
    return true;
}

bool lockClientSurface(Hwnd window, SurfaceLock& out)
{
    out = SurfaceLock{};
    Window* w = live(window);
    if (!w || !w->client)
        return false;
    // The surface is brought up to date here, so a resized client area gets a cleared buffer of
    // the new size at its next lock.
    if (w->surface.size() != w->client->size() || w->surface.format() != qtFormat())
        resetSurface(w);
    if (w->surface.isNull())
        return false;
    // No lock is recorded. The pointer is good only until the surface is replaced, so it should be
    // fetched again for each round of drawing.
    out.pixels = w->surface.bits();
    out.width = w->surface.width();
    out.height = w->surface.height();
    out.pitch = static_cast<int32_t>(w->surface.bytesPerLine());
    out.bitsPerPixel = settings().bitsPerPixel;
    return true;
}

void unlockClientSurface(Hwnd window, const Rect* changed)
{
    Window* w = live(window);
    if (!w || !w->client || !changed)
        return;
    QRect area(changed->left, changed->top, changed->width(), changed->height());
    // With a client area 200 wide, a change from x = 190 to 260 is cut to 190 to 200. The update()
    // below only schedules the repaint.
    area = area.intersected(w->client->rect());
    if (!area.isEmpty())
        w->client->update(area);
}

void setScreenGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue)
{
    SurfaceSettings& s = settings();
    // All three tables are needed; a single null one switches the ramp off for every channel.
    s.gamma = red && green && blue;
    if (s.gamma) {
        for (int i = 0; i < 256; ++i) {
            // Keeps the high byte of each 16-bit entry: 0x8000 becomes 128 and 0xFFFF becomes 255.
            s.red[i] = static_cast<uint8_t>(red[i] >> 8);
            s.green[i] = static_cast<uint8_t>(green[i] >> 8);
            s.blue[i] = static_cast<uint8_t>(blue[i] >> 8);
        }
    }
    // The ramp affects only what is shown, so a repaint is enough and no surface is reset.
    for (Window* w : core().liveWindows)
        if (w->client)
            w->client->update();
}

bool setWindowFullScreen(Hwnd window, bool fullScreen)
{
    Window* w = live(window);
    if (!w || !w->frame)
        return false;
    if (fullScreen)
        w->frame->showFullScreen();
    else
        w->frame->showNormal();
    layoutFrame(w);
    return true;
}

}  // namespace winsys
