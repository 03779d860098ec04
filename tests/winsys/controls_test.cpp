/*
 * Exercises tool bars and status bars through their window messages and through simulated clicks.
 * The fixture registers an image strip, opens a main window and puts a tool bar of three entries
 * in it. Sent messages are answered at once, while posted ones and the effects of clicks are
 * checked after pumpMessages has run. Commands arrive at the parent window, where the recorder
 * keeps them; tests clear that record before the input they want to observe.
 */
#include "platform/winsys/controls.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/resources.h"
#include "platform/winsys/window.h"
#include "tests/winsys/recorder.h"

#include <iterator>
#include <string>

using namespace winsys;
using namespace winsys_test;

namespace {

// A strip of three 16 x 16 images in 16 colours: image i is filled with index i + 1.
const uint32_t kPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000};
// One byte per pixel, in rows of 48; SetUp fills it before it is registered.
uint8_t stripPixels[16 * 48];

// Fields are image, command, state and style. The separator has no command but still counts as an
// entry. The buttons start with images 0 and 1, which leaves image 2 free for the test that
// changes an image.
const ToolbarButton kButtons[] = {
    {0, 40001, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {0, 0, 0, TBSTYLE_SEP},
    {1, 40033, TBSTATE_ENABLED, TBSTYLE_BUTTON},
};

class ControlsTest : public WinsysTest {
protected:
    void SetUp() override
    {
        WinsysTest::SetUp();
        // The column alone decides the index: x = 17 lies in image 1 and gets 17 / 16 + 1 = 2.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 48; ++x)
                stripPixels[y * 48 + x] = static_cast<uint8_t>(x / 16 + 1);
        BitmapResource strip{48, 16, kPalette, 16, stripPixels};
        ASSERT_TRUE(registerBitmap(105, strip));
        main = makeTopLevel();
        showWindow(main, SW_SHOW);
        // The tool bar refers to its images by the number 105, so the strip is registered before
        // this call. The counts 3 and 3 are the images in the strip and the entries in kButtons.
        toolbar = createToolbar(main, WS_CHILD | WS_VISIBLE, 103, 3, currentInstance(), 105, kButtons, 3,
                                16, 16, 16, 16);
        ASSERT_NE(toolbar, nullptr);
    }
    Hwnd main = nullptr;
    Hwnd toolbar = nullptr;
};

TEST_F(ControlsTest, ToolbarStateAndImageChangeWhenThePostedMessagesAreHandled)
{
    // The separator is included: two buttons and one separator make 3.
    EXPECT_EQ(sendMessage(toolbar, TB_BUTTONCOUNT, 0, 0), 3);
    EXPECT_EQ(sendMessage(toolbar, TB_GETSTATE, 40033, 0), TBSTATE_ENABLED);
    postMessage(toolbar, TB_SETSTATE, 40033, TBSTATE_ENABLED | TBSTATE_PRESSED);
    postMessage(toolbar, TB_CHANGEBITMAP, 40033, 2);
    postMessage(toolbar, TB_SETSTATE, 40001, 0);
    // A sent message does not wait for the posted ones, so the old state and image are still seen
    // until pumpMessages runs.
    EXPECT_EQ(sendMessage(toolbar, TB_GETSTATE, 40033, 0), TBSTATE_ENABLED);
    EXPECT_EQ(sendMessage(toolbar, TB_GETBITMAP, 40033, 0), 1);
    automation::pumpMessages();
    EXPECT_EQ(sendMessage(toolbar, TB_GETSTATE, 40033, 0), TBSTATE_ENABLED | TBSTATE_PRESSED);
    EXPECT_EQ(sendMessage(toolbar, TB_GETBITMAP, 40033, 0), 2);
    EXPECT_EQ(sendMessage(toolbar, TB_GETSTATE, 40001, 0), 0);
    // For a command that no button has, reading gives -1, which no state can be mistaken for, and
    // setting gives 0.
    EXPECT_EQ(sendMessage(toolbar, TB_GETSTATE, 12345, 0), -1);
    EXPECT_EQ(sendMessage(toolbar, TB_SETSTATE, 12345, TBSTATE_ENABLED), 0);
}

// Buttons take their tooltips from the parent's menu, nested submenus
// included, without '&' marks or the shortcut column; one may be set.
TEST_F(ControlsTest, ToolbarButtonsShowTheirMenuItemsTextAsTooltip)
{
    // Each POPUP stays open until its END, so Layers sits inside View and its item is two levels
    // down.
    const MenuEntry menu[] = {
        {MenuEntry::POPUP, "&File"},
            {MenuEntry::ITEM, "&New Map", 40001},
        {MenuEntry::END},
        {MenuEntry::POPUP, "&View"},
            {MenuEntry::POPUP, "&Layers"},
                {MenuEntry::ITEM, "Show &Sun && Moon\tShift+1", 40033},
            {MenuEntry::END},
        {MenuEntry::END},
    };
    ASSERT_TRUE(registerMenu(109, menu, static_cast<int32_t>(std::size(menu))));
    Hwnd owner = makeTopLevel();
    ASSERT_TRUE(setMenu(owner, loadMenu(currentInstance(), 109)));
    const ToolbarButton buttons[] = {
        {0, 40001, TBSTATE_ENABLED, TBSTYLE_BUTTON},
        {1, 40033, TBSTATE_ENABLED, TBSTYLE_BUTTON},
        {2, 40500, TBSTATE_ENABLED, TBSTYLE_BUTTON},   // no menu twin
    };
    Hwnd bar = createToolbar(owner, WS_CHILD | WS_VISIBLE, 104, 3, currentInstance(), 105, buttons, 3, 16, 16, 16, 16);
    ASSERT_NE(bar, nullptr);
    // A negative reply means there is no such button, and 0 means a button without a tooltip. The
    // string is built from the returned length, so a length that disagrees with the text written
    // shows up in the comparison.
    const auto tip = [&](int32_t command) {
        char text[256] = "unset";
        const int64_t n = sendMessage(bar, TB_GETTOOLTIP, static_cast<WParam>(command), reinterpret_cast<LParam>(text));
        return n < 0 ? std::string("none") : std::string(text, static_cast<size_t>(n));
    };
    EXPECT_EQ(tip(40001), "New Map");
    // The single mark before S is dropped, the doubled one becomes one real &, and the text from
    // the tab onwards is cut.
    EXPECT_EQ(tip(40033), "Show Sun & Moon");
    EXPECT_EQ(tip(40500), "");
    EXPECT_EQ(tip(12345), "none");
    EXPECT_EQ(sendMessage(bar, TB_SETTOOLTIP, 40500, reinterpret_cast<LParam>("Stamp")), 1);
    EXPECT_EQ(tip(40500), "Stamp");
    // The first tool bar's parent has no menu: its buttons have no tooltips.
    EXPECT_EQ(sendMessage(toolbar, TB_GETTOOLTIP, 40001, 0), 0);
}

TEST_F(ControlsTest, ToolbarClicksSendTheCommandOfEnabledButtonsOnly)
{
    clearReceived();
    ASSERT_TRUE(automation::clickToolbarButton(toolbar, 40033));
    automation::pumpMessages();
    auto commands = receivedOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].hwnd, main);
    EXPECT_EQ(loWord(commands[0].wParam), 40033);
    // A click does not press the button: its state stays the program's.
    EXPECT_EQ(sendMessage(toolbar, TB_GETSTATE, 40033, 0), TBSTATE_ENABLED);

    // State 0 lacks TBSTATE_ENABLED, so the click is refused and no command follows.
    sendMessage(toolbar, TB_SETSTATE, 40001, 0);
    clearReceived();
    EXPECT_FALSE(automation::clickToolbarButton(toolbar, 40001));
    automation::pumpMessages();
    EXPECT_TRUE(receivedOf(WM_COMMAND).empty());
}

TEST_F(ControlsTest, ClicksOnTheBarsDoNotReachTheWindowBeneath)
{
    Hwnd status = createStatusBar(WS_CHILD | WS_VISIBLE, "", main, 104);
    automation::pumpMessages();
    clearReceived();
    for (Hwnd bar : {toolbar, status}) {
        Rect r;
        getClientRect(bar, r);
        // The point lies inside the bar, 3 pixels from its right edge and halfway down. It must
        // not hit a button, as the test also expects no WM_COMMAND.
        automation::mouseInput(bar, automation::MouseAction::PRESS, automation::MouseButton::LEFT, r.right - 3,
                               r.bottom / 2, MK_LBUTTON);
        automation::mouseInput(bar, automation::MouseAction::RELEASE, automation::MouseButton::LEFT, r.right - 3,
                               r.bottom / 2, 0);
    }
    automation::pumpMessages();
    EXPECT_TRUE(receivedOf(WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(receivedOf(WM_LBUTTONUP).empty());
    EXPECT_TRUE(receivedOf(WM_COMMAND).empty());
}

TEST_F(ControlsTest, BarsLayThemselvesOutAlongTheirEdgesOnSize)
{
    Hwnd status = createStatusBar(WS_CHILD | WS_VISIBLE, "", main, 104);
    ASSERT_NE(status, nullptr);
    // Each number is the right edge of a part, and -1 runs to the end of the bar. Part 1 therefore
    // spans 50 to 300.
    const int32_t parts[] = {50, 300, -1};
    EXPECT_EQ(sendMessage(status, SB_SETPARTS, 3, reinterpret_cast<LParam>(parts)), 1);
    sendMessage(status, SB_SETTEXT, 1, reinterpret_cast<LParam>("Left tile: 7  Right tile: 0"));
    // Parts count from 0, so 3 is one past the last and is refused.
    EXPECT_EQ(sendMessage(status, SB_SETTEXT, 3, reinterpret_cast<LParam>("no such part")), 0);
    char text[256];
    EXPECT_EQ(sendMessage(status, SB_GETTEXT, 1, reinterpret_cast<LParam>(text)), 27);
    EXPECT_STREQ(text, "Left tile: 7  Right tile: 0");

    Rect outer;
    getWindowRect(main, outer);
    moveWindow(main, outer.left, outer.top, outer.width() + 100, outer.height() + 50, true);
    Rect client;
    getClientRect(main, client);
    // WM_SIZE carries the width in the low half and the height in the high half. The test posts it
    // to both bars itself, and they lay themselves out when the messages are pumped.
    const LParam size = static_cast<LParam>(makeLong(static_cast<uint16_t>(client.width()),
                                                     static_cast<uint16_t>(client.height())));
    postMessage(toolbar, WM_SIZE, SIZE_RESTORED, size);
    postMessage(status, WM_SIZE, SIZE_RESTORED, size);
    automation::pumpMessages();

    Rect bar, barClient;
    getWindowRect(toolbar, bar);
    getClientRect(toolbar, barClient);
    // Window rectangles are in screen coordinates, so the client area's corner is converted before
    // comparing: the tool bar has to start there and the status bar to end at the client's bottom
    // edge.
    Point origin{0, 0};
    clientToScreen(main, origin);
    EXPECT_EQ(bar.left, origin.x);
    EXPECT_EQ(bar.top, origin.y);
    EXPECT_EQ(bar.width(), client.width());
    EXPECT_GE(barClient.height(), 22);   // 16-pixel images with their frame

    Rect strip;
    getWindowRect(status, strip);
    EXPECT_EQ(strip.bottom, origin.y + client.height());
    EXPECT_EQ(strip.width(), client.width());
    Rect last;
    // The last part begins where part 1 ends, at 300, and follows the new width because its edge
    // was given as -1.
    ASSERT_EQ(sendMessage(status, SB_GETRECT, 2, reinterpret_cast<LParam>(&last)), 1);
    EXPECT_EQ(last.left, 300);
    EXPECT_EQ(last.right, client.width());
}

}  // namespace
