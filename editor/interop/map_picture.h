// A picture of a map drawn the way the map view draws it at scroll 0 with
// parallax 1: layers in render-string order, the first one named with tile 0,
// every later one without; tile pixels see-through, half-transparent or
// opaque by the driver's alpha rule; the overlays darken every other pixel
// of a marked cell. Written as PNG a band of tile rows at a time.
#pragma once

#include "editor/interop/interop_error.h"
#include "editor/interop/png_rows.h"

#include <cstdint>
#include <functional>
#include <string>

class CMap;
class CTileset;

struct MapPictureOptions {
    bool layers[6] = {true, true, true, true, true, true};  // layer i is drawn
    bool obstructions = false;
    bool zones = false;
    bool entities = false;
    // The part of the map, in tiles; a width of 0 means the whole map.
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // zlib level of the PNG; pictures are large, so fast by default.
    int level = 1;
    // Told after each band with the pixel rows done and the total.
    std::function<void(int64_t rowsDone, int64_t rows)> progress;
};

// The R, G, B, A bytes of a tile pixel as the tile images hold it: palette
// index 0 is transparent, other indices take their palette colour times 4.
void tilePixelRgba(const CTileset& tileset, const uint8_t* source, uint8_t* out);

// Draws the picture into sink. False with the reason in error.
bool renderMapPicture(const CMap& map, const CTileset& tileset, const MapPictureOptions& options,
                      const PngSink& sink, InteropError& error);
// The same into a file, replaced only when every byte is on disk.
bool renderMapPictureFile(const CMap& map, const CTileset& tileset, const MapPictureOptions& options,
                          const std::string& path, InteropError& error);
