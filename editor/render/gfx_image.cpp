/*
 * Owns one driver image through a handle, with 0 standing for none. Both ways of loading pixels
 * start with create, which frees the previous image, then take or build a 32-bit buffer and have
 * the driver copy it in. When that buffer cannot be allocated, the new image stays without pixels
 * copied into it.
 */
#include "editor/render/gfx_image.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

uint32_t paletteToPixel(const uint8_t* palette, uint8_t index, uint32_t alpha)
{
    const uint8_t* entry = palette + static_cast<size_t>(index) * 3;
    // Components are 6-bit; the mask keeps a stray high bit from spilling
    // into the next channel.
    const uint32_t r = (entry[0] & 63u) * 4u;
    const uint32_t g = (entry[1] & 63u) * 4u;
    const uint32_t b = (entry[2] & 63u) * 4u;
    // Red is the lowest byte and alpha the highest: entry (63, 0, 0) with alpha 255 gives
    // 0xFF0000FC, as 63 * 4 is 252.
    return r | g << 8 | b << 16 | alpha << 24;
}

void CGfxImage::create(int32_t width, int32_t height)
{
    free();
    handle_ = gfx.gfxCreateImage(width, height);
}

void CGfxImage::free()
{
    if (handle_ != 0) {
        gfx.gfxFreeImage(handle_);
        // Cleared so that a second call, such as the destructor's, frees nothing twice.
        handle_ = 0;
    }
}

void CGfxImage::setPixels(const void* data, const uint8_t* palette, int32_t width, int32_t height)
{
    create(width, height);
    // The old image is already gone here, even with nothing to copy.
    if (!data || width < 1 || height < 1)
        return;
    if (!palette) {
        gfx.gfxCopyPixelData(handle_, static_cast<const uint32_t*>(data), width, height);
        return;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[count]);
    if (!pixels)
        return;
    const uint8_t* indices = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = paletteToPixel(palette, indices[i], 255);
    gfx.gfxCopyPixelData(handle_, pixels.get(), width, height);
}

void CGfxImage::blit(int32_t x, int32_t y) const
{
    if (handle_ != 0)
        gfx.gfxBlitImage(handle_, x, y, true);
}

void CGfxImage::directBlit(int32_t x, int32_t y, int32_t width, int32_t height, bool transparent) const
{
    gfx.gfxDirectBlitImage(handle_, x, y, width, height, transparent);
}

void CGfxImage::makeShade(int32_t width, int32_t height)
{
    create(width, height);
    if (width < 1 || height < 1)
        return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::unique_ptr<uint32_t[]> shade(new (std::nothrow) uint32_t[count]);
    if (!shade)
        return;
    std::fill(shade.get(), shade.get() + count, 0x80000000u);
    gfx.gfxCopyPixelData(handle_, shade.get(), width, height);
}

void CGfxImage::fill(int32_t colour) const
{
    // The size is asked of the driver, since the object keeps only the handle.
    gfx.gfxRect(handle_, 0, 0, gfx.gfxImageWidth(handle_), gfx.gfxImageHeight(handle_), colour, true);
}
