#include "editor/render/cell_marks.h"

#include "editor/render/gfx_api.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kDark = 0x000000;
constexpr uint32_t kLight = 0xFFFFFF;

// Digits 3 pixels wide and 5 high, a row a bit mask (4 is the left column).
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// The marks are painted through a `fill(x1, y1, x2, y2, rgb)` of a filled
// rectangle, so the screen and a mark's image get the same rectangles.

// A frame `inset` pixels inside the cell, `thickness` wide. The driver draws
// only filled rectangles, so a frame is four of them.
template <typename Fill>
void frame(Fill& fill, int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t inset, int32_t thickness, uint32_t rgb)
{
    const int32_t x1 = x + inset, y1 = y + inset, x2 = x + cw - inset, y2 = y + ch - inset;
    if (x2 - x1 <= 0 || y2 - y1 <= 0)
        return;
    const int32_t t = std::min({thickness, (x2 - x1 + 1) / 2, (y2 - y1 + 1) / 2});
    fill(x1, y1, x2, y1 + t, rgb);
    fill(x1, y2 - t, x2, y2, rgb);
    fill(x1, y1 + t, x1 + t, y2 - t, rgb);
    fill(x2 - t, y1 + t, x2, y2 - t, rgb);
}

template <typename Fill>
void paintNumber(Fill& fill, int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t number, uint32_t rgb)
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
    fill(left, top, left + w, top + h, kDark);
    for (int32_t k = 0; k < n; ++k) {
        const uint8_t* glyph = kDigits[static_cast<int32_t>(digits[n - 1 - k])];
        const int32_t gx = left + 1 + k * 4;
        for (int32_t row = 0; row < 5; ++row)
            for (int32_t col = 0; col < 3; ++col)
                if (glyph[row] & (4 >> col))
                    fill(gx + col, top + 1 + row, gx + col + 1, top + 2 + row, rgb);
    }
}

template <typename Fill>
void paintObstruction(Fill& fill, int32_t x, int32_t y, int32_t cw, int32_t ch)
{
    frame(fill, x, y, cw, ch, 0, 1, kDark);
    frame(fill, x, y, cw, ch, 1, 1, kLight);
    frame(fill, x, y, cw, ch, 2, 1, kDark);
}

template <typename Fill>
void paintZone(Fill& fill, int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t zone)
{
    const uint32_t colour = zoneColour(zone);
    frame(fill, x, y, cw, ch, 0, 1, kDark);
    frame(fill, x, y, cw, ch, 1, 1, kLight);
    frame(fill, x, y, cw, ch, 2, cw >= kZoneNumberRoom && ch >= kZoneNumberRoom ? 2 : 1, colour);
    paintNumber(fill, x, y, cw, ch, zone, colour);
}

int32_t packed(uint32_t rgb)
{
    return gfx.gfxPackPixel(static_cast<int32_t>((rgb >> 16) & 0xFF), static_cast<int32_t>((rgb >> 8) & 0xFF),
                            static_cast<int32_t>(rgb & 0xFF), 255);
}

struct ScreenFill {
    GfxHandle screen = gfx.gfxGetScreenImage();
    void operator()(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t rgb) const
    {
        if (x1 < x2 && y1 < y2)
            gfx.gfxRect(screen, x1, y1, x2, y2, packed(rgb), true);
    }
};

// A mark painted into a picture of its cell, to be cut into solid pieces.
class MarkPicture {
public:
    MarkPicture(int32_t cw, int32_t ch)
        : cw_(cw), ch_(ch), rgb_(size_t(cw) * size_t(ch), 0), painted_(size_t(cw) * size_t(ch), 0)
    {
    }
    void operator()(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t rgb)
    {
        for (int32_t y = std::max(y1, 0); y < std::min(y2, ch_); ++y)
            for (int32_t x = std::max(x1, 0); x < std::min(x2, cw_); ++x) {
                rgb_[at(x, y)] = rgb;
                painted_[at(x, y)] = 1;
            }
    }
    size_t at(int32_t x, int32_t y) const { return size_t(y) * size_t(cw_) + size_t(x); }
    int32_t width() const { return cw_; }
    int32_t height() const { return ch_; }
    uint32_t rgb(int32_t x, int32_t y) const { return rgb_[at(x, y)]; }
    // Painted and not yet part of a piece.
    bool open(int32_t x, int32_t y) const { return painted_[at(x, y)] == 1; }
    void take(int32_t x, int32_t y) { painted_[at(x, y)] = 2; }

private:
    int32_t cw_, ch_;
    std::vector<uint32_t> rgb_;
    std::vector<uint8_t> painted_;  // 0 not painted, 1 painted, 2 in a piece
};

struct PieceRect {
    int32_t left, top, right, bottom;
};

// Cuts what the picture paints into rectangles, none covering an unpainted
// pixel: a run along a row, stretched down while the rows below repeat it.
// False when that takes more than `most`.
bool cutIntoPieces(MarkPicture& picture, PieceRect* out, int32_t most, int32_t& count)
{
    count = 0;
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x) {
            if (!picture.open(x, y))
                continue;
            if (count == most)
                return false;
            int32_t right = x;
            while (right < picture.width() && picture.open(right, y))
                ++right;
            int32_t bottom = y + 1;
            while (bottom < picture.height()) {
                int32_t c = x;
                while (c < right && picture.open(c, bottom))
                    ++c;
                if (c != right)
                    break;
                ++bottom;
            }
            for (int32_t py = y; py < bottom; ++py)
                for (int32_t px = x; px < right; ++px)
                    picture.take(px, py);
            out[count++] = {x, y, right, bottom};
        }
    return true;
}

// The input pixel the driver turns into the packed value of `rgb`. Black is
// the colour key, which only a see-through input pixel uploads as; every
// other colour of the marks is bright enough to be stored as packed.
bool inputPixel(uint32_t rgb, uint32_t& out)
{
    if (rgb == 0) {
        out = 0;
        return true;
    }
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if ((r | g | b) < 8)
        return false;  // the driver would lift it off the key
    out = r | g << 8 | b << 16 | 0xFF000000u;
    return true;
}

constexpr int32_t kMostPieces = 8;
// Larger cells are few on screen; their marks are filled, not kept.
constexpr int64_t kMostKeptPixels = 256 * 256;
// Cell sizes kept at once: a few zoom levels.
constexpr size_t kSizesKept = 4;

struct Piece {
    GfxHandle image = 0;
    int32_t x = 0;
    int32_t y = 0;
};

struct KeptMark {
    static constexpr int32_t kNotMade = -2;
    static constexpr int32_t kByFills = -1;
    int32_t count = kNotMade;
    std::array<Piece, kMostPieces> pieces{};
};

// The marks of one cell size: 0 the obstruction, 1..255 the zones.
struct MarkSet {
    int32_t cw = 0;
    int32_t ch = 0;
    std::array<KeptMark, 256> marks{};

    void freeImages()
    {
        for (KeptMark& mark : marks) {
            for (int32_t i = 0; i < mark.count; ++i)
                gfx.gfxFreeImage(mark.pieces[size_t(i)].image);
            mark.count = KeptMark::kNotMade;
        }
    }
};

// Images of the driver bound when they were made; a driver bound since
// holds none of them.
class MarkCache {
public:
    MarkSet& setFor(int32_t cw, int32_t ch)
    {
        if (generation_ != gfxDriverGeneration()) {
            sets_.clear();
            generation_ = gfxDriverGeneration();
        }
        for (size_t i = 0; i < sets_.size(); ++i)
            if (sets_[i]->cw == cw && sets_[i]->ch == ch) {
                std::rotate(sets_.begin(), sets_.begin() + std::ptrdiff_t(i), sets_.begin() + std::ptrdiff_t(i) + 1);
                return *sets_.front();
            }
        if (sets_.size() == kSizesKept) {
            sets_.back()->freeImages();
            sets_.pop_back();
        }
        auto set = std::make_unique<MarkSet>();
        set->cw = cw;
        set->ch = ch;
        sets_.insert(sets_.begin(), std::move(set));
        return *sets_.front();
    }

private:
    uint32_t generation_ = 0;
    std::vector<std::unique_ptr<MarkSet>> sets_;
};

MarkCache& cache()
{
    static MarkCache marks;
    return marks;
}

template <typename Paint>
void make(KeptMark& mark, int32_t cw, int32_t ch, Paint paint)
{
    mark.count = KeptMark::kByFills;
    MarkPicture picture(cw, ch);
    paint(picture);
    PieceRect rects[kMostPieces];
    int32_t count = 0;
    if (!cutIntoPieces(picture, rects, kMostPieces, count))
        return;
    std::vector<uint32_t> pixels;
    for (int32_t i = 0; i < count; ++i) {
        const PieceRect& r = rects[i];
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        pixels.assign(size_t(w) * size_t(h), 0);
        bool exact = true;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                exact &= inputPixel(picture.rgb(r.left + x, r.top + y), pixels[size_t(y) * size_t(w) + size_t(x)]);
        const GfxHandle image = exact ? gfx.gfxCreateImage(w, h) : 0;
        if (image != 0)
            gfx.gfxCopyPixelData(image, pixels.data(), w, h);
        if (image == 0 || gfx.gfxImageWidth(image) != w || gfx.gfxImageHeight(image) != h) {
            gfx.gfxFreeImage(image);
            for (int32_t k = 0; k < i; ++k)
                gfx.gfxFreeImage(mark.pieces[size_t(k)].image);
            return;
        }
        mark.pieces[size_t(i)] = {image, r.left, r.top};
    }
    mark.count = count;
}

// Draws the kept mark of `index` in the cell's set, made first when needed;
// false when it is to be filled instead.
template <typename Paint>
bool drawKept(int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t index, Paint paint)
{
    if (cw < 1 || ch < 1 || int64_t(cw) * ch > kMostKeptPixels)
        return false;
    KeptMark& mark = cache().setFor(cw, ch).marks[size_t(index)];
    if (mark.count == KeptMark::kNotMade)
        make(mark, cw, ch, paint);
    if (mark.count < 0)
        return false;
    // The pieces are solid, so they are blitted without the key: the dark
    // outline is the key's own value.
    for (int32_t i = 0; i < mark.count; ++i) {
        const Piece& piece = mark.pieces[size_t(i)];
        gfx.gfxBlitImage(piece.image, x + piece.x, y + piece.y, false);
    }
    return true;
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

void fillObstructionMark(int32_t x, int32_t y, int32_t cw, int32_t ch)
{
    ScreenFill fill;
    paintObstruction(fill, x, y, cw, ch);
}

void fillZoneMark(int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t zone)
{
    ScreenFill fill;
    paintZone(fill, x, y, cw, ch, zone);
}

void drawObstructionMark(int32_t x, int32_t y, int32_t cw, int32_t ch)
{
    if (!drawKept(x, y, cw, ch, 0, [&](MarkPicture& p) { paintObstruction(p, 0, 0, cw, ch); }))
        fillObstructionMark(x, y, cw, ch);
}

void drawZoneMark(int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t zone)
{
    // Only zones 1..255 have a kept mark; any other number is drawn as given.
    if (zone < 1 || zone > 255 ||
        !drawKept(x, y, cw, ch, zone, [&](MarkPicture& p) { paintZone(p, 0, 0, cw, ch, zone); }))
        fillZoneMark(x, y, cw, ch, zone);
}
