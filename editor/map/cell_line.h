// The cells of a straight line between two cells, as a pen dragged from one
// to the other passes them: one cell a step along the longer axis, the
// shorter axis stepping where the exact line crosses half a cell, so that
// successive cells touch at an edge or a corner. Used to join the pointer's
// positions of a drag, which arrive far apart when the hand moves fast.
#pragma once

#include <cstdint>
#include <cstdlib>

// Calls visit(x, y) for every cell from (x0, y0) to (x1, y1), both included,
// in order from the first. The arithmetic is 64-bit, so any two 32-bit cells
// are joined without overflow; the walk takes one step per cell of the
// longer axis.
template <typename Visit>
void walkCellLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit&& visit)
{
    const int64_t dx = std::llabs(int64_t{x1} - x0);
    const int64_t dy = -std::llabs(int64_t{y1} - y0);
    const int32_t sx = x0 < x1 ? 1 : -1;
    const int32_t sy = y0 < y1 ? 1 : -1;
    int64_t error = dx + dy;
    int32_t x = x0;
    int32_t y = y0;
    for (;;) {
        visit(x, y);
        if (x == x1 && y == y1)
            return;
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}
