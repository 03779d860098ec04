// The map tools beyond the one-cell pen: a fill of the 4-connected region
// of equal cells, a filled rectangle, one tile replaced by another, and the
// renumbering that keeps every cell on its picture when the tileset gains or
// loses a tile. Each writes through CMap's mutators, so the map's watcher
// (the undo history) sees every cell it changes.
//
// Planes are numbered like the edit modes: 0-5 the tile layers (in each
// layer's own size), 6 the obstructions (compared as set or clear), 7 the
// zones. A cell outside the plane changes nothing.
#pragma once

#include <cstdint>

class CMap;

// The region of cells equal to the one at (x, y), joined through their
// edges, becomes value. The number of cells filled; 0 when the cell already
// holds the value or lies outside the plane. No recursion: the spans still
// to visit wait on a heap stack.
int64_t fillRegion(CMap& map, int32_t plane, int32_t x, int32_t y, uint16_t value);

// The rectangle with the corners (x0, y0) and (x1, y1), both inside it and
// in any order, becomes value, cut to the plane. The number of cells set.
int64_t fillRectangle(CMap& map, int32_t plane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t value);

// Cells of tile `from` on the layer (-1: on every layer) become `to`; the
// number of cells replaced.
int64_t replaceTile(CMap& map, uint16_t from, uint16_t to, int32_t layer);

// Whether the view draws tile 0 of the layer: the first layer of the render
// string does, and so does a layer it does not draw at all; the layers drawn
// over it leave tile 0 out (their empty cells).
bool layerShowsTileZero(const CMap& map, int32_t layer);

// The render string with layer (0-5) named in it, drawn above the layers
// it already names: its digit goes after the last digit, so letters after
// that one keep their place after the layers, and at the front when the
// string names no layer. A string that names the layer already stays.
// False when the digit does not fit (out keeps the string as it was).
bool renderStringWithLayer(const char* render, int32_t layer, char (&out)[20]);

// One layer more, as Edit/Add Layer makes it: the map's size, empty, the
// default layer record (parallax 1/1, opaque, HLine 0), shown, and named in
// the render string. One change for the map's watcher.
enum class AddLayerResult {
    kAdded,
    kUnnamed,    // added, but the render string is full: the view does not draw it
    kAllLayers,  // the map has its six layers already; nothing changed
    kNoMemory,   // nothing changed
};
AddLayerResult addLayer(CMap& map);

// Cells on the tile on every layer; for tile 0, only on layers that show it.
int64_t countTileUses(const CMap& map, uint16_t tile);

// The tileset got a new tile at index: cells on it and later tiles move up
// by one (65535, which cannot move, stays), except the empty cells of the
// layers that leave tile 0 out. One change for the map's watcher.
void renumberForInsert(CMap& map, int32_t index);
// The tileset lost the tile at index: its cells become 0, cells on later
// tiles move down by one.
void renumberForDelete(CMap& map, int32_t index);
