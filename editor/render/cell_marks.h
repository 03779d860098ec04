// The marks of obstructed and zoned cells in the map view: each drawn with a
// dark and a light outline so it shows over dark and bright tiles alike; a
// zone has its own colour and, where the cell has room, its number.
#pragma once

#include <cstdint>

// The colour of zone 1..255 as 0xRRGGBB: hues a golden-ratio step apart, so
// neighbouring numbers differ most.
uint32_t zoneColour(int32_t zone);

// A cell of cw x ch view pixels at (x, y) of the screen image. A view shows
// thousands of marks a frame, so each mark is made once per cell size and
// driver as a few solid driver images and then blitted; the pixels are those
// of the filled rectangles below.
void drawObstructionMark(int32_t x, int32_t y, int32_t cw, int32_t ch);
void drawZoneMark(int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t zone);

// The same marks as filled rectangles on the screen image, one driver call
// each: what the images are made to show, and the way of marks too large to
// keep as images.
void fillObstructionMark(int32_t x, int32_t y, int32_t cw, int32_t ch);
void fillZoneMark(int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t zone);

// Cells smaller than this in either direction get no number.
constexpr int32_t kZoneNumberRoom = 8;
