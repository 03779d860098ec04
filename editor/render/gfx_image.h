// The editor's owner of one driver image.
#pragma once

#include "editor/render/gfx_api.h"

#include <cstdint>

class CGfxImage {
public:
    CGfxImage() = default;
    ~CGfxImage() { free(); }
    CGfxImage(const CGfxImage&) = delete;
    CGfxImage& operator=(const CGfxImage&) = delete;

    void create(int32_t width, int32_t height);
    void free();
    // Without a palette, data holds width x height input pixels; with one
    // (256 entries of R, G, B on 0..63) it holds one index a pixel, every
    // index shown opaque in its palette colour.
    void setPixels(const void* data, const uint8_t* palette, int32_t width, int32_t height);
    void blit(int32_t x, int32_t y) const;
    void directBlit(int32_t x, int32_t y, int32_t width, int32_t height, bool transparent) const;
    // Every pixel 0x80000000: black at half alpha, shown as a checkerboard.
    void makeShade(int32_t width, int32_t height);
    // colour is a packed screen value (gfxPackPixel).
    void fill(int32_t colour) const;

    GfxHandle handle() const { return handle_; }

private:
    GfxHandle handle_ = 0;
};

// One palette entry (R, G, B on 0..63) as an input pixel with the given alpha.
uint32_t paletteToPixel(const uint8_t* palette, uint8_t index, uint32_t alpha);
