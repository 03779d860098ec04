#include "editor/render/tile_image_cache.h"

#include "common/log.h"
#include "editor/render/gfx_image.h"
#include "editor/tileset/tileset.h"

#include <cstddef>
#include <memory>
#include <new>

void CTileImageCache::build(const void* data, const uint8_t* palette, int32_t tileWidth, int32_t tileHeight,
                            int32_t count)
{
    if (tileWidth < 1 || tileHeight < 1 || count < 1 || !data)
        return;
    freeAll();
    const size_t tilePixels = static_cast<size_t>(tileWidth) * static_cast<size_t>(tileHeight);
    std::unique_ptr<uint32_t[]> converted;
    if (palette) {
        // One tile's worth at a time: the whole set converted at once could
        // be many times the size of the indices.
        converted.reset(new (std::nothrow) uint32_t[tilePixels]);
        if (!converted) {
            logWrite("CTileImageCache: no memory for %ix%i tiles", tileWidth, tileHeight);
            return;
        }
    }
    if (!images_.resize(count)) {
        logWrite("CTileImageCache: no memory for %i tile images", count);
        return;
    }
    tileWidth_ = tileWidth;
    tileHeight_ = tileHeight;
    tileCount_ = count;
    for (int32_t i = 0; i < count; ++i) {
        const size_t first = static_cast<size_t>(i) * tilePixels;
        const uint32_t* pixels = nullptr;
        if (palette) {
            const uint8_t* indices = static_cast<const uint8_t*>(data) + first;
            for (size_t p = 0; p < tilePixels; ++p)
                converted[p] = indices[p] == 0 ? paletteToPixel(palette, 0, 0) : paletteToPixel(palette, indices[p], 255);
            pixels = converted.get();
        } else {
            pixels = static_cast<const uint32_t*>(data) + first;
        }
        images_[i] = gfx.gfxCreateImage(tileWidth, tileHeight);
        gfx.gfxCopyPixelData(images_[i], pixels, tileWidth, tileHeight);
    }
}

bool CTileImageCache::buildFromTileset(const CTileset& tileset)
{
    // build keeps the old images for a count of 0; for a tileset whose last
    // tile was deleted they would go on showing tiles that no longer exist.
    if (tileset.tileCount() < 1) {
        freeAll();
        return true;
    }
    build(tileset.pixels(), tileset.bytesPerPixel() == 1 ? tileset.palette().data() : nullptr, tileset.tileWidth(),
          tileset.tileHeight(), tileset.tileCount());
    return true;
}

void CTileImageCache::freeAll()
{
    for (int32_t i = 0; i < images_.size(); ++i)
        if (images_[i] != 0) {
            gfx.gfxFreeImage(images_[i]);
            images_[i] = 0;
        }
    tileCount_ = 0;
    tileWidth_ = 0;
    tileHeight_ = 0;
    images_.clear();
}

void CTileImageCache::blitTile(int32_t x, int32_t y, int32_t index) const
{
    if (tileWidth_ != 0 && tileHeight_ != 0 && index >= 0 && index < tileCount_)
        gfx.gfxBlitImage(images_[index], x, y, true);
}
