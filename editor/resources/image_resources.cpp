// The tool-bar strip 105 and the program icon 102, drawn as character art.
// Each character names one of the 16 colours of the palette below.
#include "editor/resources/resource_tables.h"
#include "editor/resources/resources.h"

#include "platform/winsys/resources.h"

#include <cstring>

namespace {

// Draws the tool-bar strip and the program icon from character art into two static buffers of
// palette indices, one byte a pixel, and registers them with the window system.
// registerImageResources is the way in: its first call runs drawStrip, which fills both buffers
// through colourOf, and the resources then point at those buffers and at this palette. The strip
// is one wide bitmap, with image n starting at column n * kSide. The pictures for modes, layers
// and tools come in a normal and an edited form at fixed places in it.
const uint32_t kPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// '.' is the button face (silver); the letters follow the palette order.
uint8_t colourOf(char c)
{
    // The letters k to t give 0 to 6 in palette order, but 'd' gives 8, because 7 is silver and is
    // reached only through the default.
    switch (c) {
    case 'k': return 0;   // black
    case 'r': return 1;   // dark red
    case 'g': return 2;   // dark green
    case 'o': return 3;   // olive
    case 'n': return 4;   // navy
    case 'p': return 5;   // purple
    case 't': return 6;   // teal
    case 'd': return 8;   // grey
    case 'R': return 9;   // red
    case 'G': return 10;  // green
    case 'Y': return 11;  // yellow
    case 'B': return 12;  // blue
    case 'M': return 13;  // magenta
    case 'C': return 14;  // cyan
    case 'W': return 15;  // white
    // Catches '.' and any character without a case, so a mistyped letter in the art shows as a
    // silver pixel instead of failing.
    default: return 7;    // silver
    }
}

using Art = const char* [16];

// An art table needs 16 rows of at least 16 characters. The drawing loops read that many without
// checking, so a short string would be read past its end and a missing row would be a null
// pointer.
const Art kNew = {
    "................", "...kkkkkkkk.....", "...kWWWWWWkk....", "...kWWWWWWkWk...",
    "...kWWWWWWkkkk..", "...kWWWWWWWWWk..", "...kWWWWWWWWWk..", "...kWWWWWWWWWk..",
    "...kWWWWWWWWWk..", "...kWWWWWWWWWk..", "...kWWWWWWWWWk..", "...kWWWWWWWWWk..",
    "...kWWWWWWWWWk..", "...kWWWWWWWWWk..", "...kkkkkkkkkkk..", "................",
};
const Art kOpen = {
    "................", "................", "..kkkk..........", ".kYYYYk.........",
    ".kYYYYYkkkkkkk..", ".kYYYYYYYYYYYk..", ".kYYkkkkkkkkkkkk", ".kYkoooooooooook",
    ".kYkooooooooook.", ".kkoooooooooook.", ".kkooooooooook..", ".koooooooooook..",
    ".kkkkkkkkkkkk...", "................", "................", "................",
};
const Art kSave = {
    "................", ".kkkkkkkkkkkkkk.", ".knnWWWWWWWWnnk.", ".knnWWWWWWWWnnk.",
    ".knnWWWWWWWWnnk.", ".knnWWWWWWWWnnk.", ".knnnnnnnnnnnnk.", ".knnnnnnnnnnnnk.",
    ".knnnddddddnnnk.", ".knnnddddddnnnk.", ".knnndkkdddnnnk.", ".knnndkkdddnnnk.",
    ".knnnddddddnnnk.", "..kkkkkkkkkkkkk.", "................", "................",
};
// Like the other pictures that also have an edited form, this one leaves its surroundings as '.',
// since only those pixels are recoloured by drawEditedArt.
const Art kObstruction = {
    "................", ".....kkkkkk.....", "...kkRRRRRRkk...", "..kRRRRRRRRRRk..",
    "..kRRRRRRRRRRk..", ".kRRRRRRRRRRRRk.", ".kRRRRRRRRRRRRk.", ".kRWWWWWWWWWWRk.",
    ".kRWWWWWWWWWWRk.", ".kRRRRRRRRRRRRk.", ".kRRRRRRRRRRRRk.", "..kRRRRRRRRRRk..",
    "..kRRRRRRRRRRk..", "...kkRRRRRRkk...", ".....kkkkkk.....", "................",
};
const Art kZones = {
    "................", ".tttttttttttttt.", ".tCCCCCCCCCCCCt.", ".tCkkkkkkkkkkCt.",
    ".tCkkkkkkkkkkCt.", ".tCCCCCCCkkkCCt.", ".tCCCCCCkkkCCCt.", ".tCCCCCkkkCCCCt.",
    ".tCCCCkkkCCCCCt.", ".tCCCkkkCCCCCCt.", ".tCCkkkCCCCCCCt.", ".tCkkkkkkkkkkCt.",
    ".tCkkkkkkkkkkCt.", ".tCCCCCCCCCCCCt.", ".tttttttttttttt.", "................",
};
const Art kEntities = {
    "................", "......kkkk......", ".....kooook.....", ".....kooook.....",
    ".....kooook.....", "......kkkk......", "....kkBBBBkk....", "...kBBBBBBBBk...",
    "...kBkBBBBkBk...", "...kBkBBBBkBk...", "...kokBBBBkok...", "....kkBBBBkk....",
    ".....knkknk.....", ".....knkknk.....", ".....kkk.kkk....", "................",
};
// The tools: a pencil, a paint bucket pouring, a filled rectangle.
const Art kPen = {
    "................", "...........kk...", "..........kRRk..", ".........kWkRk..",
    "........kYYWkk..", ".......kYYYk....", "......kYYYk.....", ".....kYYYk......",
    "....kYYYk.......", "...kYYYk........", "..koYYk.........", "..kooko.........",
    "..kkk...........", "..k.............", "................", "................",
};
const Art kFill = {
    "................", "......kk........", ".....kWWk.......", "....kWWWWk......",
    "...kWWWWWWk.....", "..kkkkkkkkkk....", "..kBBBBBBBBkB...", "..kBBBBBBBBkBB..",
    "...kBBBBBBk.BB..", "....kBBBBk..BB..", ".....kkkk...BB..", "............B...",
    "..BBBBBBBBBBBB..", "..BBBBBBBBBBBB..", "................", "................",
};
// The small mark at the lower right reaches the last row at column 13. In the edited form that
// black pixel stays and interrupts the red frame there, because only '.' pixels turn into frame.
const Art kRectangle = {
    "................", "................", "..kkkkkkkkkkkk..", "..kGGGGGGGGGGk..",
    "..kGGGGGGGGGGk..", "..kGGGGGGGGGGk..", "..kGGGGGGGGGGk..", "..kGGGGGGGGGGk..",
    "..kGGGGGGGGGGk..", "..kGGGGGGGGGGk..", "..kGGGGGGGGGGk..", "..kkkkkkkkkkkk..",
    "................", ".............k..", "............kWk.", ".............k..",
};

// Digits 1-6, 5 x 7.
const char* const kDigits[6][7] = {
    {"..k..", ".kk..", "..k..", "..k..", "..k..", "..k..", ".kkk."},
    {".kkk.", "k...k", "....k", "...k.", "..k..", ".k...", "kkkkk"},
    {"kkkkk", "...k.", "..k..", "...k.", "....k", "k...k", ".kkk."},
    {"...k.", "..kk.", ".k.k.", "k..k.", "kkkkk", "...k.", "...k."},
    {"kkkkk", "k....", "kkkk.", "....k", "....k", "k...k", ".kkk."},
    {"..kk.", ".k...", "k....", "kkkk.", "k...k", "k...k", ".kkk."},
};

// The art tables and the fixed coordinates in drawLayerImage assume a side of 16, so
// kToolbarImageSize cannot change without redrawing them.
constexpr int32_t kSide = kToolbarImageSize;
constexpr int32_t kStripWidth = kSide * kToolbarImageCount;

// Static storage, because the registered resource is given a pointer to it. It starts as all
// zeros, which is black in the palette, so an image number that drawStrip leaves out would show as
// a black square.
uint8_t strip[kSide][kStripWidth];
uint8_t icon[kSide][kSide];

// Sets one pixel of one image in the strip: image 3, x 5, y 4 is row 4, column 3 * 16 + 5 = 53.
// Nothing is checked, and an x of 16 would land in the next image.
void put(int32_t image, int32_t x, int32_t y, uint8_t colour)
{
    strip[y][image * kSide + x] = colour;
}

void drawArt(int32_t image, const Art& art)
{
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            put(image, x, y, colourOf(art[y][x]));
}

// A layer: a tile-like square with its number. Being edited it turns yellow
// with a red frame and a red number, and a pencil stroke marks the corner.
void drawLayerImage(int32_t image, int32_t layer, bool edited)
{
    // The four colours are picked once, so both forms share the drawing steps below. Later steps
    // paint over earlier ones, which makes their order part of the picture.
    const uint8_t face = colourOf('.');
    const uint8_t frame = edited ? colourOf('R') : colourOf('g');
    const uint8_t fill = edited ? colourOf('Y') : colourOf('G');
    const uint8_t ink = edited ? colourOf('R') : colourOf('k');
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            // The square covers 2 to 13 in both directions, with a frame one pixel wide;
            // everything outside it keeps the button face.
            uint8_t c = face;
            if (x >= 2 && x <= 13 && y >= 2 && y <= 13)
                c = (x == 2 || x == 13 || y == 2 || y == 13) ? frame : fill;
            put(image, x, y, c);
        }
    // A second sheet peeking out behind: the layer stack.
    for (int32_t i = 4; i <= 14; ++i) {
        // Column 14 and row 14 lie just outside the square's frame at 13. Starting at 4, two
        // pixels below the square's top, makes the grey line look like a sheet shifted down and to
        // the right.
        put(image, 14, i, colourOf('d'));
        put(image, i, 14, colourOf('d'));
    }
    // layer counts from 0 while the digits start at 1, so layer 0 shows "1"; it must stay within 0
    // to 5. The digit covers columns 5 to 9 and rows 4 to 10, well inside the frame.
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 5; ++x)
            if (kDigits[layer][y][x] == 'k')
                put(image, 5 + x, 4 + y, ink);
    // Three black pixels at (1,3), (2,2) and (3,1). The middle one replaces the frame's corner, so
    // this has to come after the square.
    if (edited)
        for (int32_t i = 0; i < 3; ++i)
            put(image, 1 + i, 3 - i, colourOf('k'));
}

// Being edited: the same picture on a yellow face with a red frame.
void drawEditedArt(int32_t image, const Art& art)
{
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
            uint8_t c = colourOf(art[y][x]);
            // Tests the character and not its colour, so only '.' becomes yellow, or red on the
            // outermost ring; the drawn parts keep their colours even where they touch the edge.
            if (art[y][x] == '.')
                c = edge ? colourOf('R') : colourOf('Y');
            put(image, x, y, c);
        }
}

// The program icon: a little map of grass, water and a path.
const Art kIcon = {
    "kkkkkkkkkkkkkkkk", "kGGGGGGBBGGGGGGk", "kGGgGGGBBGGGgGGk", "kGGGGGGBBGGGGGGk",
    "kGGGGGBBGGGGGGGk", "kGgGGGBBGGGoooGk", "kGGGGBBGGGGoooGk", "kooooBBooooooGGk",
    "kooooBBoooooGGGk", "kGGGBBGGGGGGGgGk", "kGGGBBGGGGGGGGGk", "kGGBBGGGkkGGGGGk",
    "kGgBBGGGkRkGGGGk", "kGGBBGGGGkGGGgGk", "kGBBGGGGGGGGGGGk", "kkkkkkkkkkkkkkkk",
};

// Fixes which picture has which number in the strip. Code that picks images by number depends on
// this order, so a new picture should not shift the existing ones.
void drawStrip()
{
    drawArt(0, kNew);
    drawArt(1, kOpen);
    drawArt(2, kSave);
    // An edited image sits 9 places after its normal one: layer index 2 is image 5, and image 14
    // while edited. The mode pictures keep the same distance, 9 to 11 and 18 to 20.
    for (int32_t layer = 0; layer < 6; ++layer) {
        drawLayerImage(3 + layer, layer, false);
        drawLayerImage(12 + layer, layer, true);
    }
    drawArt(9, kObstruction);
    drawArt(10, kZones);
    drawArt(11, kEntities);
    drawEditedArt(18, kObstruction);
    drawEditedArt(19, kZones);
    drawEditedArt(20, kEntities);
    // The tools take six places from kToolImageFirst, the normal three and then the edited three,
    // so the distance between the forms is 3 here, not 9. kToolbarImageCount must cover
    // kToolImageFirst + 5.
    const Art* const tools[] = {&kPen, &kFill, &kRectangle};
    for (int32_t i = 0; i < 3; ++i) {
        drawArt(kToolImageFirst + i, *tools[i]);
        drawEditedArt(kToolImageFirst + 3 + i, *tools[i]);
    }
    // The icon has a buffer of its own, so it is filled directly; put writes only to the strip.
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            icon[y][x] = colourOf(kIcon[y][x]);
}

}  // namespace

bool registerImageResources()
{
    // The initialiser of a static local runs once, on the first call, so the buffers are filled
    // before anything is registered and a repeated call registers again without redrawing.
    static const bool drawn = (drawStrip(), true);
    (void)drawn;
    winsys::BitmapResource toolbar;
    toolbar.width = kStripWidth;
    toolbar.height = kSide;
    toolbar.palette = kPalette;
    toolbar.paletteSize = 16;
    toolbar.pixels = strip;
    // Starts as a copy to take over the height and palette, both the same for the icon; only the
    // width and the pixels differ.
    winsys::BitmapResource programIcon = toolbar;
    programIcon.width = kSide;
    programIcon.pixels = icon;
    // Both results are stored before they are combined, so a refused tool bar does not keep the
    // icon from being registered.
    const bool a = winsys::registerBitmap(IDB_TOOLBAR, toolbar);
    const bool b = winsys::registerIcon(IDI_PROGRAM, programIcon);
    return a && b;
}
