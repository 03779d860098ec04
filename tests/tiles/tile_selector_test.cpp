// The tile selector inside the running editor: geometry, picking, the context
// menu commands, scrolling and the main window's reaction.
#include "tests/tiles/editor_fixture.h"

#include "editor/resources/tileset_resource_ids.h"
#include "editor/tileset/tileset.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/scroll.h"
#include "platform/winsys/window_class.h"

namespace tiles_test {
namespace {

using namespace winsys;
using namespace tileset_ids;

// Drives the selector with clicks, menu commands and scroll bar requests, then reads the result
// back from window pixels, the scroll bar and the tileset's bytes. colourTiles gives the tiles
// known colours, so a pixel in a cell tells which tile is drawn there. With tiles of 16 x 16 a
// cell is 17 pixels wide and high, the last pixel being the gap. The cells start below a strip of
// kGridTop pixels, and the top row shifts which tiles they show. Right clicks queue a menu command
// first, and a command stays queued if no menu opens.
class TileSelectorTest : public EditorFixture {
protected:
    CTileSelector& sel() { return editor->tileSelector; }
    // Asks the window's scroll bar, not the selector, so tests can check that the bar and topRow()
    // agree.
    ScrollInfo scrollInfo()
    {
        ScrollInfo info;
        getScrollInfo(selector(), SB_VERT, info);
        return info;
    }
    // The example grid: 100 tiles of 16 x 16 in a client area of 170 x 200.
    void openExampleGrid()
    {
        openSelector();
        colourTiles();
        // 170 is ten cells of 17. Of the 200, the strip takes 32, and the 168 left hold nine whole
        // rows (153).
        setSelectorClient(170, 200);
    }
    // pos matters to the thumb request; the others are sent with 0.
    void scrollRequest(uint16_t request, int32_t pos = 0)
    {
        automation::scrollBarAction(selector(), SB_VERT, request, pos);
        pump();
    }
    // The colour shown in the middle of grid cell (k, r).
    uint32_t cellPixel(int32_t k, int32_t r) { return pixelAt(selector(), k * 17 + 8, 32 + r * 17 + 8); }
};

TEST_F(TileSelectorTest, ExampleGridHasTenColumnsNineRowsAndScrollRangeToTwelve)
{
    openExampleGrid();
    EXPECT_EQ(sel().columns(), 10);
    EXPECT_EQ(sel().visibleRows(), 9);
    const ScrollInfo info = scrollInfo();
    EXPECT_EQ(info.min, 0);
    // 12 less the page of 10 is 2, the furthest top row that scrollTo allows below.
    EXPECT_EQ(info.max, 12);
    EXPECT_EQ(info.page, 10u);
    EXPECT_EQ(info.pos, 0);

    // scrollTo clamps at both ends: 5 becomes 2 and -3 becomes 0.
    sel().scrollTo(5);
    EXPECT_EQ(sel().topRow(), 2);
    EXPECT_EQ(scrollInfo().pos, 2);
    sel().scrollTo(-3);
    EXPECT_EQ(sel().topRow(), 0);

    // Tiles sit in the top-left corner of their cells; the gaps stay black
    // but around the left tile, tile 0.
    EXPECT_EQ(cellPixel(0, 0), shown(tileColour(0)));
    // Column 9 of row 8 is tile 8 * 10 + 9, the last one in the nine whole rows.
    EXPECT_EQ(cellPixel(9, 8), shown(tileColour(89)));
    // x 33 is the gap right of tile 1, and the next check takes the gap under it (x 25 is its
    // middle). Both are clear of the ring round tile 0.
    EXPECT_EQ(pixelAt(selector(), 33, 40), 0u);
    EXPECT_EQ(pixelAt(selector(), 25, 32 + 16), 0u);
}

TEST_F(TileSelectorTest, ScrollRequestsMoveTheTopRowWithinItsRange)
{
    openExampleGrid();
    struct Step {
        uint16_t request;
        int32_t pos;
        int32_t topRow;
    };
    // Each step starts from the row the last one left, so their order matters. The page down from
    // row 1 stops at 2, the end of the range.
    const Step steps[] = {
        {SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 0, 2}, {SB_LINEUP, 0, 1}, {SB_PAGEUP, 0, 0},
        {SB_THUMBTRACK, 1, 1}, {SB_TOP, 0, 0}, {SB_BOTTOM, 0, 2},
    };
    for (const Step& s : steps) {
        scrollRequest(s.request, s.pos);
        EXPECT_EQ(sel().topRow(), s.topRow) << "request " << s.request;
    }
    // At the bottom the first visible row holds tiles 20..29 and row 8 lies
    // beyond the last tile.
    EXPECT_EQ(cellPixel(0, 0), shown(tileColour(20)));
    // Visible row 7 is tile row 9 with the top row at 2, so column 3 holds tile 93.
    EXPECT_EQ(cellPixel(3, 7), shown(tileColour(93)));
    EXPECT_EQ(cellPixel(0, 8), 0u);
    scrollRequest(SB_TOP);
    EXPECT_EQ(cellPixel(0, 0), shown(tileColour(0)));
}

TEST_F(TileSelectorTest, LeftClickSendsTheTileUnderThePointer)
{
    openExampleGrid();
    struct Case {
        int32_t gridX, gridY, tile;
    };
    // Positions are relative to the grid: 35 / 17 is column 2 and 17 / 17 is row 1, which gives
    // tile 12. In the third case 139 / 17 is row 8, tile 80.
    const Case cases[] = {
        {18, 0, 1}, {35, 17, 12}, {0, 8 * 17 + 3, 80},
        {18, -12, 1},   // in the strip above the grid: still row 0
    };
    for (const Case& c : cases) {
        // No case expects -7, so a click that picks nothing fails.
        editor->leftTile = -7;
        leftClick(c.gridX, c.gridY + CTileSelector::kGridTop);
        EXPECT_EQ(editor->leftTile, c.tile) << c.gridX << "," << c.gridY;
        EXPECT_EQ(CTileSelector::lastClick().x, c.gridX);
        // lastClick is relative to the grid too, so a click in the strip reports a negative y.
        EXPECT_EQ(CTileSelector::lastClick().y, c.gridY);
    }
    scrollRequest(SB_BOTTOM);
    editor->leftTile = 5;
    leftClick(3, CTileSelector::kGridTop + 8 * 17 + 3);   // tile 100 does not exist
    EXPECT_EQ(editor->leftTile, 5);
}

// The left tile is ringed in white on the gaps around it, every pixel of
// it still shown, wherever it was chosen: a click here, Shift+click in the
// map, the wheel.
TEST_F(TileSelectorTest, TheLeftTileIsFramedAndTheFrameFollowsIt)
{
    openExampleGrid();
    // Works only for the ten columns of the example grid and for tiles scrolled into view. Tile 12
    // with the top row at 0 gives x 34 and y kGridTop + 17.
    const auto framed = [&](int32_t tile) {
        const int32_t x = tile % 10 * 17;
        const int32_t y = CTileSelector::kGridTop + (tile / 10 - sel().topRow()) * 17;
        const auto white = [&](int32_t px, int32_t py) { return pixelAt(selector(), px, py) == 0xFFFFFFu; };
        // Right, lower and corner gaps are always checked; the left and upper ones only where a
        // neighbouring cell leaves a gap. The tile's own first and last pixels must keep its
        // colour, so the ring may not cover them.
        return white(x + 16, y + 8) && white(x + 8, y + 16) && white(x + 16, y + 16) &&
               (x == 0 || white(x - 1, y + 3)) && (y == CTileSelector::kGridTop || white(x + 12, y - 1)) &&
               pixelAt(selector(), x, y) == shown(tileColour(tile)) &&
               pixelAt(selector(), x + 15, y + 15) == shown(tileColour(tile));
    };
    ASSERT_EQ(editor->leftTile, 0);
    EXPECT_TRUE(framed(0));
    // Tile 1 shares the white gap at x 16 with tile 0, but its other sides are not ringed.
    EXPECT_FALSE(framed(1));

    leftClick(2 * 17 + 5, CTileSelector::kGridTop + 17 + 5);
    ASSERT_EQ(editor->leftTile, 12);
    EXPECT_TRUE(framed(12));
    EXPECT_FALSE(framed(0));
    // The old frame is gone and the tile under it is still drawn.
    EXPECT_EQ(pixelAt(selector(), 0, CTileSelector::kGridTop), shown(tileColour(0)));

    // The map starts as all tile 0, so the cell to be picked gets a tile of its own. The point 5
    // pixels into the view lies on it.
    editor->map.setTile(0, 0, 0, 35);
    const int32_t x = editor->viewLeft + 5;
    const int32_t y = editor->viewTop + 5;
    automation::mouseInput(editor->hwndMain, automation::MouseAction::PRESS, automation::MouseButton::LEFT, x, y,
                           MK_LBUTTON | MK_SHIFT);
    automation::mouseInput(editor->hwndMain, automation::MouseAction::RELEASE, automation::MouseButton::LEFT, x, y,
                           0);
    pump();
    ASSERT_EQ(editor->leftTile, 35);
    EXPECT_TRUE(framed(35));
    EXPECT_FALSE(framed(12));

    // 120 is one wheel notch, which steps the left tile from 35 to 36.
    automation::mouseInput(editor->hwndMain, automation::MouseAction::WHEEL, automation::MouseButton::NONE, x, y, 0,
                           120);
    pump();
    ASSERT_EQ(editor->leftTile, 36);
    EXPECT_TRUE(framed(36));
    EXPECT_FALSE(framed(35));

    // Scrolled, the frame moves up with its tile.
    scrollRequest(SB_BOTTOM);
    ASSERT_EQ(sel().topRow(), 2);
    EXPECT_TRUE(framed(36));
    // Tile 56 now stands where tile 36 stood before the scroll, three rows down in column 6; a
    // frame that stayed behind would ring it.
    EXPECT_FALSE(framed(56));
}

TEST_F(TileSelectorTest, RightClickBelowTheLastTileOpensNoMenu)
{
    openExampleGrid();
    scrollRequest(SB_BOTTOM);
    rightClickCell(0, 8, kCmdDeleteTile);
    EXPECT_EQ(editor->tileset.tileCount(), 100);
    // The answer queued for the menu that did not open is still waiting: the
    // next menu, on tile 20, takes it and deletes that tile.
    const std::vector<uint8_t> tile21 = tileBytes(21);
    rightClickCell(0, 0, 0);
    // Just one tile is gone: the first right click deleted nothing, the second used the waiting
    // command.
    EXPECT_EQ(editor->tileset.tileCount(), 99);
    EXPECT_EQ(tileBytes(20), tile21);
}

TEST_F(TileSelectorTest, CopyThenPasteDuplicatesTheTileAndTheMapShowsIt)
{
    openSelector();
    colourTiles();
    const Rect view = editor->viewRect;
    // Checked before the paste too, so the same pixel later proves that the main window changed.
    EXPECT_EQ(pixelAt(editor->hwndMain, view.left + 3, view.top + 3), shown(tileColour(0)));

    rightClickCell(5, 0, kCmdCopyTile);
    EXPECT_EQ(CTileSelector::clipboard().width(), 16);
    // The tiles differ beforehand, so their equality below can only come from the paste.
    EXPECT_NE(tileBytes(0), tileBytes(5));
    rightClickCell(0, 0, kCmdPasteTile);
    EXPECT_EQ(tileBytes(0), tileBytes(5));
    // The default map is all tile 0; the main window rebuilt its images.
    EXPECT_EQ(pixelAt(editor->hwndMain, view.left + 3, view.top + 3), shown(tileColour(5)));
    EXPECT_EQ(pixelAt(selector(), 8, CTileSelector::kGridTop + 8), shown(tileColour(5)));
}

TEST_F(TileSelectorTest, PasteTransparentlySkipsEmptySourcePixels)
{
    openSelector();
    colourTiles();
    // A row is 16 pixels of 4 bytes, 64 in all; clearing 32 bytes empties pixels 0 to 7.
    uint8_t* five = editor->tileset.tilePixels(5);
    for (int32_t y = 0; y < 16; ++y)
        std::fill(five + y * 64, five + y * 64 + 32, 0);   // left half empty
    rightClickCell(5, 0, kCmdCopyTile);
    rightClickCell(6, 0, kCmdPasteTransparent);
    const uint8_t* six = editor->tileset.tilePixels(6);
    // Byte 0 is in the emptied half, byte 60 starts pixel 15 in the other. The cast keeps the top
    // byte from being shifted into the sign bit of an int.
    const uint32_t left = six[0] | six[1] << 8 | six[2] << 16 | static_cast<uint32_t>(six[3]) << 24;
    const uint32_t right = six[60] | six[61] << 8 | six[62] << 16 | static_cast<uint32_t>(six[63]) << 24;
    EXPECT_EQ(left, tileColour(6));
    EXPECT_EQ(right, tileColour(5));
}

TEST_F(TileSelectorTest, InsertAndDeleteShiftTheLaterTiles)
{
    openSelector();
    colourTiles();
    const std::vector<uint8_t> two = tileBytes(2);
    rightClickCell(2, 0, kCmdInsertTile);
    EXPECT_EQ(editor->tileset.tileCount(), 101);
    EXPECT_EQ(tileBytes(2), std::vector<uint8_t>(16 * 16 * 4, 0));
    EXPECT_EQ(tileBytes(3), two);
    // The selector and the main window keep separate image caches; both must follow the new count.
    EXPECT_EQ(sel().imageCache().tileCount(), 101);
    EXPECT_EQ(editor->tileImages.tileCount(), 101);
    rightClickCell(2, 0, kCmdDeleteTile);
    EXPECT_EQ(editor->tileset.tileCount(), 100);
    EXPECT_EQ(tileBytes(2), two);
    EXPECT_EQ(editor->tileImages.tileCount(), 100);
}

// Nothing is copied first, and the test relies on that: the insert still happens, and the tile
// stays empty.
TEST_F(TileSelectorTest, InsertAndPasteWithAnEmptyClipboardInsertsAnEmptyTile)
{
    openSelector();
    colourTiles();
    const std::vector<uint8_t> three = tileBytes(3);
    rightClickCell(3, 0, kCmdInsertAndPaste);
    EXPECT_EQ(editor->tileset.tileCount(), 101);
    EXPECT_EQ(tileBytes(3), std::vector<uint8_t>(16 * 16 * 4, 0));
    EXPECT_EQ(tileBytes(4), three);
    EXPECT_EQ(editor->tileImages.tileCount(), 101);
}

TEST_F(TileSelectorTest, DeletingEveryTileLeavesNothingToClick)
{
    openSelector();
    replaceTileset(4, 16, 16, 3);
    // The later tiles move down after each delete, so cell (0, 0) holds a tile every time.
    for (int i = 0; i < 3; ++i)
        rightClickCell(0, 0, kCmdDeleteTile);
    EXPECT_EQ(editor->tileset.tileCount(), 0);
    EXPECT_EQ(sel().imageCache().tileCount(), 0);
    EXPECT_EQ(pixelAt(selector(), 8, CTileSelector::kGridTop + 8), 0u);
    editor->leftTile = 2;
    leftClick(8, CTileSelector::kGridTop + 8);
    EXPECT_EQ(editor->leftTile, 2);
    rightClickCell(0, 0, kCmdInsertTile);   // no menu, so no insert
    EXPECT_EQ(editor->tileset.tileCount(), 0);
}

TEST_F(TileSelectorTest, ShowingAgainStartsAtTheTopRow)
{
    openExampleGrid();
    scrollRequest(SB_BOTTOM);
    ASSERT_EQ(sel().topRow(), 2);
    // Opening resets the scroll position even when the window is already up; below, the same is
    // checked after the close box has hidden it.
    openSelector();   // while shown
    EXPECT_EQ(sel().topRow(), 0);
    EXPECT_EQ(scrollInfo().pos, 0);

    scrollRequest(SB_BOTTOM);
    ASSERT_TRUE(automation::clickCloseBox(selector()));
    pump();
    EXPECT_FALSE(isWindowVisible(selector()));
    EXPECT_FALSE(sel().visible());
    openSelector();
    EXPECT_TRUE(isWindowVisible(selector()));
    EXPECT_EQ(sel().topRow(), 0);
    EXPECT_EQ(cellPixel(0, 0), shown(tileColour(0)));
}

TEST_F(TileSelectorTest, WindowNarrowerThanOneCellShowsNoColumns)
{
    openSelector();
    setSelectorClient(170, 200);
    replaceTileset(4, 200, 16, 5);   // cells of 201 pixels
    // A cell of 201 does not fit into 170. Code that divides by the column count has to handle
    // this zero.
    EXPECT_EQ(sel().columns(), 0);
    EXPECT_EQ(sel().tileAt(0, 0), -1);
    scrollRequest(SB_BOTTOM);
    EXPECT_EQ(sel().topRow(), 0);
    const ScrollInfo info = scrollInfo();
    EXPECT_EQ(info.max, 0);
    EXPECT_EQ(info.pos, 0);
    editor->leftTile = 3;
    leftClick(5, 40);
    EXPECT_EQ(editor->leftTile, 3);
    EXPECT_EQ(pixelAt(selector(), 5, 40), 0u);
}

TEST_F(TileSelectorTest, CommandsOnAStaleGridNeverTouchMissingTiles)
{
    openSelector();
    colourTiles();
    // The tileset shrinks behind the selector's back; its grid still shows 100.
    ASSERT_TRUE(editor->tileset.resetTiles(4, 16, 16, 5));
    // Tile 20 is valid for the stale grid of 100 but not for the 5 tiles left, so no command may
    // change the count, insert included.
    for (uint32_t command : {kCmdDeleteTile, kCmdInsertTile, kCmdCopyTile, kCmdPasteTile, kCmdInsertAndPaste,
                             kCmdEditTile}) {
        rightClickCell(20, 0, command);
        EXPECT_EQ(editor->tileset.tileCount(), 5) << command;
    }
    // The refresh after the first command caught up with the tileset.
    EXPECT_EQ(sel().imageCache().tileCount(), 5);
}

TEST_F(TileSelectorTest, NewMapRefreshesAShownSelector)
{
    openSelector();
    NewMapValues values;
    values.tileWidth = 32;
    values.tileHeight = 24;
    editor->applyNewMap(values);
    pump();
    EXPECT_EQ(sel().imageCache().tileWidth(), 32);
    EXPECT_EQ(sel().imageCache().tileHeight(), 24);
    // Cells are 32 + 1 pixels wide, which makes 15 columns.
    EXPECT_EQ(sel().columns(), 495 / 33);
}

TEST_F(TileSelectorTest, PastingATileOfAnotherSizeOrDepthChangesNothing)
{
    openSelector();
    colourTiles();
    // One copy serves all cases: the clipboard keeps this 16 x 16 tile while the tileset is
    // replaced.
    rightClickCell(1, 0, kCmdCopyTile);
    struct Case {
        uint8_t depth;
        int32_t width, height;
    };
    for (const Case& c : {Case{4, 8, 8}, Case{1, 16, 16}, Case{4, 16, 8}}) {
        replaceTileset(c.depth, c.width, c.height, 10);
        const std::vector<uint8_t> before = tileBytes(0);
        rightClickCell(0, 0, kCmdPasteTile);
        rightClickCell(0, 0, kCmdPasteTransparent);
        rightClickCell(0, 0, kCmdInsertAndPaste);
        // Insert and paste still inserts, so the old tile 0 is now tile 1. Its unchanged bytes
        // show that both plain pastes were refused, and the empty tile 0 shows the same for the
        // third.
        EXPECT_EQ(tileBytes(1), before) << int{c.depth} << " " << c.width << "x" << c.height;
        EXPECT_EQ(tileBytes(0), std::vector<uint8_t>(before.size(), 0));
    }
}

// Runs the inherited helpers on a 16-bit desktop.
class TileSelectorOn16BitTest : public TileSelectorTest {
protected:
    int32_t desktopBits() const override { return 16; }
};

TEST_F(TileSelectorOn16BitTest, GridShowsTheTilesInTheDesktopFormat)
{
    openExampleGrid();
    scrollRequest(SB_LINEDOWN);
    // Five and six bits a channel: each shown channel is within 8 of the tile's.
    const auto close = [](uint32_t shownColour, uint32_t expected) {
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((shownColour >> shift) & 0xFF);
            const int b = static_cast<int>((expected >> shift) & 0xFF);
            if (a - b > 8 || b - a > 8)
                return false;
        }
        return true;
    };
    // One line down, visible row 2 is tile row 3, hence tiles 30 and up.
    for (int32_t k : {0, 4, 9})
        EXPECT_PRED2(close, cellPixel(k, 2), shown(tileColour(30 + k))) << k;
    EXPECT_EQ(pixelAt(selector(), 16, 40), 0u);
}

}  // namespace
}  // namespace tiles_test
