/*
 * Checks the life of a window: creation, moving, showing, activation, text, enabling, closing and
 * destruction. Most tests create windows of the recorder class, act on them, and compare the
 * recorded messages with the state the window functions report. Some messages arrive inside the
 * call that causes them and others only once the queue is pumped, so where a test clears the list
 * and where it pumps decide what it proves.
 */
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"
#include "tests/winsys/recorder.h"

#include <cstring>

using namespace winsys;
using namespace winsys_test;

namespace {

class WindowTest : public WinsysTest {};

TEST_F(WindowTest, CreationSendsCreateThenSizeWithTheClientSize)
{
    Hwnd w = makeTopLevel(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
    ASSERT_TRUE(isWindow(w));
    // SetUp emptied the list before the window was made, and nothing has been pumped since, so
    // these messages came from within createWindow.
    ASSERT_GE(received().size(), 2u);
    EXPECT_EQ(received()[0].message, WM_CREATE);
    auto sizes = receivedOf(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    Rect client;
    ASSERT_TRUE(getClientRect(w, client));
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(loWord(sizes[0].lParam), client.width());
    EXPECT_EQ(hiWord(sizes[0].lParam), client.height());
    // Scroll bars take room from the outer size.
    Rect outer;
    ASSERT_TRUE(getWindowRect(w, outer));
    EXPECT_LT(client.width(), outer.width());
    EXPECT_LT(client.height(), outer.height());
}

TEST_F(WindowTest, UnknownClassOrChildWithoutParentIsRefused)
{
    EXPECT_EQ(createWindow("NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(createWindow(recorderClass(), "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // The fixture has already registered "Recorder", so this name clashes with it although the
    // case differs.
    WindowClass again;
    again.name = "recorder";   // names are compared without regard to case
    again.proc = recordingProc;
    EXPECT_FALSE(registerClass(again));
}

TEST_F(WindowTest, MovingByTheClientDifferenceGivesAnExactClientSize)
{
    Hwnd w = makeTopLevel();
    // What the driver does to make the client area 600 x 450.
    Rect client, outer;
    ASSERT_TRUE(getClientRect(w, client));
    ASSERT_TRUE(getWindowRect(w, outer));
    clearReceived();
    // The frame takes the same room before and after, so adding the missing client size to the
    // outer size is enough. If a 400 wide window had a 390 wide client, the new outer width would
    // be 400 + 600 - 390 = 610.
    ASSERT_TRUE(moveWindow(w, outer.left, outer.top, outer.width() + 600 - client.width(),
                           outer.height() + 450 - client.height(), true));
    ASSERT_TRUE(getClientRect(w, client));
    EXPECT_EQ(client.width(), 600);
    EXPECT_EQ(client.height(), 450);
    // Nothing is pumped between the move and this check: WM_SIZE has to arrive before moveWindow
    // returns.
    auto sizes = receivedOf(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, static_cast<LParam>(makeLong(600, 450)));
    Rect moved;
    ASSERT_TRUE(getWindowRect(w, moved));
    EXPECT_EQ(moved.left, outer.left);
    EXPECT_EQ(moved.top, outer.top);
}

TEST_F(WindowTest, ScreenAndClientCoordinatesConvertBothWays)
{
    Hwnd w = makeTopLevel();
    showWindow(w, SW_SHOW);
    // The child is not added to made, because destroying its parent in TearDown takes it along. It
    // sits at (5, 7) in the parent's client area, so its own (0, 0) and the parent's (5, 7) must
    // be the same screen point.
    Hwnd child = createWindow(recorderClass(), "", WS_CHILD | WS_VISIBLE, 5, 7, 50, 40, w, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    Point p{0, 0};
    ASSERT_TRUE(clientToScreen(child, p));
    Point q{5, 7};
    ASSERT_TRUE(clientToScreen(w, q));
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    Point back = q;
    ASSERT_TRUE(screenToClient(w, back));
    EXPECT_EQ(back.x, 5);
    EXPECT_EQ(back.y, 7);
    Rect outer;
    ASSERT_TRUE(getWindowRect(w, outer));
    Point origin{0, 0};
    clientToScreen(w, origin);
    EXPECT_GE(origin.x, outer.left);
    EXPECT_GE(origin.y, outer.top);
    Rect childRect;
    ASSERT_TRUE(getClientRect(child, childRect));
    EXPECT_EQ(childRect.width(), 50);
    EXPECT_EQ(childRect.height(), 40);
}

TEST_F(WindowTest, TheWorkAreaLiesOnTheScreenOfTheWindow)
{
    Rect screen{}, primary{}, ofWindow{};
    ASSERT_TRUE(getScreenRect(screen));
    ASSERT_TRUE(getWorkArea(nullptr, primary));
    EXPECT_GT(primary.width(), 0);
    EXPECT_GT(primary.height(), 0);
    EXPECT_GE(primary.left, screen.left);
    EXPECT_GE(primary.top, screen.top);
    EXPECT_LE(primary.right, screen.right);
    EXPECT_LE(primary.bottom, screen.bottom);
    Hwnd w = makeTopLevel();
    showWindow(w, SW_SHOW);
    ASSERT_TRUE(getWorkArea(w, ofWindow));   // one screen here: the same
    EXPECT_EQ(ofWindow.left, primary.left);
    EXPECT_EQ(ofWindow.top, primary.top);
    EXPECT_EQ(ofWindow.right, primary.right);
    EXPECT_EQ(ofWindow.bottom, primary.bottom);
}

TEST_F(WindowTest, AWindowPlacedPastTheWorkAreaIsShownInsideIt)
{
    Rect work{};
    ASSERT_TRUE(getWorkArea(nullptr, work));
    struct Place {
        int32_t x, y, width, height;
    };
    // The first place reaches 250 pixels past the right edge and 160 past the bottom, the second
    // starts 120 left of the area and 90 above it, and the third is 200 wider and 100 higher than
    // the area.
    const Place places[] = {
        {work.right - 50, work.bottom - 40, 300, 200},   // past the bottom right corner
        {work.left - 120, work.top - 90, 300, 200},      // above and left of it
        {work.left + 10, work.top + 10, work.width() + 200, work.height() + 100},   // too large: its top left corner stays
    };
    for (const Place& p : places) {
        // makeTopLevel always places its window at 10, 10, so these are created directly and must
        // be added to made by hand.
        Hwnd w = createWindow(recorderClass(), "placed", WS_OVERLAPPED | WS_CAPTION, p.x, p.y, p.width, p.height,
                              nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        made.push_back(w);
        showWindow(w, SW_SHOW);
        automation::pumpMessages();   // the frame arrives with the window system's events
        Rect shown{};
        ASSERT_TRUE(getWindowRect(w, shown));
        EXPECT_GE(shown.left, work.left) << p.x;
        EXPECT_GE(shown.top, work.top) << p.y;
        // The width alone chooses the branch. That works because the third place is too large in
        // both directions, while the 300 x 200 ones are taken to fit in both.
        if (p.width <= work.width()) {
            EXPECT_LE(shown.right, work.right) << p.x;
            EXPECT_LE(shown.bottom, work.bottom) << p.y;
        } else {
            EXPECT_EQ(shown.left, work.left);
            EXPECT_EQ(shown.top, work.top);
        }
    }
    // Inside already: left where the program put it.
    Hwnd w = createWindow(recorderClass(), "inside", WS_OVERLAPPED | WS_CAPTION, work.left + 30, work.top + 20, 200,
                          100, nullptr, nullptr, nullptr, nullptr);
    made.push_back(w);
    showWindow(w, SW_SHOW);
    Rect shown{};
    ASSERT_TRUE(getWindowRect(w, shown));
    EXPECT_EQ(shown.left, work.left + 30);
    EXPECT_EQ(shown.top, work.top + 20);
}

TEST_F(WindowTest, ShowingSendsShowWindowOnceAndAsksForOnePaint)
{
    Hwnd w = makeTopLevel();
    clearReceived();
    // The result tells whether the window was visible before the call. The second call therefore
    // returns true, and it must not send another WM_SHOWWINDOW.
    EXPECT_FALSE(showWindow(w, SW_SHOW));
    EXPECT_TRUE(showWindow(w, SW_SHOW));
    auto shows = receivedOf(WM_SHOWWINDOW);
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].wParam, 1u);
    // Showing the window has already asked for a paint, and this request has to merge with that
    // one into a single WM_PAINT.
    invalidateRect(w, nullptr, false);
    automation::pumpMessages();
    EXPECT_EQ(receivedOf(WM_PAINT).size(), 1u);
    EXPECT_TRUE(isWindowVisible(w));
    EXPECT_TRUE(showWindow(w, SW_HIDE));
    EXPECT_FALSE(isWindowVisible(w));
    EXPECT_EQ(receivedOf(WM_SHOWWINDOW).back().wParam, 0u);
}

TEST_F(WindowTest, ShowingActivatesAndAnotherWindowDeactivates)
{
    Hwnd first = makeTopLevel();
    Hwnd second = makeTopLevel();
    clearReceived();
    showWindow(first, SW_SHOW);
    automation::pumpMessages();
    auto activations = receivedOf(WM_ACTIVATE);
    ASSERT_FALSE(activations.empty());
    EXPECT_EQ(activations.back().hwnd, first);
    EXPECT_EQ(loWord(activations.back().wParam), WA_ACTIVE);
    EXPECT_EQ(getActiveWindow(), first);
    clearReceived();
    showWindow(second, SW_SHOW);
    automation::pumpMessages();
    bool firstDeactivated = false, secondActivated = false;
    // The loop looks for one matching message per window, so neither the order of the two nor
    // extra activation messages matter.
    for (const Received& r : receivedOf(WM_ACTIVATE)) {
        firstDeactivated |= r.hwnd == first && loWord(r.wParam) == WA_INACTIVE;
        secondActivated |= r.hwnd == second && loWord(r.wParam) == WA_ACTIVE;
    }
    EXPECT_TRUE(firstDeactivated);
    EXPECT_TRUE(secondActivated);
}

TEST_F(WindowTest, UserDataTitleAndEnabling)
{
    Hwnd w = makeTopLevel();
    EXPECT_EQ(getWindowUserData(w), 0);
    // Setting returns the value that was there before: first 0, then 1234.
    EXPECT_EQ(setWindowUserData(w, 1234), 0);
    EXPECT_EQ(setWindowUserData(w, 99), 1234);
    EXPECT_EQ(getWindowUserData(w), 99);

    ASSERT_TRUE(setWindowText(w, "Tarnix v0.99999"));
    // Six bytes hold five characters and the terminating zero, so the title is cut to "Tarni" and
    // the returned 5 leaves the zero out. The full length is still 15.
    char buffer[6];
    EXPECT_EQ(getWindowText(w, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Tarni");
    EXPECT_EQ(getWindowTextLength(w), 15);

    EXPECT_TRUE(isWindowEnabled(w));
    enableWindow(w, false);
    EXPECT_FALSE(isWindowEnabled(w));
    ASSERT_FALSE(receivedOf(WM_ENABLE).empty());
    EXPECT_EQ(receivedOf(WM_ENABLE).back().wParam, 0u);
    enableWindow(w, true);
    EXPECT_TRUE(isWindowEnabled(w));
}

TEST_F(WindowTest, DestroyTakesChildrenAndOwnedWindowsAndDropsTheirMessages)
{
    Hwnd main = makeTopLevel();
    Hwnd child = createWindow(recorderClass(), "", WS_CHILD, 0, 0, 10, 10, main, childId(77), nullptr, nullptr);
    Hwnd button = createWindow("button", "OK", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, main, childId(1), nullptr, nullptr);
    // Without WS_CHILD the window given as parent becomes the owner. getParent reports it just as
    // for a child, and destroying it takes this window too.
    Hwnd owned = createWindow(recorderClass(), "", WS_CAPTION, 0, 0, 100, 100, main, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(owned, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(getControlId(child), 77);
    EXPECT_EQ(getControlId(button), 1);
    EXPECT_EQ(getParent(child), main);
    EXPECT_EQ(getParent(owned), main);
    // This message is still queued when its window is destroyed, so it must vanish: the pump below
    // has to find nothing to deliver.
    postMessage(child, WM_USER, 0, 0);
    clearReceived();
    ASSERT_TRUE(destroyWindow(main));
    EXPECT_FALSE(isWindow(main));
    EXPECT_FALSE(isWindow(child));
    EXPECT_FALSE(isWindow(owned));
    EXPECT_FALSE(isWindow(button));
    // The main window, the child and the owned window use the recorder class. The button has a
    // class of its own, so its WM_DESTROY is not in the list.
    EXPECT_EQ(receivedOf(WM_DESTROY).size(), 3u);   // the recorder's three
    EXPECT_FALSE(postMessage(main, WM_USER, 0, 0));
    EXPECT_EQ(automation::pumpMessages(), 0);
    // A dead handle is refused without harm, which TearDown relies on: main is still in made and
    // is destroyed again there.
    EXPECT_FALSE(destroyWindow(main));
    Rect r;
    EXPECT_FALSE(getClientRect(main, r));
}

TEST_F(WindowTest, CloseBoxQueuesCloseAndTheDefaultDestroys)
{
    Hwnd w = makeTopLevel();
    showWindow(w, SW_SHOW);
    ASSERT_TRUE(automation::clickCloseBox(w));
    EXPECT_TRUE(isWindow(w));   // queued, not yet handled
    // Pumping delivers WM_CLOSE to recordingProc, which records it and passes it to the default
    // procedure; that destroys the window.
    automation::pumpMessages();
    EXPECT_EQ(receivedOf(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(isWindow(w));
}

TEST_F(WindowTest, MinimizeAndMaximizeReportTheirSizeTypes)
{
    Hwnd w = makeTopLevel();
    showWindow(w, SW_SHOW);
    clearReceived();
    showWindow(w, SW_MINIMIZE);
    automation::pumpMessages();
    // back() on an empty vector is undefined, so the test stops here if no WM_SIZE came. The list
    // is not cleared between the steps below, and back() picks out the latest size message each
    // time.
    ASSERT_FALSE(receivedOf(WM_SIZE).empty());
    EXPECT_EQ(receivedOf(WM_SIZE).back().wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(isIconic(w));
    showWindow(w, SW_RESTORE);
    automation::pumpMessages();
    EXPECT_EQ(receivedOf(WM_SIZE).back().wParam, SIZE_RESTORED);
    showWindow(w, SW_SHOWMAXIMIZED);
    automation::pumpMessages();
    EXPECT_EQ(receivedOf(WM_SIZE).back().wParam, SIZE_MAXIMIZED);
}

}  // namespace
