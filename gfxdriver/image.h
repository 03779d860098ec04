// CImage: an off-screen surface in the display's format. Its surface lies in
// system memory, which the display never takes away, so the surface itself
// is the only copy of the image's pixels.
#pragma once

#include <cstdint>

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
    // When the display refuses the size the image stays empty (0 by 0) and
    // the result is that refusal; DDERR_OUTOFMEMORY, with a log line, when
    // the memory cannot be had or the image would not fit the budget.
    display::Result create(int32_t width, int32_t height);
    void release();
    // Uploads input pixels under the transparency rule; the image takes the
    // given size and its clip becomes the whole image. False when the
    // surface could not be made or locked; the image is then cleared.
    bool copypixeldata(const uint32_t* pixels, int32_t width, int32_t height);
    // Restores a lost surface, cleared: nothing is kept to refill it with.
    void rebuild();
    display::Result lock();
    display::Result unlock();
    void setClip(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Binds the surface to the tile slot, tagged while the clip is all of it.
    void publishTile();

private:
    // The surface of the new size, its pixels 0, within the budget.
    display::Result makeSurface(int32_t width, int32_t height);
    void clear();
    // Binds the surface to the tile slot, tagged when `whole`.
    void bindTile(bool whole);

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
    // What the surface counts against the budget for images.
    int64_t budgetBytes = 0;
    // Filled by lock. The driver holds one lock at a time, so one
    // description serves every image and the images stay small: a tileset's
    // slots then take one cache line each.
    static display::SurfaceDesc lockDesc;
};

// The budget for all images' surfaces together: a quarter of the physical
// memory, and at most half of the address space when that is limited, so an
// image too large for the machine fails on its own instead of taking the
// program down. BLITDRV_IMAGE_MEMORY_MB, read by gfxInit, may set a smaller
// one.
int64_t defaultImageBudget();

}  // namespace blitdrv
