// The command table, edit modes and visibility, scrolling, the wheel, the
// private messages and size changes of the main window.
#include "editor/core/commands.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/recording_driver.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/scroll.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

#include <array>
#include <iterator>
#include <utility>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
using winsys::MK_CONTROL;
using winsys::MK_SHIFT;

// The base SetUp comes first because it clears automation, log and library-directory state left by
// an earlier test, and the driver link has to exist before start. A fatal failure in SetUp makes
// gtest skip the test body, so the tests use the window handles without checking them.
class CommandsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        ASSERT_TRUE(start());
    }
    std::array<bool, 9> visibility() const
    {
        std::array<bool, 9> flags{};
        for (int32_t i = 0; i < 9; ++i)
            flags[i] = editor->map.isVisible(i);
        return flags;
    }
    // Returns the whole set of state bits. The tests compare it for equality, so 0 means neither
    // enabled nor pressed, and an unexpected extra bit fails the check.
    int64_t toolbarState(int32_t command) const
    {
        return winsys::sendMessage(editor->hwndToolbar, winsys::TB_GETSTATE, command, 0);
    }
    // The image tells the button being edited from the others. The expected numbers follow 3 +
    // index for a plain button and 12 + index for the edited one: layer index 0 is plain at 3,
    // layer index 1 is edited at 13, and obstructions (index 6) go from 9 to 18.
    int64_t toolbarImage(int32_t command) const
    {
        return winsys::sendMessage(editor->hwndToolbar, winsys::TB_GETBITMAP, command, 0);
    }
};

// Pressed stands for visible, so a hidden layer's button is still enabled and can be clicked to
// show the layer again.
constexpr int64_t kShown = winsys::TBSTATE_ENABLED | winsys::TBSTATE_PRESSED;
constexpr int64_t kHidden = winsys::TBSTATE_ENABLED;

TEST_F(CommandsTest, EveryToolbarButtonHasItsMenuItemsTextAsTooltip)
{
    const std::pair<int32_t, const char*> tips[] = {
        {CMD_NEW_MAP, "New Map"},
        {CMD_OPEN_MAP, "Open Map"},
        {CMD_SAVE_MAP, "Save Map"},
        {CMD_SHOW_FIRST + 0, "Show Layer 1"},
        {CMD_SHOW_FIRST + 1, "Show Layer 2"},
        {CMD_SHOW_FIRST + 2, "Show Layer 3"},
        {CMD_SHOW_FIRST + 3, "Show Layer 4"},
        {CMD_SHOW_FIRST + 4, "Show Layer 5"},
        {CMD_SHOW_FIRST + 5, "Show Layer 6"},
        {CMD_SHOW_FIRST + 6, "Show Obstructions"},
        {CMD_SHOW_FIRST + 7, "Show Zones"},
        {CMD_SHOW_FIRST + 8, "Show Entities"},
        {CMD_TOOL_PEN, "Pen"},
        {CMD_TOOL_FILL, "Fill"},
        {CMD_TOOL_RECTANGLE, "Rectangle"},
    };
    for (const auto& [command, want] : tips) {
        // Cleared for each button, so a tooltip that is not written cannot pass with the text of
        // the button before it.
        char text[256] = {};
        EXPECT_GT(winsys::sendMessage(editor->hwndToolbar, winsys::TB_GETTOOLTIP, static_cast<winsys::WParam>(command),
                                      reinterpret_cast<winsys::LParam>(text)),
                  0);
        EXPECT_STREQ(text, want) << command;
    }
    // The table names every button of the bar (three separators besides).
    EXPECT_EQ(winsys::sendMessage(editor->hwndToolbar, winsys::TB_BUTTONCOUNT, 0, 0),
              static_cast<int64_t>(std::size(tips)) + 3);
}

TEST_F(CommandsTest, EditModeKeyBeyondTheLayerCountOnlyHidesTheOverlays)
{
    // Keys count from 1 and modes from 0: with three layers the last layer mode is 2, '2' selects
    // mode 1, and '5' would need mode 4.
    editor->map.setLayerCount(3);
    key('2');
    EXPECT_EQ(editor->editMode, 1);
    // Shift with a letter toggles that overlay and leaves the edit mode alone. All three are
    // switched on so that the later '5' has something to hide.
    key('N', MK_SHIFT);
    key('E', MK_SHIFT);
    key('O', MK_SHIFT);
    EXPECT_TRUE(editor->map.isVisible(6) && editor->map.isVisible(7) && editor->map.isVisible(8));
    key('5');
    EXPECT_EQ(editor->editMode, 1);
    EXPECT_FALSE(editor->map.isVisible(6));
    EXPECT_FALSE(editor->map.isVisible(7));
    EXPECT_FALSE(editor->map.isVisible(8));
    // Layers 4-6 do not exist: their buttons are disabled; layer 2 is edited.
    EXPECT_EQ(toolbarState(CMD_SHOW_FIRST + 3), 0);
    EXPECT_EQ(toolbarState(CMD_SHOW_FIRST + 5), 0);
    // The refused key must leave the earlier choice intact, so layer 2 keeps both its pressed
    // state and its edited image.
    EXPECT_EQ(toolbarState(CMD_SHOW_FIRST + 1), kShown);
    EXPECT_EQ(toolbarImage(CMD_SHOW_FIRST + 1), 13);
    EXPECT_EQ(toolbarImage(CMD_SHOW_FIRST + 0), 3);
}

TEST_F(CommandsTest, ObstructionModeThenShiftOHidesTheOverlayButKeepsTheMode)
{
    key('N', MK_SHIFT);
    key('E', MK_SHIFT);
    key('O');
    EXPECT_EQ(editor->editMode, 6);
    EXPECT_TRUE(editor->map.isVisible(6));
    // Entering an overlay mode shows that overlay and leaves the other two off, although Shift+N
    // and Shift+E were pressed just before.
    EXPECT_FALSE(editor->map.isVisible(7));
    EXPECT_FALSE(editor->map.isVisible(8));
    EXPECT_EQ(toolbarState(40039), kShown);
    EXPECT_EQ(toolbarImage(40039), 18);
    EXPECT_EQ(toolbarImage(40040), 10);
    EXPECT_EQ(toolbarImage(CMD_SHOW_FIRST), 3);

    // State and image are separate: the state follows visibility and the image follows the mode.
    // Hiding the overlay therefore changes the button to kHidden while editMode stays 6.
    key('O', MK_SHIFT);
    EXPECT_EQ(editor->editMode, 6);
    EXPECT_FALSE(editor->map.isVisible(6));
    EXPECT_EQ(toolbarState(40039), kHidden);

    key('N');
    EXPECT_EQ(editor->editMode, 7);
    EXPECT_EQ(toolbarImage(40040), 19);
    // Leaving mode 6 must also restore the old button's plain image, 18 back to 9; otherwise two
    // buttons would look edited at once.
    EXPECT_EQ(toolbarImage(40039), 9);
    key('E');
    EXPECT_EQ(toolbarImage(40041), 20);
    EXPECT_EQ(toolbarState(40041), kShown);
    EXPECT_EQ(toolbarState(40040), kHidden);
}

TEST_F(CommandsTest, LayerButtonOfTheToolBarTogglesTheLayer)
{
    // The click takes the route through the bar, and Shift+1 below then toggles the same flag
    // back, so both routes have to act on one state.
    ASSERT_TRUE(automation::clickToolbarButton(editor->hwndToolbar, CMD_SHOW_FIRST));
    pump();
    EXPECT_FALSE(editor->map.isVisible(0));
    EXPECT_EQ(toolbarState(CMD_SHOW_FIRST), kHidden);
    key('1', MK_SHIFT);
    EXPECT_TRUE(editor->map.isVisible(0));
    // Choosing a hidden layer for editing shows it.
    key('1', MK_SHIFT);
    key('1');
    EXPECT_TRUE(editor->map.isVisible(0));
}

struct ScrollCase {
    int32_t bar;
    uint16_t request;
    // Position carried by the two thumb requests; the other requests are given 0.
    int32_t thumb;
    int32_t startX, startY;
    int32_t wantX, wantY;   // -1: the view size away from the start; -2: the map's far edge
};

class ScrollTest : public CommandsTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, RequestMovesTheViewWithinTheMap)
{
    const ScrollCase& c = GetParam();
    // The start is set directly and pumped before the request, so the result depends only on the
    // one scroll action that follows.
    editor->setScroll(c.startX, c.startY);
    pump();
    ASSERT_TRUE(automation::scrollBarAction(editor->hwndMain, c.bar, c.request, c.thumb));
    pump();
    // The limit is 1600 on both axes, with no view size taken off, so the map's far edge can be
    // scrolled right up to the view's left or top edge.
    const int32_t maxX = 100 * 16;
    const int32_t maxY = 100 * 16;
    // Turns the table's markers into positions, which cannot clash because real positions are
    // never negative. The page size is known only at run time: with a view 600 wide, a page down
    // from 100 gives 700 and a page up from 1000 gives 400, both then held within 0 and max.
    auto want = [&](int32_t wanted, int32_t start, int32_t page, int32_t max, bool pageUp) {
        if (wanted == -1)
            return std::clamp(pageUp ? start - page : start + page, 0, max);
        if (wanted == -2)
            return max;
        return wanted;
    };
    const bool up = c.request == winsys::SB_PAGEUP;
    EXPECT_EQ(editor->scrollX, want(c.wantX, c.startX, editor->viewWidth, maxX, up));
    EXPECT_EQ(editor->scrollY, want(c.wantY, c.startY, editor->viewHeight, maxY, up));

    winsys::ScrollInfo h;
    winsys::ScrollInfo v;
    ASSERT_TRUE(winsys::getScrollInfo(editor->hwndMain, winsys::SB_HORZ, h));
    ASSERT_TRUE(winsys::getScrollInfo(editor->hwndMain, winsys::SB_VERT, v));
    EXPECT_EQ(h.pos, editor->scrollX);
    // A scroll bar's thumb stops about one page short of max. Adding the view size to the range is
    // what lets it reach position 1600.
    EXPECT_EQ(h.max, maxX + editor->viewWidth);
    EXPECT_EQ(static_cast<int32_t>(h.page), editor->viewWidth);
    EXPECT_EQ(v.pos, editor->scrollY);
    EXPECT_EQ(v.max, maxY + editor->viewHeight);
}

using winsys::SB_HORZ;
using winsys::SB_VERT;
// The top and bottom requests also serve as left and right on the horizontal bar. Line requests
// move one pixel, as 1599 to 1600 and 9 to 8 show. The start with y at 5 checks that a horizontal
// request leaves the other axis alone.
INSTANTIATE_TEST_SUITE_P(
    Requests, ScrollTest,
    ::testing::Values(ScrollCase{SB_HORZ, winsys::SB_BOTTOM, 0, 0, 0, -2, 0},     // map's right edge at the view's left
                      ScrollCase{SB_VERT, winsys::SB_BOTTOM, 0, 0, 0, 0, -2},
                      ScrollCase{SB_HORZ, winsys::SB_TOP, 0, 700, 5, 0, 5},
                      ScrollCase{SB_HORZ, winsys::SB_PAGEDOWN, 0, 100, 0, -1, 0},
                      ScrollCase{SB_HORZ, winsys::SB_PAGEUP, 0, 1000, 0, -1, 0},
                      ScrollCase{SB_VERT, winsys::SB_PAGEDOWN, 0, 0, 30, 0, -1},
                      ScrollCase{SB_HORZ, winsys::SB_PAGEUP, 0, 100, 0, 0, 0},       // held at 0
                      ScrollCase{SB_HORZ, winsys::SB_LINEDOWN, 0, 1599, 0, 1600, 0},
                      ScrollCase{SB_HORZ, winsys::SB_LINEDOWN, 0, 1600, 0, 1600, 0},  // held at the edge
                      ScrollCase{SB_VERT, winsys::SB_LINEUP, 0, 0, 0, 0, 0},
                      ScrollCase{SB_VERT, winsys::SB_LINEUP, 0, 0, 9, 0, 8},
                      ScrollCase{SB_HORZ, winsys::SB_THUMBTRACK, 321, 0, 0, 321, 0},
                      ScrollCase{SB_VERT, winsys::SB_THUMBPOSITION, 77, 0, 0, 0, 77}));

struct WheelCase {
    int32_t mode;
    int32_t start;   // leftTile, or currentZone in zone mode
    // One wheel notch is 120; positive values step up and negative ones down.
    int32_t delta;
    int32_t want;
};

class WheelTest : public CommandsTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelTest, StepsTheLeftTileOrTheZone)
{
    const WheelCase& c = GetParam();
    // The mode decides what the wheel steps: the zone in mode 7, the left tile in the other modes
    // tried here. It is set before the start value, so the value is what the wheel message finds.
    editor->setEditMode(c.mode);
    (c.mode == 7 ? editor->currentZone : editor->leftTile) = c.start;
    ASSERT_TRUE(automation::mouseInput(editor->hwndMain, automation::MouseAction::WHEEL, automation::MouseButton::NONE,
                                       100, 100, 0, c.delta));
    pump();
    EXPECT_EQ(c.mode == 7 ? editor->currentZone : editor->leftTile, c.want);
}

// The default tileset has 100 tiles, so tile numbers wrap between 99 and 0. Size does not multiply
// the step: 360 takes 5 to 6 and -480 takes 5 to 4, while 60 is under a notch and leaves 5. Zone
// numbers do not wrap.
INSTANTIATE_TEST_SUITE_P(Steps, WheelTest,
                         ::testing::Values(WheelCase{0, 99, 120, 0},     // the last tile wraps to 0
                                           WheelCase{0, 0, -120, 99},    // and back
                                           WheelCase{0, 5, 360, 6},      // one step whatever the size
                                           WheelCase{0, 5, -480, 4},
                                           WheelCase{0, 5, 60, 5},       // less than a step
                                           WheelCase{6, 10, 120, 11},
                                           WheelCase{7, 255, 120, 256},  // zones pass 255
                                           WheelCase{7, 0, -120, -1}));  // and go below 0

TEST_F(CommandsTest, PrivateMessagesSetTheTilesAndRebuildTheImages)
{
    // sendMessage returns only after the window has handled the message, so both tiles can be
    // checked without pumping.
    winsys::sendMessage(editor->hwndMain, UM_SETLEFTTILE, 42, 0);
    winsys::sendMessage(editor->hwndMain, UM_SETRIGHTTILE, 7, 0);
    EXPECT_EQ(editor->leftTile, 42);
    EXPECT_EQ(editor->rightTile, 7);
    // This changes the tileset alone. The images are brought to 8 x 12 by the message posted next,
    // which waits in the queue until pump runs.
    editor->tileset.makeNew(8, 12);
    winsys::postMessage(editor->hwndMain, UM_TILESETCHANGED, 0, 0);
    pump();
    EXPECT_EQ(editor->tileImages.tileWidth(), 8);
    EXPECT_EQ(editor->tileImages.tileHeight(), 12);
}

TEST_F(CommandsTest, MouseButtonsAreTrackedFromTheirMessages)
{
    using automation::MouseAction;
    using automation::MouseButton;
    // The flags of each mouse message describe the buttons held after the event: left alone, then
    // left and right, and after the left release only the right.
    automation::mouseInput(editor->hwndMain, MouseAction::PRESS, MouseButton::LEFT, 50, 60, winsys::MK_LBUTTON);
    automation::mouseInput(editor->hwndMain, MouseAction::PRESS, MouseButton::RIGHT, 50, 60,
                           winsys::MK_LBUTTON | winsys::MK_RBUTTON);
    pump();
    EXPECT_TRUE(editor->leftDown);
    EXPECT_TRUE(editor->rightDown);
    automation::mouseInput(editor->hwndMain, MouseAction::RELEASE, MouseButton::LEFT, 50, 60, winsys::MK_RBUTTON);
    pump();
    // Releasing one button must not clear the other, so each needs its own flag.
    EXPECT_FALSE(editor->leftDown);
    EXPECT_TRUE(editor->rightDown);
}

// The size handling, seen in the calls that reach the driver.
class SizeTest : public EditorTest {};

TEST_F(SizeTest, MinimizeCallsNothingAndRestoreResizesAndClipsTheView)
{
    // The recording driver takes the place of the linked one. Its path has to be in user.cfg
    // before start, because the driver is chosen while the editor initialises.
    RecordingDriver driver;
    testing_support::writeText("user.cfg", "graphdriver " + driver.path() + "\n");
    ASSERT_TRUE(start());
    // Drops the calls made during start-up, so the zero count below speaks for the minimize alone.
    driver.clear();
    const winsys::Rect viewBefore = editor->viewRect;
    winsys::showWindow(editor->hwndMain, winsys::SW_MINIMIZE);
    pump();
    EXPECT_TRUE(winsys::isIconic(editor->hwndMain));
    // Only the size handling is quiet; a paint may still come.
    EXPECT_EQ(driver.count("gfxSwitchResolution"), 0);
    // A minimized window has no useful client area, so the view rectangle must keep its old values
    // instead of shrinking to nothing.
    EXPECT_EQ(editor->viewRect.bottom, viewBefore.bottom);
    EXPECT_EQ(editor->viewRect.right, viewBefore.right);

    winsys::showWindow(editor->hwndMain, winsys::SW_RESTORE);
    pump();
    winsys::Rect client;
    winsys::getClientRect(editor->hwndMain, client);
    const auto resizes = driver.callsStartingWith("gfxSwitchResolution");
    ASSERT_FALSE(resizes.empty());
    // Restoring may resize more than once, so only the last call has to match the final client
    // area; the same goes for the clip below.
    EXPECT_EQ(resizes.back(),
              "gfxSwitchResolution " + std::to_string(client.width()) + " " + std::to_string(client.height()));
    const winsys::Rect& v = editor->viewRect;
    const auto clips = driver.callsStartingWith("gfxClipWnd");
    ASSERT_FALSE(clips.empty());
    EXPECT_EQ(clips.back(), "gfxClipWnd " + std::to_string(v.left) + " " + std::to_string(v.top) + " " +
                                std::to_string(v.right) + " " + std::to_string(v.bottom));
    EXPECT_GT(driver.count("gfxShowPage"), 0);   // repainted
    EXPECT_EQ(editor->viewWidth, client.width());
}

}  // namespace
}  // namespace editor_test
