#include "editor/render/cell_marks.h"

#include "editor/render/gfx_api.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr uint32_t kDark = 0x000000;
constexpr uint32_t kLight = 0xFFFFFF;

// Digits 3 pixels wide and 5 high, a row a bit mask (4 is the left column).
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

int32_t packed(uint32_t rgb)
{
    return gfx.gfxPackPixel(static_cast<int32_t>((rgb >> 16) & 0xFF), static_cast<int32_t>((rgb >> 8) & 0xFF),
                            static_cast<int32_t>(rgb & 0xFF), 255);
}

void fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
{
    if (x1 < x2 && y1 < y2)
        gfx.gfxRect(gfx.gfxGetScreenImage(), x1, y1, x2, y2, colour, true);
}

// A frame `inset` pixels inside the cell, `thickness` wide. The driver draws
// only filled rectangles, so a frame is four of them.
void frame(int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t inset, int32_t thickness, int32_t colour)
{
    const int32_t x1 = x + inset, y1 = y + inset, x2 = x + cw - inset, y2 = y + ch - inset;
    if (x2 - x1 <= 0 || y2 - y1 <= 0)
        return;
    const int32_t t = std::min({thickness, (x2 - x1 + 1) / 2, (y2 - y1 + 1) / 2});
    fill(x1, y1, x2, y1 + t, colour);
    fill(x1, y2 - t, x2, y2, colour);
    fill(x1, y1 + t, x1 + t, y2 - t, colour);
    fill(x2 - t, y1 + t, x2, y2 - t, colour);
}

void drawNumber(int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t number, int32_t colour)
{
    char digits[4];
    int32_t n = 0;
    do {
        digits[n++] = static_cast<char>(number % 10);
        number /= 10;
    } while (number > 0 && n < 3);
    // Digits with a column between them, on a dark plate one pixel wider all round.
    const int32_t w = n * 4 - 1 + 2;
    const int32_t h = 5 + 2;
    if (cw < kZoneNumberRoom || ch < kZoneNumberRoom || w > cw || h > ch)
        return;
    const int32_t left = x + (cw - w) / 2;
    const int32_t top = y + (ch - h) / 2;
    fill(left, top, left + w, top + h, packed(kDark));
    for (int32_t k = 0; k < n; ++k) {
        const uint8_t* glyph = kDigits[static_cast<int32_t>(digits[n - 1 - k])];
        const int32_t gx = left + 1 + k * 4;
        for (int32_t row = 0; row < 5; ++row)
            for (int32_t col = 0; col < 3; ++col)
                if (glyph[row] & (4 >> col))
                    fill(gx + col, top + 1 + row, gx + col + 1, top + 2 + row, colour);
    }
}

}  // namespace

uint32_t zoneColour(int32_t zone)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> colours{};
        constexpr double kGolden = 0.6180339887498949;
        for (int32_t z = 0; z < 256; ++z) {
            // Full saturation and value: bright enough beside the dark
            // outline, saturated enough beside the light one.
            const double hue = std::fmod(z * kGolden, 1.0) * 6.0;
            const int32_t sector = static_cast<int32_t>(hue) % 6;
            const double f = hue - std::floor(hue);
            const auto c = [](double v) { return static_cast<uint32_t>(std::lround(v * 255.0)); };
            double r = 0, g = 0, b = 0;
            switch (sector) {
            case 0: r = 1; g = f; break;
            case 1: r = 1 - f; g = 1; break;
            case 2: g = 1; b = f; break;
            case 3: g = 1 - f; b = 1; break;
            case 4: r = f; b = 1; break;
            default: r = 1; b = 1 - f; break;
            }
            colours[static_cast<size_t>(z)] = c(r) << 16 | c(g) << 8 | c(b);
        }
        return colours;
    }();
    return table[static_cast<size_t>(zone & 0xFF)];
}

void drawObstructionMark(int32_t x, int32_t y, int32_t cw, int32_t ch)
{
    frame(x, y, cw, ch, 0, 1, packed(kDark));
    frame(x, y, cw, ch, 1, 1, packed(kLight));
    frame(x, y, cw, ch, 2, 1, packed(kDark));
}

void drawZoneMark(int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t zone)
{
    const int32_t colour = packed(zoneColour(zone));
    frame(x, y, cw, ch, 0, 1, packed(kDark));
    frame(x, y, cw, ch, 1, 1, packed(kLight));
    frame(x, y, cw, ch, 2, cw >= kZoneNumberRoom && ch >= kZoneNumberRoom ? 2 : 1, colour);
    drawNumber(x, y, cw, ch, zone, colour);
}
