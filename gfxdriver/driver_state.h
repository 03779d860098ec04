// The driver's state, one per loaded library, and its table of image handles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfxdriver/image.h"
#include "platform/display/display.h"
#include "platform/winsys/types.h"

namespace blitdrv {

// Image handles: slot index + 1 in the low 20 bits, the slot's generation in
// the upper 12. A freed slot changes generation, so old handles go stale.
// Images live inside their slots, in chunks that never move, so the images
// of a tileset lie together in memory.
class ImageTable {
public:
    // A fresh empty image in a free slot; 0 when the table is full.
    uint32_t add();
    CImage* find(uint32_t handle)
    {
        const uint32_t index = handle & kIndexMask;
        if (index - 1 >= made_)  // also index 0
            return nullptr;
        Slot& s = slot(index);
        return s.live == (handle >> kIndexBits) ? &s.image : nullptr;
    }
    // A handle's index is its image's tile slot and its generation the tag.
    static uint32_t tileSlot(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t tileTag(uint32_t handle) { return handle >> kIndexBits; }
    // Frees the image; false when the handle is none or stale.
    bool remove(uint32_t handle);
    // Frees every image; their handles go stale.
    void clear();

private:
    static constexpr uint32_t kIndexBits = 20;
    static_assert((1u << kIndexBits) <= display::kTileSlots);
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kGenerations = (1u << (32 - kIndexBits)) - 1;
    static constexpr uint32_t kChunk = 256;
    static constexpr uint32_t kFree = ~0u;  // no handle's generation

    // The handle check and the image's surface share the slot's first line.
    struct alignas(64) Slot {
        uint32_t generation = 1;
        uint32_t live = kFree;  // the generation while in use
        bool used() const { return live != kFree; }
        CImage image;
    };
    static_assert(sizeof(Slot) == 64, "one cache line a slot");
    Slot& slot(uint32_t index) { return chunks_[(index - 1) / kChunk][(index - 1) % kChunk]; }
    void retire(uint32_t index);

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    uint32_t made_ = 0;
    std::vector<uint32_t> free_;
};

struct DriverState {
    ~DriverState();

    bool initialized = false;
    bool fullScreen = false;
    winsys::Hwnd window = nullptr;
    int32_t modeWidth = 0;
    int32_t modeHeight = 0;
    int32_t screenBytesPerPixel = 0;
    display::DirectDraw* directDraw = nullptr;
    display::Surface* primary = nullptr;
    display::Surface* backBuffer = nullptr;
    display::Clipper* clipper = nullptr;
    display::GammaControl* gammaControl = nullptr;
    display::GammaRamp gammaRamp = {};
    uint32_t screenImage = 0;
    uint32_t renderDest = 0;
    int32_t imageCount = 0;
    // Bytes of all images' surfaces, and what they may take together.
    int64_t imageBytes = 0;
    int64_t imageBudget = 0;
    ClipRect maincliprect;
    int32_t redShift = 0;
    int32_t greenShift = 0;
    int32_t blueShift = 0;
    int32_t redBits = 0;
    int32_t greenBits = 0;
    int32_t blueBits = 0;
    display::BltFx blitFx;

    ImageTable images;
};

// The one state of the loaded library, built when it is loaded.
extern DriverState g_driver;
inline DriverState& driver()
{
    return g_driver;
}

// One log line for a display result code; nothing for DD_OK.
void DDerr(display::Result code);

// Packs three channels with the polled format; channels outside 0..255
// spill into the neighbouring fields.
inline uint32_t packChannels(const DriverState& s, int32_t red, int32_t green, int32_t blue)
{
    auto field = [](int32_t x, int32_t bits, int32_t shift) -> uint32_t {
        if (bits < 8)
            x >>= 8 - bits;
        return shift < 32 ? static_cast<uint32_t>(x) << shift : 0u;
    };
    return field(red, s.redBits, s.redShift) | field(green, s.greenBits, s.greenShift) |
           field(blue, s.blueBits, s.blueShift);
}

void pollPixelFormat();

// A new image counted in imageCount; its handle. 0, with nothing made, when
// the table is full or the image's memory cannot be had within the budget.
uint32_t newImage(int32_t width, int32_t height);
// Destroys an image counted in imageCount.
void destroyImage(uint32_t handle);

}  // namespace blitdrv
