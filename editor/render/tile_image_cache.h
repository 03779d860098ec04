// One driver image per tile of a tileset, so that drawing a tile is one blit.
#pragma once

#include "editor/render/gfx_api.h"
#include "editor/render/gfx_image.h"
#include "editor/render/grow_array.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CTileset;

class CTileImageCache {
public:
    CTileImageCache() = default;
    ~CTileImageCache() { freeAll(); }
    CTileImageCache(const CTileImageCache&) = delete;
    CTileImageCache& operator=(const CTileImageCache&) = delete;

    // data holds count tiles one after the other: input pixels without a
    // palette, one index a pixel with one (index 0 see-through). A size or
    // count below 1, or no data, leaves the cache as it is. Every image is
    // made anew.
    void build(const void* data, const uint8_t* palette, int32_t tileWidth, int32_t tileHeight, int32_t count);
    // Makes the images of the tileset's tiles. Only the tiles whose pixels
    // changed since the last build from a tileset get new images; the others
    // keep theirs (following their tile when tiles were inserted or deleted).
    // A new tile size, depth or palette makes every image anew. Caches built
    // from the same tiles share their images, so a second cache of a tileset
    // costs no second copy.
    bool buildFromTileset(const CTileset& tileset);
    void freeAll();
    // Nothing for an empty cache or an index outside 0..tileCount-1. A tile
    // whose image the driver refused (beyond its memory for images, say)
    // shows the placeholder: its pixels are still the tileset's, edited and
    // saved like any other.
    void blitTile(int32_t x, int32_t y, int32_t index) const;

    int32_t tileWidth() const { return tileWidth_; }
    int32_t tileHeight() const { return tileHeight_; }
    int32_t tileCount() const { return tileCount_; }
    const CGrowArray& images() const { return images_; }

private:
    using Palette = std::array<uint8_t, 768>;

    static std::shared_ptr<const Palette> intern(const Palette& palette);
    bool storeGeometry(int32_t tileWidth, int32_t tileHeight, int32_t count, const uint8_t* palette);
    GfxHandle makeImage(const void* data, int32_t index);
    // The conversion buffer of a big tile is not kept beyond the build.
    void dropLargeBuffer();
    // Whether every tile has its image or the loaded driver refused it: a
    // refusal is not asked again until the tile's pixels change.
    bool settled() const;
    void drawPlaceholder(int32_t x, int32_t y) const;
    // The shared image of tile index under its stamp, made when no cache
    // holds it yet; release gives one up.
    GfxHandle acquire(const void* data, int32_t index, uint64_t stamp);
    void release(GfxHandle image, uint64_t stamp);
    bool buildShared(const CTileset& tileset);
    // True when the images were made from tiles of this tileset's size,
    // depth and palette, with a stamp for each.
    bool sameKind(const CTileset& tileset) const;
    bool replaceInPlace(const CTileset& tileset);
    bool rebuildChanged(const CTileset& tileset);
    void remember(const CTileset& tileset);

    int32_t tileWidth_ = 0;
    int32_t tileHeight_ = 0;
    int32_t tileCount_ = 0;
    CGrowArray images_;

    // What the images were made from: the palette mode's colours, and for a
    // build from a tileset its revision and the stamp of each tile's pixels,
    // under which its image is shared.
    bool paletted_ = false;
    std::array<uint32_t, 256> colours_{};
    Palette palette_{};
    std::shared_ptr<const Palette> sharedPalette_;
    bool sharing_ = false;
    uint64_t revision_ = 0;
    std::vector<uint64_t> stamps_;
    uint64_t newestStamp_ = 0;
    // One tile converted from palette indices.
    std::unique_ptr<uint32_t[]> converted_;
    // Shown for a tile without an image; made on first use, with the driver
    // of that time.
    mutable CGfxImage placeholder_;
    mutable uint32_t placeholderGeneration_ = 0;
};
