// Running one validated blit over a range of rows: the per-pixel reference
// and the fast paths built on the row kernels.
#include <algorithm>
#include <cstring>

#include "platform/display/surface_impl.h"

namespace display::detail {
namespace {

inline uint32_t readRaw(const uint8_t* p, int32_t bytes)
{
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void writeRaw(uint8_t* p, int32_t bytes, uint32_t v)
{
    if (bytes == 2) {
        uint16_t s = static_cast<uint16_t>(v);
        std::memcpy(p, &s, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// Between 5-6-5 and 8-8-8; the short fields widen by repeating their top bits.
inline uint32_t convert(uint32_t raw, Format from, Format to)
{
    if (from == to)
        return raw;
    if (from.bytes == 2) {
        uint32_t r = (raw >> 11) & 31, g = (raw >> 5) & 63, b = raw & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        return (r << 16) | (g << 8) | b;
    }
    uint32_t r = (raw >> 16) & 255, g = (raw >> 8) & 255, b = raw & 255;
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

}  // namespace

namespace {

// Steps of a stretch; `Wide` holds the product of a step and a size.
template <typename Wide>
void runGenericAs(const PixelView& dst, const BlitRequest& rq, int32_t top, int32_t bottom)
{
    const int32_t db = dst.format.bytes;
    const int64_t dw = int64_t(rq.dest.right) - rq.dest.left, dh = int64_t(rq.dest.bottom) - rq.dest.top;
    const int64_t sw = int64_t(rq.src.right) - rq.src.left, sh = int64_t(rq.src.bottom) - rq.src.top;
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* row = dst.pixels + int64_t(y) * dst.pitch;
        if (rq.kind == OpKind::Fill) {
            for (int32_t x = rq.visible.left; x < rq.visible.right; ++x)
                writeRaw(row + int64_t(x) * db, db, rq.fill);
            continue;
        }
        const int64_t sy = rq.src.top + int64_t(Wide(int64_t(y) - rq.dest.top) * sh / dh);
        const uint8_t* srow = rq.srcPixels + sy * rq.srcPitch;
        const int32_t sbytes = rq.srcFormat.bytes;
        for (int32_t x = rq.visible.left; x < rq.visible.right; ++x) {
            const int64_t sx = rq.src.left + int64_t(Wide(int64_t(x) - rq.dest.left) * sw / dw);
            uint32_t raw = readRaw(srow + sx * sbytes, sbytes);
            if (rq.keyed && raw >= rq.key.low && raw <= rq.key.high)
                continue;
            writeRaw(row + int64_t(x) * db, db, convert(raw, rq.srcFormat, dst.format));
        }
    }
}

}  // namespace

void runGeneric(const PixelView& dst, const BlitRequest& rq, int32_t rowBegin, int32_t rowEnd)
{
    const int32_t top = std::max(rq.visible.top, rowBegin);
    const int32_t bottom = std::min(rq.visible.bottom, rowEnd);
    // A mapping cut by a caller's clip may span more than 31 bits; its steps
    // are then worked out in 128.
    auto wide = [](int32_t from, int32_t to) { return int64_t(to) - from > INT32_MAX; };
    if (wide(rq.dest.left, rq.dest.right) || wide(rq.dest.top, rq.dest.bottom) || wide(rq.src.left, rq.src.right) ||
        wide(rq.src.top, rq.src.bottom))
        runGenericAs<__int128>(dst, rq, top, bottom);
    else
        runGenericAs<int64_t>(dst, rq, top, bottom);
}

namespace {

// One row of a stretch by a whole factor F: each source pixel F times, the
// row starting `phase` copies into its first pixel.
template <typename Pixel, int32_t F>
void repeatRow(Pixel* out, int32_t count, const Pixel* in, int32_t phase)
{
    for (; phase != 0 && phase < F && count > 0; ++phase, --count)
        *out++ = *in;
    if (phase == F)
        ++in;
    for (; count >= F; count -= F, ++in)
        for (int32_t k = 0; k < F; ++k)
            *out++ = *in;
    for (; count > 0; --count)
        *out++ = *in;
}

template <typename Pixel>
void repeatRowBy(int32_t factor, Pixel* out, int32_t count, const Pixel* in, int32_t phase)
{
    switch (factor) {
    case 1: std::memcpy(out, in, size_t(count) * sizeof(Pixel)); break;
    case 2: repeatRow<Pixel, 2>(out, count, in, phase); break;
    case 3: repeatRow<Pixel, 3>(out, count, in, phase); break;
    case 4: repeatRow<Pixel, 4>(out, count, in, phase); break;
    default:
        for (; count > 0; --count) {
            *out++ = *in;
            if (++phase == factor) {
                phase = 0;
                ++in;
            }
        }
    }
}

// An opaque stretch by whole factors across and down in one pixel format,
// as a zoomed view is shown: every source pixel is repeated exactly, with no
// division a pixel, and a row that repeats the one above is copied from it.
// False when the request is not such a stretch.
template <typename Pixel>
bool runWholeStretchAs(const PixelView& dst, const BlitRequest& rq, int32_t top, int32_t bottom)
{
    const int64_t dw = int64_t(rq.dest.right) - rq.dest.left, dh = int64_t(rq.dest.bottom) - rq.dest.top;
    const int64_t sw = int64_t(rq.src.right) - rq.src.left, sh = int64_t(rq.src.bottom) - rq.src.top;
    if (sw <= 0 || sh <= 0 || dw % sw != 0 || dh % sh != 0 || dw / sw > 64 || dh / sh > 64)
        return false;
    const int32_t fx = int32_t(dw / sw), fy = int32_t(dh / sh);
    if (fx * fy == 1)
        return false;
    const int32_t left = rq.visible.left, width = rq.visible.width();
    const int64_t fromLeft = int64_t(left) - rq.dest.left;
    const int32_t phase = int32_t(fromLeft % fx);
    const size_t rowBytes = size_t(width) * sizeof(Pixel);
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* row = dst.pixels + int64_t(y) * dst.pitch + int64_t(left) * int64_t(sizeof(Pixel));
        const int64_t fromTop = int64_t(y) - rq.dest.top;
        if (y > top && fromTop % fy != 0) {
            std::memcpy(row, row - dst.pitch, rowBytes);
            continue;
        }
        const uint8_t* in = rq.srcPixels + (rq.src.top + fromTop / fy) * rq.srcPitch +
                            (rq.src.left + fromLeft / fx) * int64_t(sizeof(Pixel));
        repeatRowBy(fx, reinterpret_cast<Pixel*>(row), width, reinterpret_cast<const Pixel*>(in), phase);
    }
    return true;
}

}  // namespace

bool runWholeStretch(const PixelView& dst, const BlitRequest& rq, int32_t rowBegin, int32_t rowEnd)
{
    // Within one surface the reference's order of reads and writes decides.
    if (rq.keyed || !(rq.srcFormat == dst.format) || rq.visible.right <= rq.visible.left ||
        rq.srcPixels == dst.pixels)
        return false;
    const int32_t top = std::max(rq.visible.top, rowBegin);
    const int32_t bottom = std::min(rq.visible.bottom, rowEnd);
    if (bottom <= top)
        return true;
    return dst.format.bytes == 2 ? runWholeStretchAs<uint16_t>(dst, rq, top, bottom)
                                 : runWholeStretchAs<uint32_t>(dst, rq, top, bottom);
}

void runBlit(const PixelView& dst, const BlitRequest& rq, int32_t rowBegin, int32_t rowEnd, KernelLevel level)
{
    if (level == KernelLevel::Scalar || rq.kind == OpKind::General) {
        // The reference stays per pixel, so the fast paths are checked against it.
        if (level != KernelLevel::Scalar && rq.kind == OpKind::General && runWholeStretch(dst, rq, rowBegin, rowEnd))
            return;
        runGeneric(dst, rq, rowBegin, rowEnd);
        return;
    }
    const int32_t top = std::max(rq.visible.top, rowBegin);
    const int32_t bottom = std::min(rq.visible.bottom, rowEnd);
    if (bottom <= top || rq.visible.right <= rq.visible.left)
        return;
    const int32_t bytes = dst.format.bytes;
    RowBlock block;
    block.dst = dst.pixels + int64_t(top) * dst.pitch + int64_t(rq.visible.left) * bytes;
    block.dstPitch = dst.pitch;
    block.width = rq.visible.width();
    block.rows = bottom - top;
    const KernelTable& k = kernelTable(level);
    if (rq.kind == OpKind::Fill) {
        if (bytes == 2)
            k.fill16(block, static_cast<uint16_t>(rq.fill));
        else
            k.fill32(block, rq.fill);
        return;
    }
    block.src = rq.srcPixels + (int64_t(rq.src.top) + (top - rq.dest.top)) * rq.srcPitch +
                (int64_t(rq.src.left) + (rq.visible.left - rq.dest.left)) * bytes;
    block.srcPitch = rq.srcPitch;
    if (rq.kind == OpKind::Copy)
        bytes == 2 ? k.copy16(block) : k.copy32(block);
    else if (bytes == 2)
        k.key16(block, static_cast<uint16_t>(rq.key.low));
    else
        k.key32(block, rq.key.low);
}

}  // namespace display::detail
