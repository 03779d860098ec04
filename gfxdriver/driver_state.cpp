// The driver's state, the handle table, the result-code logger and the
// pixel-format poll.
#include "gfxdriver/driver_state.h"

#include <algorithm>

#include "common/log.h"

namespace blitdrv {

// Takes the most recently freed slot before a never-used one. The first image of all gets index 1
// and generation 1, so its handle is (1 << 20) | 1 = 0x100001.
uint32_t ImageTable::add()
{
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
        // Images are made in runs (a tileset's): the next one's slot is asked
        // for now.
        if (!free_.empty())
            __builtin_prefetch(&slot(free_.back()), 1);
    } else {
        if (made_ >= kIndexMask)
            return 0;  // table full: the caller gets none
        // True at 0, 256, 512 and so on, when all earlier chunks are full: index 257 becomes the
        // first slot of the second chunk.
        if (made_ % kChunk == 0) {
            // The free list grows here, with the slots, so that freeing an
            // image never allocates.
            if (free_.capacity() < size_t(made_) + kChunk)
                free_.reserve(std::max(free_.capacity() * 2, size_t(made_) + kChunk));
            chunks_.push_back(std::make_unique<Slot[]>(kChunk));
        }
        // Counting from 1 keeps index 0 out of use, which find() rejects.
        index = ++made_;
        slot(index).image.tileSlot = index;
    }
    Slot& s = slot(index);
    s.live = s.generation;
    s.image.clip = {};
    // Must be set before create(), which binds the surface under this tag.
    s.image.tileTag = s.generation;
    return (s.generation << kIndexBits) | index;
}

// Only for a slot in use; a second call would put its index on the free list twice.
void ImageTable::retire(uint32_t index)
{
    Slot& s = slot(index);
    s.image.release();
    s.live = kFree;
    // Runs 1 to 4095 and then back to 1 (4095 % 4095 + 1), never 0.
    s.generation = s.generation % kGenerations + 1;
    free_.push_back(index);
}

bool ImageTable::remove(uint32_t handle)
{
    if (!find(handle))
        return false;
    retire(handle & kIndexMask);
    return true;
}

void ImageTable::clear()
{
    // Chunks and made_ stay, so the slots are reused with their next generations.
    for (uint32_t i = 1; i <= made_; ++i)
        if (slot(i).used())
            retire(i);
}

// Images go first: their release() still reaches the driver state through driver() to give back
// their bytes.
DriverState::~DriverState()
{
    // The library is going away without gfxShutdown: let go of everything
    // quietly so no display object outlives it.
    images.clear();
    if (clipper)
        clipper->release();
    if (primary)
        primary->release();
    if (gammaControl)
        gammaControl->release();
    if (directDraw)
        directDraw->release();
}

DriverState g_driver;

void DDerr(display::Result code)
{
    using namespace display;
    const char* name = nullptr;
    switch (code) {
    case DD_OK:
        return;
    case DDERR_UNSUPPORTED: name = "UNSUPPORTED"; break;
    case DDERR_GENERIC: name = "GENERIC"; break;
    case DDERR_INVALIDPARAMS: name = "INVALIDPARAMS"; break;
    case DDERR_INVALIDCLIPLIST: name = "INVALIDCLIPLIST"; break;
    case DDERR_INVALIDOBJECT: name = "INVALIDOBJECT"; break;
    case DDERR_INVALIDRECT: name = "INVALIDRECT"; break;
    case DDERR_NOALPHAHW: name = "NOALPHAHW"; break;
    case DDERR_SURFACEBUSY: name = "SURFACEBUSY"; break;
    case DDERR_SURFACELOST: name = "SURFACELOST"; break;
    case DDERR_WASSTILLDRAWING: name = "WASSTILLDRAWING"; break;
    case DDERR_NOBLTHW: name = "NOBLTHW"; break;
    case DDERR_OUTOFMEMORY: name = "OUTOFMEMORY"; break;
    default:
        logWrite("DDerr: Unknown DirectDraw Error");
        return;
    }
    logWrite("DDerr: %s", name);
}

namespace {

// Finds the lowest run of set bits: 0x07E0 gives shift 5 and bits 6. An empty mask gives shift 32
// and bits 0, which packChannels turns into 0.
void maskToField(uint32_t mask, int32_t& shift, int32_t& bits)
{
    shift = 0;
    while (shift < 32 && !((mask >> shift) & 1))
        ++shift;
    bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1))
        ++bits;
}

}  // namespace

// Without a primary surface, or when the query fails, the previous format stays in force.
void pollPixelFormat()
{
    DriverState& s = driver();
    if (!s.primary)
        return;
    display::PixelFormat pf;
    if (display::Result r = s.primary->getPixelFormat(pf)) {
        DDerr(r);
        return;
    }
    maskToField(pf.redMask, s.redShift, s.redBits);
    maskToField(pf.greenMask, s.greenShift, s.greenBits);
    maskToField(pf.blueMask, s.blueShift, s.blueBits);
    s.screenBytesPerPixel = int32_t(pf.bitCount / 8);
}

uint32_t newImage(int32_t width, int32_t height)
{
    DriverState& s = driver();
    const uint32_t handle = s.images.add();
    if (!handle) {
        logWrite("no room for another image");
        return 0;
    }
    // Only lack of memory undoes the handle. After any other failure, such as no DirectDraw
    // object, the image stays in the table and is counted, without a surface.
    if (s.images.find(handle)->create(width, height) == display::DDERR_OUTOFMEMORY) {
        s.images.remove(handle);
        return 0;
    }
    ++s.imageCount;
    return handle;
}

void destroyImage(uint32_t handle)
{
    DriverState& s = driver();
    // A stale handle removes nothing, so the count must not drop either.
    if (s.images.remove(handle))
        --s.imageCount;
}

}  // namespace blitdrv
