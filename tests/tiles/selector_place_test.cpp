// Where the tile selector opens: beside the main window inside the work
// area, else over the map below the tool bar; and where the user last put it.
#include "tests/tiles/editor_fixture.h"

#include "editor/core/commands.h"
#include "editor/tileset/tile_selector.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

namespace tiles_test {
namespace {

using namespace winsys;

struct PlaceCase {
    const char* name;
    Rect main;
    int32_t mapTop;
    int32_t width, height;
    Rect work;
    Rect expected;
};

const PlaceCase kPlaces[] = {
    {"room on the right", {0, 0, 500, 400}, 60, 300, 200, {0, 0, 1024, 768}, {500, 0, 800, 200}},
    {"no room: over the map at the right edge", {0, 0, 900, 600}, 70, 300, 200, {0, 0, 1024, 768},
     {600, 70, 900, 270}},
    {"no room and too tall: made shorter", {0, 0, 900, 600}, 70, 300, 500, {0, 0, 1000, 400},
     {600, 70, 900, 400}},
    {"a panel at the left and top", {60, 40, 1000, 500}, 100, 300, 200, {50, 30, 1024, 768},
     {700, 100, 1000, 300}},
    {"main window partly off the screen", {900, 0, 1300, 400}, 50, 300, 200, {0, 0, 1024, 768},
     {724, 50, 1024, 250}},
    {"right of a window low on the screen", {0, 600, 400, 900}, 650, 300, 200, {0, 0, 1024, 768},
     {400, 568, 700, 768}},
};

TEST(SelectorPlace, BesideTheMainWindowOrOverItsMapInsideTheWorkArea)
{
    for (const PlaceCase& c : kPlaces) {
        const Rect r = CTileSelector::firstPlace(c.main, c.mapTop, c.width, c.height, c.work);
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.right, c.expected.right) << c.name;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
    }
}

bool overlaps(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(EditorFixture, SelectorLeavesTheMenuAndToolBarFreeAndComesBackWhereItWasPut)
{
    openSelector();
    Rect mainWindow{}, bar{}, own{}, work{};
    ASSERT_TRUE(getWindowRect(editor->hwndMain, mainWindow));
    ASSERT_TRUE(getWindowRect(editor->hwndToolbar, bar));
    ASSERT_TRUE(getWindowRect(selector(), own));
    ASSERT_TRUE(getWorkArea(editor->hwndMain, work));
    // Everything of the main window above the map: title, menu and tool bar.
    const Rect top{mainWindow.left, mainWindow.top, mainWindow.right, bar.bottom};
    EXPECT_FALSE(overlaps(own, top)) << own.left << "," << own.top;
    EXPECT_GE(own.left, work.left);
    EXPECT_GE(own.top, work.top);
    EXPECT_LE(own.right, work.right);

    // Moved by the user, closed, opened again: where the user put it.
    ASSERT_TRUE(moveWindow(selector(), 40, 300, own.width(), own.height(), true));
    pump();
    ASSERT_TRUE(automation::clickCloseBox(selector()));
    pump();
    ASSERT_FALSE(isWindowVisible(selector()));
    openSelector();
    Rect again{};
    ASSERT_TRUE(getWindowRect(selector(), again));
    EXPECT_EQ(again.left, 40);
    EXPECT_EQ(again.top, 300);
    EXPECT_EQ(again.width(), own.width());
}

}  // namespace
}  // namespace tiles_test
