// CImage: an off-screen surface in the display's format together with the
// 32-bit pixels it was last filled from, so a lost surface can be rebuilt.
#pragma once

#include <cstdint>

#include "gfxdriver/kept_pixels.h"
#include "platform/display/display.h"

namespace blitdrv {

struct ClipRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;   // exclusive
    int32_t bottom = 0;  // exclusive
};

class CImage {
public:
    CImage() = default;
    ~CImage() { release(); }
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // A cleared surface of width by height; the clip becomes the whole image.
    // When the display refuses the surface the image stays empty (0 by 0).
    void create(int32_t width, int32_t height);
    void release();
    // Uploads input pixels under the transparency rule; the image takes the
    // given size. False when the surface could not be locked.
    bool copypixeldata(const uint32_t* pixels, int32_t width, int32_t height);
    // Restores a lost surface and uploads the kept pixels again.
    void rebuild();
    display::Result lock();
    display::Result unlock();
    void setClip(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Binds the surface to the tile slot, tagged while the clip is all of it.
    void publishTile();

private:
    // create(), with `kept` as the kept pixels instead of zeros when given.
    void createWith(int32_t width, int32_t height, KeptPixels* kept);

public:

    // What every blit reads comes first, so it shares a cache line with the
    // handle check of the image's slot.
    display::Surface* surface = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ClipRect clip;
    // Its handle's index and generation: the display's tile slot it is
    // bound to and the tag it is bound under while its clip is all of it.
    uint32_t tileSlot = 0;
    uint32_t tileTag = display::kNoTileTag;
    KeptPixels keptPixels;
    display::SurfaceDesc lockDesc;
};

}  // namespace blitdrv
