// The marks of obstructed and zoned cells in the map view: each drawn with a
// dark and a light outline so it shows over dark and bright tiles alike; a
// zone has its own colour and, where the cell has room, its number.
#pragma once

#include <cstdint>

// The colour of zone 1..255 as 0xRRGGBB: hues a golden-ratio step apart, so
// neighbouring numbers differ most.
uint32_t zoneColour(int32_t zone);

// A cell of cw x ch view pixels at (x, y) of the screen image.
void drawObstructionMark(int32_t x, int32_t y, int32_t cw, int32_t ch);
void drawZoneMark(int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t zone);

// Cells smaller than this in either direction get no number.
constexpr int32_t kZoneNumberRoom = 8;
