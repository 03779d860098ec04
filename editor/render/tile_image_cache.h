// One driver image per tile of a tileset, so that drawing a tile is one blit.
#pragma once

#include "editor/render/gfx_api.h"
#include "editor/render/grow_array.h"

#include <cstdint>

class CTileset;

class CTileImageCache {
public:
    CTileImageCache() = default;
    ~CTileImageCache() { freeAll(); }
    CTileImageCache(const CTileImageCache&) = delete;
    CTileImageCache& operator=(const CTileImageCache&) = delete;

    // data holds count tiles one after the other: input pixels without a
    // palette, one index a pixel with one (index 0 see-through). A size or
    // count below 1, or no data, leaves the cache as it is.
    void build(const void* data, const uint8_t* palette, int32_t tileWidth, int32_t tileHeight, int32_t count);
    bool buildFromTileset(const CTileset& tileset);
    void freeAll();
    // Nothing for an empty cache or an index outside 0..tileCount-1.
    void blitTile(int32_t x, int32_t y, int32_t index) const;

    int32_t tileWidth() const { return tileWidth_; }
    int32_t tileHeight() const { return tileHeight_; }
    int32_t tileCount() const { return tileCount_; }
    const CGrowArray& images() const { return images_; }

private:
    int32_t tileWidth_ = 0;
    int32_t tileHeight_ = 0;
    int32_t tileCount_ = 0;
    CGrowArray images_;
};
