// tix-demo: writes the small demo tileset that the demo map names, drawn
// here from simple shapes so the run folder opens a real map at once.
#include "editor/tileset/tileset.h"
#include "tools/tool_command.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Draws 32 tiles of 16x16 RGBA pixels in memory and saves them as one tileset. The tileset is
// sized first; then drawTile wraps each tile's pixel block in a TileCanvas and paints grounds,
// discs and boxes on it, later shapes covering earlier ones. Tile numbers are shared with fillDemo
// in the map commands, which places 1 to 6, 10 to 16, 20 and 21, so a drawing must keep its
// number.
int runDemoTileset(const std::vector<std::string>& args);

const ToolCommand kDemoTileset = {"tix-demo", "OUT", "write the demo tileset (32 tiles of 16x16)", runDemoTileset};
const ToolCommandRegistration registerDemoTileset(kDemoTileset);

constexpr int32_t kSide = 16;
constexpr int32_t kTiles = 32;

struct Rgba {
    uint8_t r, g, b, a;
};

// The same speckle on every build.
uint32_t noise(uint32_t tile, uint32_t x, uint32_t y)
{
    uint32_t h = tile * 374761393u + x * 668265263u + y * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

class TileCanvas {
public:
    // Borrows a raw pointer into the tileset, so the canvas must not outlive it. The tile number
    // is kept only to seed the speckle.
    TileCanvas(CTileset& tileset, int32_t tile) : pixels_(tileset.tilePixels(tile)), tile_(tile) {}

    void set(int32_t x, int32_t y, Rgba c)
    {
        if (x < 0 || y < 0 || x >= kSide || y >= kSide)
            return;
        // Rows are packed at kSide pixels of 4 bytes, which holds only because runDemoTileset asks
        // resetTiles for that depth and size.
        uint8_t* p = pixels_ + (y * kSide + x) * 4;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
    // A ground colour with a light speckle of +-spread per channel.
    void ground(Rgba base, int spread)
    {
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                // The remainder is cast to int before the subtraction, or small values would wrap
                // as unsigned. With spread 10 it is 0 to 20, so d runs from -10 to 10. One d
                // serves all three channels, which shifts brightness and leaves the hue nearly
                // alone.
                const int d = static_cast<int>(noise(tile_, x, y) % (2 * spread + 1)) - spread;
                set(x, y, {clamp(base.r + d), clamp(base.g + d), clamp(base.b + d), 255});
            }
    }
    void disc(int32_t cx, int32_t cy, int32_t radius, Rgba c)
    {
        for (int32_t y = cy - radius; y <= cy + radius; ++y)
            for (int32_t x = cx - radius; x <= cx + radius; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    set(x, y, c);
    }
    void box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgba c)
    {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                set(x, y, c);
    }

private:
    static uint8_t clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
    uint8_t* pixels_;
    int32_t tile_;
};

constexpr Rgba kGrass{64, 148, 56, 255};
constexpr Rgba kSand{214, 190, 120, 255};
constexpr Rgba kWater{48, 96, 200, 255};

void drawTile(CTileset& tileset, int32_t tile)
{
    TileCanvas c(tileset, tile);
    switch (tile) {
    case 0:
        break;  // see-through
    case 1: c.ground(kGrass, 10); break;
    case 2: c.ground(kSand, 12); break;
    case 3:
        c.ground(kWater, 8);
        // Three ripples, each 3 pixels wide: x = 2, 7, 12 gives rows 7, 6, 5.
        for (int32_t x = 2; x < 14; x += 5)
            c.box(x, 5 + x % 3, x + 2, 5 + x % 3, {150, 190, 255, 255});
        break;
    case 4:
    case 5:
    case 6:  // grass variants: tufts of darker and lighter blades
        c.ground(kGrass, 10);
        for (int32_t i = 0; i < 5 + tile; ++i) {
            const int32_t x = static_cast<int32_t>(noise(tile, i, 99) % kSide);
            // y stays below 14, so a blade from y to y + 2 ends at row 15 at the latest and is not
            // clipped.
            const int32_t y = static_cast<int32_t>(noise(tile, 99, i) % (kSide - 2));
            const Rgba blade = tile == 5 ? Rgba{120, 190, 70, 255} : Rgba{36, 100, 36, 255};
            c.box(x, y, x, y + 2, blade);
        }
        break;
    case 10: case 11: case 12: case 13: case 14: case 15: {  // details over the ground
        static const Rgba kPetals[6] = {{230, 60, 60, 255}, {240, 220, 60, 255}, {240, 240, 240, 255},
                                        {180, 90, 220, 255}, {128, 128, 128, 255}, {96, 90, 84, 255}};
        const Rgba colour = kPetals[tile - 10];
        if (tile < 14) {  // a flower
            c.box(7, 8, 8, 13, {30, 110, 30, 255});
            c.disc(7, 6, 3, colour);
            c.disc(7, 6, 1, {250, 200, 40, 255});
        } else {  // a stone
            c.disc(8, 9, 5, colour);
            c.disc(6, 7, 2, {200, 200, 200, 255});
        }
        break;
    }
    case 16:  // a fence post with its rail
        c.box(0, 5, 15, 6, {140, 96, 50, 255});
        c.box(0, 10, 15, 11, {140, 96, 50, 255});
        // The post comes last so that it covers the rails, which run the full width to meet those
        // of neighbouring tiles.
        c.box(6, 2, 9, 15, {110, 70, 36, 255});
        break;
    case 20:
    case 21:  // treetops, round and pointed
        if (tile == 20) {
            c.disc(8, 8, 7, {24, 96, 30, 255});
            c.disc(6, 6, 3, {60, 140, 50, 255});
        } else {
            // The row widens by a pixel on each side every second y. At y = 1 the box runs from 8
            // to 7 and draws nothing; y = 2 fills 7 to 8 and y = 14 fills 1 to 14.
            for (int32_t y = 1; y < 15; ++y)
                c.box(8 - y / 2, y, 7 + y / 2, y, {20, 80, 40, 255});
        }
        break;
    default: {  // numbered test cards: a frame in a colour of its own
        // Each channel lands in 60 to 249, so the cast to a byte loses nothing. Tile 7 gives 241,
        // 169, 87.
        const Rgba colour{static_cast<uint8_t>(60 + (tile * 53) % 190), static_cast<uint8_t>(60 + (tile * 97) % 190),
                          static_cast<uint8_t>(60 + (tile * 31) % 190), 255};
        c.box(0, 0, 15, 15, colour);
        c.box(2, 2, 13, 13, {0, 0, 0, 0});
        // The tile number in binary, lowest bit leftmost: tile 7 gets bars at x = 3, 5 and 7. Five
        // bits are enough for numbers up to 31.
        for (int32_t bit = 0; bit < 5; ++bit)
            if (tile & (1 << bit))
                c.box(3 + bit * 2, 7, 3 + bit * 2, 9, colour);
        break;
    }
    }
}

int runDemoTileset(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return toolUsage(kDemoTileset);
    CTileset tileset;
    if (!tileset.resetTiles(4, kSide, kSide, kTiles))
        return toolFail(args[0], "no memory for the demo tiles");
    for (int32_t tile = 0; tile < kTiles; ++tile)
        drawTile(tileset, tile);
    if (!tileset.save(args[0]))
        return toolFail(args[0], tileset.lastError());
    return 0;
}

}  // namespace
