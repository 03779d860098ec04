// Small TMX maps and tile images for the interchange tests, and a picture
// comparison that treats every fully transparent pixel alike.
#pragma once

#include "editor/interop/png_rows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tmx_fixture {

// A w x h picture of tiles of tw x th cut from `count` flat colours, tile i
// in colour i (opaque), laid out `columns` a row with the given margin and
// spacing; spare places stay transparent.
RgbaImage tileSheet(int32_t tw, int32_t th, int32_t count, int32_t columns, int32_t margin = 0, int32_t spacing = 0);
// The colour of tile i in tileSheet: R, G, B, A.
uint32_t sheetColour(int32_t i);
void savePng(const std::string& path, const RgbaImage& image);

std::string base64(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> littleEndian(const std::vector<uint32_t>& gids);
std::vector<uint8_t> zlibBytes(const std::vector<uint8_t>& raw, bool gzip);
std::vector<uint8_t> zstdBytes(const std::vector<uint8_t>& raw);

// An orthogonal map document around `body` (tilesets and layers).
std::string mapXml(int32_t w, int32_t h, int32_t tw, int32_t th, const std::string& body,
                   const std::string& extraAttributes = "");
// A tile layer with CSV cells.
std::string csvLayer(const std::string& name, int32_t w, int32_t h, const std::vector<uint32_t>& gids,
                     const std::string& extraAttributes = "");
std::string inlineTileset(uint32_t firstGid, const std::string& name, int32_t tw, int32_t th,
                          const std::string& image, int32_t iw, int32_t ih, const std::string& extra = "");

// Pixels that differ between two pictures (alpha 0 counts as one colour);
// -1 when their sizes differ.
int64_t pictureDifferences(const RgbaImage& a, const RgbaImage& b);
RgbaImage loadPng(const std::string& path);

}  // namespace tmx_fixture
