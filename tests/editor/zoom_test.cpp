// The view at 1x to 4x: the zoomed frame is the 1x frame with every pixel
// repeated, the pointer's cell and the status line follow the zoom, the
// scroll bars and page steps count in map pixels, and the thumb reaches
// every place of a map wider than 16 bits of pixels.
#include "editor/core/commands.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/scroll.h"

#include <string>
#include <vector>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
using automation::MouseAction;
using automation::MouseButton;
using winsys::SB_HORZ;
using winsys::SB_VERT;

// Starts the editor on a 100 x 100 map scrolled to the top left and drives it through its window
// with keys, mouse and scroll bar input. Results are then read from the editor's state, the status
// line, the bars and painted pixels.
class ZoomTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        // A failed assertion here ends SetUp, and googletest then skips the test body, so no test
        // runs on an editor that did not start.
        ASSERT_TRUE(start());
        ASSERT_TRUE(editor->map.resize(100, 100));
        editor->setScroll(0, 0);
        pump();
    }
    // Function key codes are consecutive, so factor 1 is F1 and factor 4 is F4.
    void zoomKey(int32_t factor) { key(static_cast<uint16_t>(winsys::VK_F1 + factor - 1)); }
    std::string statusPart(int32_t part) const
    {
        // SB_GETTEXT carries no buffer length, so the part's text has to fit in these 256 bytes
        // with its terminator.
        char text[256] = {};
        winsys::sendMessage(editor->hwndStatus, winsys::SB_GETTEXT, static_cast<winsys::WParam>(part),
                            reinterpret_cast<winsys::LParam>(text));
        return text;
    }
    // Takes view coordinates and adds the view's offset, as mouse input is given in the main
    // window's coordinates. The release passes 0 because the key flags describe the buttons still
    // held.
    void click(int32_t viewX, int32_t viewY)
    {
        const int32_t x = editor->viewLeft + viewX;
        const int32_t y = editor->viewTop + viewY;
        automation::mouseInput(editor->hwndMain, MouseAction::PRESS, MouseButton::LEFT, x, y, winsys::MK_LBUTTON);
        automation::mouseInput(editor->hwndMain, MouseAction::RELEASE, MouseButton::LEFT, x, y, 0);
        pump();
    }
    winsys::ScrollInfo bar(int32_t which) const
    {
        winsys::ScrollInfo info;
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning ScrollInfo cannot do.
        EXPECT_TRUE(winsys::getScrollInfo(editor->hwndMain, which, info));
        return info;
    }
};

TEST_F(ZoomTest, TheKeysChooseTheZoomAndCheckItsMenuItemAlone)
{
    const winsys::Hmenu menu = winsys::getMenu(editor->hwndMain);
    auto checked = [&](int32_t factor) {
        return (winsys::getMenuState(menu, CMD_ZOOM_FIRST + static_cast<uint32_t>(factor) - 1) &
                winsys::MF_CHECKED) != 0;
    };
    EXPECT_EQ(editor->zoom, 1);
    EXPECT_TRUE(checked(1));
    // Each step differs from the zoom before it, so a key that did nothing would be noticed. The
    // list ends at 1, which leaves the menu command below a real change to make.
    for (int32_t factor : {3, 4, 2, 1}) {
        zoomKey(factor);
        EXPECT_EQ(editor->zoom, factor);
        for (int32_t f = 1; f <= 4; ++f)
            EXPECT_EQ(checked(f), f == factor) << "zoom " << factor << ", item " << f;
    }
    // The menu commands are the keys' commands.
    command(CMD_ZOOM_FIRST + 2);
    EXPECT_EQ(editor->zoom, 3);
    EXPECT_TRUE(checked(3));
}

TEST_F(ZoomTest, TheZoomedFrameIsTheFrameAtOneWithEveryPixelRepeated)
{
    // Tiles of distinct pixels on two layers, one with parallax, and every
    // overlay and aid shown, so that any part drawn at the wrong scale or
    // place differs.
    CMap& map = editor->map;
    // Made as a loaded document would be, not as edits to undo.
    editor->history.detach();
    ASSERT_TRUE(map.setLayerCount(2));
    LayerInfo info{};
    // The layer's info is read first so that writing it back changes the horizontal parallax
    // alone.
    map.getLayerInfo(info, 1);
    info.parallaxMultX = 1;
    info.parallaxDivX = 2;
    map.setLayerInfo(info, 1);
    map.setRenderString("12");
    for (int32_t t = 0; t < 4; ++t) {
        uint8_t* p = editor->tileset.tilePixels(t);
        // Byte 0 numbers the 256 pixels, so no two in a tile are alike. Byte 1 tells tiles and
        // rows apart and peaks at 3 * 60 + 15 = 195; byte 2 falls with the column to 200 - 15 * 9
        // = 65. Neither wraps.
        for (int32_t i = 0; i < 16 * 16; ++i) {
            p[i * 4 + 0] = static_cast<uint8_t>(i);
            p[i * 4 + 1] = static_cast<uint8_t>(t * 60 + i / 16);
            p[i * 4 + 2] = static_cast<uint8_t>(200 - i % 16 * 9);
            // Only tile 3 has holes, at every third pixel, so the layer beneath shows through
            // where it is used.
            p[i * 4 + 3] = t == 3 && i % 3 == 0 ? 0 : 255;
        }
    }
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            map.setTile(x, y, 0, static_cast<uint16_t>((x * 7 + y * 3) % 3));
            map.setTile(x, y, 1, static_cast<uint16_t>((x + y) % 5 == 0 ? 3 : 0));
            map.setObstructed(x, y, (x * y) % 7 == 1);
            // Zones 1 to 4 lie on scattered cells: (1, 5) gives 1 + 10 = 11, so it gets zone 1 % 4
            // + 1 = 2.
            map.setZone(x, y, static_cast<uint8_t>((x + 2 * y) % 11 == 0 ? x % 4 + 1 : 0));
        }
    map.addEntity(5, 4);
    map.addEntity(8, 9);
    editor->history.attach(map, editor->tileset);
    editor->history.clear();
    for (int32_t i = 0; i < 9; ++i)
        map.setVisible(i, true);
    editor->showGrid = true;
    // The tile pixels were written straight into the tileset, so the window is told by message,
    // and the pump delivers it before the first paint.
    winsys::postMessage(editor->hwndMain, UM_TILESETCHANGED, 0, 0);
    pump();

    editor->setScroll(37, 21);
    // A copy of its own, which the later paints cannot change.
    const std::vector<uint32_t> one = paintView();
    const int32_t w = editor->viewRect.width();
    const int32_t h = editor->viewRect.height();
    ASSERT_GT(w, 100);
    for (int32_t factor = 2; factor <= 4; ++factor) {
        zoomKey(factor);
        // Zooming moves the scroll to keep the middle in place, so the 1x position has to be set
        // again before the frames can be compared.
        editor->setScroll(37, 21);
        const std::vector<uint32_t>& zoomed = paintView();
        ASSERT_EQ(zoomed.size(), one.size());
        int32_t wrong = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (zoomed[static_cast<size_t>(y) * w + x] != one[static_cast<size_t>(y / factor) * w + x / factor] &&
                    ++wrong < 4)
                    ADD_FAILURE() << "zoom " << factor << " at (" << x << "," << y << ")";
        EXPECT_EQ(wrong, 0) << "zoom " << factor;
    }
}

TEST_F(ZoomTest, TheBlockBeingCopiedIsOutlinedAtTheZoomWhileCtrlIsDragged)
{
    zoomKey(2);
    editor->setScroll(0, 0);
    const uint32_t ctrl = winsys::MK_CONTROL;
    // A cell is 16 * 2 = 32 view pixels wide here, and the extra 8 puts the pointer well inside
    // it.
    auto at = [&](int32_t cellX, int32_t cellY, MouseAction action, MouseButton button, uint32_t keys) {
        automation::mouseInput(editor->hwndMain, action, button, editor->viewLeft + cellX * 32 + 8,
                               editor->viewTop + cellY * 32 + 8, keys);
        pump();
    };
    // The drag runs left and down, so the block's left edge comes from the end point and its top
    // edge from the start.
    at(3, 2, MouseAction::PRESS, MouseButton::LEFT, winsys::MK_LBUTTON | ctrl);
    at(1, 4, MouseAction::MOVE, MouseButton::NONE, winsys::MK_LBUTTON | ctrl);
    paintView();
    // Columns 1-3 and rows 2-4 at 32 pixels a cell; the outline's pixel at
    // 1x is two at 2x, and the map's tiles are black.
    constexpr uint32_t kYellow = 0xFFFF00;
    for (int32_t x : {32, 33, 100, 126, 127})
        EXPECT_EQ(viewPixel(x, 64), kYellow) << x;
    for (int32_t y : {64, 65, 100, 158, 159})
        EXPECT_EQ(viewPixel(32, y), kYellow) << y;
    // Just outside the left edge, then just inside it (the line covers 32 and 33), then just below
    // the top edge (rows 64 and 65).
    EXPECT_NE(viewPixel(31, 100), kYellow);
    EXPECT_NE(viewPixel(34, 100), kYellow);
    EXPECT_NE(viewPixel(100, 66), kYellow);
    at(1, 4, MouseAction::RELEASE, MouseButton::LEFT, ctrl);
    paintView();
    EXPECT_NE(viewPixel(32, 64), kYellow) << "the outline goes with the drag";
}

struct ClickCase {
    int32_t zoom;
    int32_t viewX, viewY;   // the click, from the view's top-left corner
    int32_t column, row;    // the cell it paints with the scroll at (40, 8)
};

class ZoomClickTest : public ZoomTest, public ::testing::WithParamInterface<ClickCase> {};

// The click is divided by the zoom, added to the scroll and divided by the 16-pixel cell. At 3x, x
// = 71 gives 23 + 40 = 63, column 3, while 72 gives 24 + 40 = 64, column 4.
TEST_P(ZoomClickTest, AClickPaintsTheCellUnderThePointerAndTheStatusLineNamesIt)
{
    const ClickCase& c = GetParam();
    zoomKey(c.zoom);
    editor->setScroll(40, 8);
    editor->leftTile = 9;
    click(c.viewX, c.viewY);
    EXPECT_EQ(statusPart(0), "(" + std::to_string(c.column) + "," + std::to_string(c.row) + ")");
    // The whole map is checked, so a second cell painted by the same click fails too.
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(editor->map.tileAt(x, y, 0), x == c.column && y == c.row ? 9 : 0) << x << "," << y;
}

// Pairs on each side of a cell edge: at zoom z a map pixel spans z view pixels.
INSTANTIATE_TEST_SUITE_P(Cells, ZoomClickTest,
                         ::testing::Values(ClickCase{1, 23, 7, 3, 0}, ClickCase{1, 24, 8, 4, 1},
                                           ClickCase{2, 47, 15, 3, 0}, ClickCase{2, 48, 16, 4, 1},
                                           ClickCase{3, 71, 23, 3, 0}, ClickCase{3, 72, 24, 4, 1},
                                           ClickCase{4, 95, 31, 3, 0}, ClickCase{4, 96, 32, 4, 1},
                                           ClickCase{4, 401, 250, 8, 4}));

TEST_F(ZoomTest, AtEachZoomTheBarsAndPagesCountMapPixelsAndTheEdgesStay)
{
    const int32_t maxX = 100 * 16;
    const int32_t maxY = 100 * 16;
    for (int32_t factor = 1; factor <= 4; ++factor) {
        zoomKey(factor);
        const int32_t pageW = editor->viewWidth / factor;
        const int32_t pageH = editor->viewHeight / factor;
        // Set anew for each factor, since the last round ended at the far corner and the zoom key
        // may move the scroll.
        editor->setScroll(100, 100);
        pump();
        ASSERT_TRUE(automation::scrollBarAction(editor->hwndMain, SB_HORZ, winsys::SB_PAGEDOWN));
        ASSERT_TRUE(automation::scrollBarAction(editor->hwndMain, SB_VERT, winsys::SB_PAGEUP));
        pump();
        EXPECT_EQ(editor->scrollX, 100 + pageW) << factor;
        // A page taller than 100 map pixels stops at the top edge instead of going negative.
        EXPECT_EQ(editor->scrollY, std::max(100 - pageH, 0)) << factor;
        ASSERT_TRUE(automation::scrollBarAction(editor->hwndMain, SB_HORZ, winsys::SB_BOTTOM));
        ASSERT_TRUE(automation::scrollBarAction(editor->hwndMain, SB_VERT, winsys::SB_BOTTOM));
        pump();
        // The map's far edges reach the view's near edges, as at 1x.
        EXPECT_EQ(editor->scrollX, maxX) << factor;
        EXPECT_EQ(editor->scrollY, maxY) << factor;
        const winsys::ScrollInfo h = bar(SB_HORZ);
        const winsys::ScrollInfo v = bar(SB_VERT);
        // The range is a page longer than the map because a thumb of that size stops about a page
        // before the range's end. Without it the position could not reach 1600.
        EXPECT_EQ(h.max, maxX + pageW) << factor;
        EXPECT_EQ(static_cast<int32_t>(h.page), pageW) << factor;
        EXPECT_EQ(h.pos, maxX) << factor;
        EXPECT_EQ(v.max, maxY + pageH) << factor;
        EXPECT_EQ(static_cast<int32_t>(v.page), pageH) << factor;
    }
}

TEST_F(ZoomTest, ZoomingKeepsTheMiddleOfWhatIsSeenOfTheMap)
{
    editor->setScroll(400, 300);
    // Taken at 1x, where a map pixel is a view pixel, and compared after every step, so that drift
    // adding up over several zooms shows. The tolerance of 2 leaves room for the halves and page
    // sizes that integer division cuts.
    const int32_t middleX = 400 + editor->viewWidth / 2;
    const int32_t middleY = 300 + editor->viewHeight / 2;
    for (int32_t factor : {2, 4, 3, 1}) {
        zoomKey(factor);
        EXPECT_NEAR(editor->scrollX + editor->pageWidth() / 2, middleX, 2) << factor;
        EXPECT_NEAR(editor->scrollY + editor->pageHeight() / 2, middleY, 2) << factor;
    }
    // A map smaller than the zoomed view stays where it is, whole.
    ASSERT_TRUE(editor->map.resize(8, 6));
    editor->setScroll(0, 0);
    zoomKey(2);
    EXPECT_EQ(editor->scrollX, 0);
    EXPECT_EQ(editor->scrollY, 0);
}

struct ThumbCase {
    int32_t zoom;
    uint16_t request;
    int32_t position;
};

class ZoomThumbTest : public ZoomTest, public ::testing::WithParamInterface<ThumbCase> {};

TEST_P(ZoomThumbTest, TheThumbGoesWhereItIsDraggedOnAMapWiderThan16BitsOfPixels)
{
    const ThumbCase& c = GetParam();
    // 5000 * 16 = 80,000, past the 65,535 that 16 bits can hold.
    ASSERT_TRUE(editor->map.resize(5000, 20));   // 80,000 pixels wide
    zoomKey(c.zoom);
    editor->setScroll(0, 0);
    pump();
    ASSERT_TRUE(automation::scrollBarAction(editor->hwndMain, SB_HORZ, c.request, c.position));
    pump();
    EXPECT_EQ(editor->scrollX, c.position);
    EXPECT_EQ(bar(SB_HORZ).pos, c.position);
    editor->leftTile = 4;
    // The view's corner shows the scroll position itself, so the painted column proves that
    // drawing input uses the full position as well.
    click(0, 0);
    EXPECT_EQ(editor->map.tileAt(c.position / 16, 0, 0), 4);
}

// Cut to 16 bits, 70000 would become 4464, 65536 would become 0 and 79888 would become 14352, so
// each case tells a truncated position from a whole one.
INSTANTIATE_TEST_SUITE_P(Drags, ZoomThumbTest,
                         ::testing::Values(ThumbCase{1, winsys::SB_THUMBTRACK, 70000},
                                           ThumbCase{1, winsys::SB_THUMBPOSITION, 65536},
                                           ThumbCase{3, winsys::SB_THUMBTRACK, 79888}));

}  // namespace
}  // namespace editor_test
