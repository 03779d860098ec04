/*
 * Keeps one tile as a packed array, row after row, beside its size, depth and palette. Allocation
 * does not throw here: a failed copy construction or reset shows as an empty buffer, and a failed
 * assignment leaves the old tile. Mirror, flip and rotate share one loop and differ only in their
 * coordinate mapping.
 */
#include "editor/tileset/tile_buffer.h"

#include "editor/tileset/pixel_size.h"

#include <cstring>
#include <new>
#include <utility>

// A constructor cannot return failure, so running out of memory gives an empty buffer, with the
// palette still copied. remap tests for this before it uses its snapshot.
CTileBuffer::CTileBuffer(const CTileBuffer& other)
    : width_(other.width_),
      height_(other.height_),
      bytesPerPixel_(other.bytesPerPixel_),
      palette_(other.palette_)
{
    if (other.pixels_) {
        pixels_.reset(new (std::nothrow) uint8_t[other.byteCount_]);
        if (pixels_) {
            std::memcpy(pixels_.get(), other.pixels_.get(), other.byteCount_);
            byteCount_ = other.byteCount_;
        }
    }
    if (!pixels_) {
        width_ = height_ = bytesPerPixel_ = 0;
    }
}

CTileBuffer& CTileBuffer::operator=(const CTileBuffer& other)
{
    if (this == &other || !other.pixels_)
        return *this;
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[other.byteCount_]);
    if (!copy)
        return *this;  // out of memory: keep the tile we have
    std::memcpy(copy.get(), other.pixels_.get(), other.byteCount_);
    pixels_ = std::move(copy);
    byteCount_ = other.byteCount_;
    width_ = other.width_;
    height_ = other.height_;
    bytesPerPixel_ = other.bytesPerPixel_;
    palette_ = other.palette_;
    return *this;
}

bool CTileBuffer::reset(int32_t width, int32_t height, int32_t bytesPerPixel)
{
    // Clearing first makes each failure below end in an empty buffer. The palette is not touched,
    // so a caller may fill it before this call.
    clear();
    size_t bytes = 0;
    if ((bytesPerPixel != 1 && bytesPerPixel != 4) || width < 1 || height < 1 ||
        !tileset_size::pixelBytes(bytesPerPixel, width, height, 1, bytes))
        return false;
    pixels_.reset(new (std::nothrow) uint8_t[bytes]());
    if (!pixels_)
        return false;
    byteCount_ = bytes;
    width_ = width;
    height_ = height;
    bytesPerPixel_ = bytesPerPixel;
    return true;
}

void CTileBuffer::clear()
{
    pixels_.reset();
    byteCount_ = 0;
    width_ = height_ = bytesPerPixel_ = 0;
}

bool CTileBuffer::inside(int32_t x, int32_t y) const
{
    return pixels_ && x >= 0 && x < width_ && y >= 0 && y < height_ && (bytesPerPixel_ == 1 || bytesPerPixel_ == 4);
}

size_t CTileBuffer::offsetOf(int32_t x, int32_t y) const
{
    // The factors are widened first, so the product is not formed in int32_t. With width 16 and
    // depth 4, pixel (3, 2) starts at (2 * 16 + 3) * 4 = 140.
    return (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
           static_cast<size_t>(bytesPerPixel_);
}

void CTileBuffer::setPixel(int32_t x, int32_t y, uint32_t value)
{
    if (!inside(x, y))
        return;
    uint8_t* p = pixels_.get() + offsetOf(x, y);
    p[0] = static_cast<uint8_t>(value);
    if (bytesPerPixel_ == 4) {
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
        p[3] = static_cast<uint8_t>(value >> 24);
    }
}

uint32_t CTileBuffer::getPixel(int32_t x, int32_t y) const
{
    if (!inside(x, y))
        return 0;
    const uint8_t* p = pixels_.get() + offsetOf(x, y);
    if (bytesPerPixel_ == 1)
        return p[0];
    // Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would
    // not fit in an int.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool CTileBuffer::samePixels(const CTileBuffer& other) const
{
    // Keeps memcmp within other's array. An empty buffer matches every other, having no bytes to
    // compare.
    if (other.byteCount_ < byteCount_)
        return false;
    return byteCount_ == 0 || std::memcmp(pixels_.get(), other.pixels_.get(), byteCount_) == 0;
}

// The target function turns a source position into its destination, and setPixel drops what lands
// outside. A position that no source maps to keeps its old value: rotating a 4 x 2 tile sends (3,
// 0) to (0, 3), which is lost, while (2, 0) is not written.
template <typename Target>
void CTileBuffer::remap(Target target)
{
    if (!pixels_)
        return;
    const CTileBuffer snapshot(*this);
    if (snapshot.empty())
        return;  // no memory for the snapshot: leave the tile untouched
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            int32_t tx = x;
            int32_t ty = y;
            target(tx, ty);
            setPixel(tx, ty, snapshot.getPixel(x, y));
        }
    }
}

void CTileBuffer::mirror()
{
    const int32_t w = width_;
    remap([w](int32_t& x, int32_t&) { x = w - 1 - x; });
}

void CTileBuffer::flip()
{
    const int32_t h = height_;
    remap([h](int32_t&, int32_t& y) { y = h - 1 - y; });
}

void CTileBuffer::rotate()
{
    remap([](int32_t& x, int32_t& y) { std::swap(x, y); });
}

void CTileBuffer::fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value)
{
    // Only the part inside the tile can change, so the loops are clipped to it.
    if (!pixels_)
        return;
    const int32_t left = x0 < 0 ? 0 : x0;
    const int32_t top = y0 < 0 ? 0 : y0;
    const int32_t right = x1 > width_ ? width_ : x1;
    const int32_t bottom = y1 > height_ ? height_ : y1;
    // A rectangle that is inverted or wholly outside leaves an empty range, so nothing is written.
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            setPixel(x, y, value);
}
