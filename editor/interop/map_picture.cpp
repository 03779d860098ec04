/*
 * Draws a region of a map into a PNG, one row of tiles at a time, so memory grows with the
 * picture's width but not its height. Tiles are first converted to RGBA with each pixel either
 * opaque or absent, which lets layers be stacked by plain copying. For each map row the visible
 * layers go into a cleared band, then the obstruction, zone and entity marks, and the band is
 * passed to the PNG writer. The file variant supplies a sink that writes to a replacing file, and
 * commits it only once the whole picture has succeeded.
 */
#include "editor/interop/map_picture.h"

#include "editor/map/map.h"
#include "editor/tileset/replacing_file.h"
#include "editor/tileset/tileset.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <limits>
#include <vector>

namespace {

// The driver's alpha rule, settled once per tileset: below 32 a pixel is
// never drawn, from 32 to 224 on the pixels whose row plus column is odd,
// above that always. Drawn pixels are opaque in the picture.
struct DrawTiles {
    int32_t width = 0;
    int32_t height = 0;
    int32_t count = 0;
    std::vector<uint8_t> rgba;    // count tiles of width x height x 4
    std::vector<uint8_t> opaque;  // 1 when every pixel of the tile is drawn
    std::vector<uint8_t> empty;   // 1 when none is

    const uint8_t* tile(int32_t t) const { return rgba.data() + static_cast<size_t>(t) * width * height * 4; }
};

bool makeDrawTiles(const CTileset& ts, DrawTiles& d)
{
    d.width = ts.tileWidth();
    d.height = ts.tileHeight();
    // Without pixels the count is 0, so every cell later fails the range test and the layers draw
    // nothing.
    d.count = ts.pixels() ? ts.tileCount() : 0;
    const size_t tilePixels = static_cast<size_t>(d.width) * d.height;
    try {
        d.rgba.assign(tilePixels * 4 * d.count, 0);
        d.opaque.assign(d.count, 0);
        d.empty.assign(d.count, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const size_t depth = ts.bytesPerPixel();
    for (int32_t t = 0; t < d.count; ++t) {
        const uint8_t* source = ts.tilePixels(t);
        uint8_t* out = d.rgba.data() + tilePixels * 4 * t;
        size_t drawn = 0;
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) {
                uint8_t px[4];
                tilePixelRgba(ts, source + (static_cast<size_t>(y) * d.width + x) * depth, px);
                // Alpha 100 is drawn at column 1, row 0 but not at column 0, row 0. The
                // coordinates are those inside the tile, so the pattern starts afresh in each one.
                const bool draw = px[3] >= 225 || (px[3] >= 32 && (x + y) % 2 == 1);
                uint8_t* o = out + (static_cast<size_t>(y) * d.width + x) * 4;
                if (draw) {
                    o[0] = px[0];
                    o[1] = px[1];
                    o[2] = px[2];
                    o[3] = 255;
                    ++drawn;
                }
            }
        // These flags let the renderer copy whole rows of a fully drawn tile and skip an empty one
        // without looking at its pixels.
        d.opaque[t] = drawn == tilePixels;
        d.empty[t] = drawn == 0;
    }
    return true;
}

// Every other pixel of the cell in black, the way the view's shade marks a
// cell.
void markCell(uint8_t* band, size_t stride, int32_t left, int32_t cw, int32_t ch)
{
    for (int32_t y = 0; y < ch; ++y) {
        uint8_t* row = band + y * stride + static_cast<size_t>(left) * 4;
        // Even rows start at column 1 and odd rows at 0, so the black pixels are those whose row
        // plus column is odd. Marking a cell twice gives the same result as once.
        for (int32_t x = (y + 1) % 2; x < cw; x += 2) {
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            p[0] = 0;
            p[1] = 0;
            p[2] = 0;
            p[3] = 255;
        }
    }
}

}  // namespace

void tilePixelRgba(const CTileset& tileset, const uint8_t* source, uint8_t* out)
{
    if (tileset.bytesPerPixel() == 1) {
        const uint8_t index = source[0];
        // The palette holds three bytes per colour. Scaling by 4 turns 63 into 252; a value of 64
        // would wrap to 0. Index 0 is the transparent one.
        const uint8_t* entry = tileset.palette().data() + 3 * index;
        out[0] = static_cast<uint8_t>(entry[0] * 4);
        out[1] = static_cast<uint8_t>(entry[1] * 4);
        out[2] = static_cast<uint8_t>(entry[2] * 4);
        out[3] = index == 0 ? 0 : 255;
        return;
    }
    std::memcpy(out, source, 4);
}

bool renderMapPicture(const CMap& map, const CTileset& tileset, const MapPictureOptions& options,
                      const PngSink& sink, InteropError& error)
{
    const int32_t tw = tileset.tileWidth();
    const int32_t th = tileset.tileHeight();
    if (tw < 1 || th < 1) {
        error.set("", "the tileset has no tile size");
        return false;
    }
    int32_t rx = options.x;
    int32_t ry = options.y;
    int32_t rw = options.width;
    int32_t rh = options.height;
    // A width of 0 selects the whole map, whatever the other three values are.
    if (rw == 0) {
        rx = 0;
        ry = 0;
        rw = map.width();
        rh = map.height();
    }
    // Subtracting instead of adding avoids overflow with large inputs. On a map 100 wide, a region
    // of 20 may start at 80 at most; a region wider than the map makes the limit negative and is
    // refused.
    if (rx < 0 || ry < 0 || rw < 1 || rh < 1 || rx > map.width() - rw || ry > map.height() - rh) {
        error.set("", "the region " + std::to_string(rx) + "," + std::to_string(ry) + "," + std::to_string(rw) + "," +
                std::to_string(rh) + " is not inside the map of " + std::to_string(map.width()) + "x" +
                std::to_string(map.height()) + " tiles");
        return false;
    }
    // Computed in 64 bits, since the product of two 32-bit sizes may not fit before the limit is
    // tested.
    const int64_t pictureW = int64_t{rw} * tw;
    const int64_t pictureH = int64_t{rh} * th;
    if (pictureW > std::numeric_limits<int32_t>::max() || pictureH > std::numeric_limits<int32_t>::max()) {
        error.set("", "the picture would be " + std::to_string(pictureW) + "x" + std::to_string(pictureH) +
                " pixels, more than PNG holds");
        return false;
    }
    DrawTiles tiles;
    if (!makeDrawTiles(tileset, tiles)) {
        error.set("", "not enough memory for the tile images");
        return false;
    }
    const size_t stride = static_cast<size_t>(pictureW) * 4;
    std::vector<uint8_t> band;
    try {
        band.resize(stride * th);
    } catch (const std::bad_alloc&) {
        error.set("", "not enough memory for a band of " + std::to_string(pictureW) + "x" + std::to_string(th) + " pixels");
        return false;
    }
    CPngRowWriter png;
    if (!png.begin(static_cast<uint32_t>(pictureW), static_cast<uint32_t>(pictureH), sink, options.level)) {
        error.set("", png.lastError());
        return false;
    }

    // The layers in the view's order, each with whether it leaves tile 0 out.
    struct Pass {
        int32_t layer;
        bool skipZero;
    };
    std::vector<Pass> passes;
    int32_t layersDrawn = 0;
    for (const char* c = map.renderString(); *c; ++c)
        if (*c >= '1' && *c <= '6') {
            const int32_t layer = *c - '1';
            if (layer < map.layerCount() && options.layers[layer])
                passes.push_back({layer, layersDrawn != 0});
            // Counted even when the layer is switched off or absent, so hiding one does not alter
            // how the others draw. With "12" and layer 1 hidden, layer 2 still leaves out tile 0.
            ++layersDrawn;
        }

    const size_t tileRow = static_cast<size_t>(tw) * 4;
    for (int32_t row = ry; row < ry + rh; ++row) {
        // Pixels no layer covers stay fully transparent, and nothing carries over from the
        // previous row.
        std::memset(band.data(), 0, band.size());
        for (const Pass& pass : passes) {
            LayerInfo info{};
            map.getLayerInfo(info, pass.layer);
            const uint16_t* cells = map.layerTiles(pass.layer);
            // A layer may be smaller than the map, so rows below it and, through end, columns
            // beyond it are left out.
            if (!cells || row >= info.height)
                continue;
            const uint16_t* line = cells + static_cast<size_t>(row) * info.width;
            const int32_t end = std::min<int32_t>(rx + rw, info.width);
            for (int32_t col = rx; col < end; ++col) {
                const uint16_t t = line[col];
                // The range test also keeps a cell naming a tile the tileset lacks from reading
                // past the converted images.
                if ((pass.skipZero && t == 0) || t >= tiles.count || tiles.empty[t])
                    continue;
                const uint8_t* src = tiles.tile(t);
                uint8_t* dst = band.data() + static_cast<size_t>(col - rx) * tileRow;
                if (tiles.opaque[t]) {
                    for (int32_t y = 0; y < th; ++y)
                        std::memcpy(dst + y * stride, src + y * tileRow, tileRow);
                    continue;
                }
                // Absent pixels let the layers below show through; no blending is needed, as alpha
                // is either 0 or 255 here.
                for (int32_t y = 0; y < th; ++y) {
                    const uint8_t* s = src + y * tileRow;
                    uint8_t* d = dst + y * stride;
                    for (int32_t x = 0; x < tw; ++x)
                        if (s[x * 4 + 3] != 0)
                            std::memcpy(d + x * 4, s + x * 4, 4);
                }
            }
        }
        // Marks come after all layers so that no tile can cover them.
        for (int32_t col = rx; col < rx + rw; ++col) {
            const bool marked = (options.obstructions && map.isObstructed(col, row)) ||
                                (options.zones && map.zoneAt(col, row) != 0);
            if (marked)
                markCell(band.data(), stride, (col - rx) * tw, tw, th);
        }
        if (options.entities)
            for (int32_t i = 0; i < map.entityCount(); ++i) {
                EntityInfo e{};
                map.getEntity(e, i);
                // Entities outside the region are skipped, since their column would fall outside
                // the band.
                if (e.tileY == row && e.tileX >= rx && e.tileX < rx + rw)
                    markCell(band.data(), stride, (e.tileX - rx) * tw, tw, th);
            }
        if (!png.writeRows(band.data(), static_cast<uint32_t>(th))) {
            error.set("", png.lastError());
            return false;
        }
        if (options.progress)
            options.progress(int64_t{row - ry + 1} * th, pictureH);
    }
    if (!png.finish()) {
        error.set("", png.lastError());
        return false;
    }
    return true;
}

bool renderMapPictureFile(const CMap& map, const CTileset& tileset, const MapPictureOptions& options,
                          const std::string& path, InteropError& error)
{
    CReplacingFile file(path);
    if (!file.open()) {
        error.set(path, "cannot write the file: " + file.errorString());
        return false;
    }
    const PngSink sink = [&file](const uint8_t* data, size_t size) {
        file.write(data, size);
        return true;
    };
    // The renderer has already filled in the error, and returning here leaves the file
    // uncommitted.
    if (!renderMapPicture(map, tileset, options, sink, error))
        return false;
    if (!file.commit()) {
        error.set(path, "cannot write the file: " + file.errorString());
        return false;
    }
    return true;
}
