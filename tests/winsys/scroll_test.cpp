/*
 * Checks scroll bar state and the requests that user actions on a bar produce, for a window's own
 * bars and for scroll bar controls in a dialog. Each test sets a range, page and position, plays
 * an action through the automation, pumps the queue and reads the recorded messages. Windows
 * record into received(), while the dialog procedure has a list of its own. No procedure here
 * moves a bar, so a position changes only where a test sets it.
 */
#include "platform/winsys/dialog.h"
#include "platform/winsys/scroll.h"
#include "tests/winsys/recorder.h"

using namespace winsys;
using namespace winsys_test;

namespace {

// SetUp does not empty this list, so a test has to clear it before the action whose messages it
// counts.
std::vector<Received>& dialogMessages()
{
    static std::vector<Received> list;
    return list;
}

LResult recordingDialogProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    dialogMessages().push_back({hwnd, message, wParam, lParam});
    return 0;
}

const DialogControl kBarControls[] = {
    {ControlKind::VSCROLLBAR, 1006, "", 302, 12, 10, 78, 0},
    {ControlKind::HSCROLLBAR, 1007, "", 10, 100, 100, 10, 0},
};
const DialogTemplate kBarDialog = {"BarDlg", 0, 0, 330, 222, "Bars", WS_CAPTION | WS_VISIBLE, 8,
                                   "MS Sans Serif", 0, kBarControls, 2};

class ScrollTest : public WinsysTest {};

TEST_F(ScrollTest, PageSizeLimitsThePositionAndTheBarKeepsItsOwnState)
{
    Hwnd w = makeTopLevel(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
    ScrollInfo info;
    info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.min = 0;
    info.max = 99;
    info.page = 10;
    info.pos = 95;
    EXPECT_EQ(setScrollInfo(w, SB_VERT, info, true), 90);   // 99 - (10 - 1)
    ScrollInfo got;
    ASSERT_TRUE(getScrollInfo(w, SB_VERT, got));
    EXPECT_EQ(got.min, 0);
    EXPECT_EQ(got.max, 99);
    EXPECT_EQ(got.page, 10u);
    EXPECT_EQ(got.pos, 90);
    // The call returns the position before the change, 90, and the new one is raised from -4 to
    // the minimum, 0.
    EXPECT_EQ(setScrollPos(w, SB_VERT, -4, true), 90);
    EXPECT_EQ(getScrollPos(w, SB_VERT), 0);
    // The horizontal bar is separate.
    EXPECT_EQ(getScrollPos(w, SB_HORZ), 0);
    EXPECT_FALSE(getScrollInfo(w, SB_CTL, got));

    // A page larger than the range is the range; the widest range works too.
    info.min = INT32_MIN;
    // This range holds 2^32 positions, one more than the page, so the page is kept whole. Two
    // positions remain, INT32_MIN and INT32_MIN + 1, and the requested 5 is lowered to the second.
    info.max = INT32_MAX;
    info.page = 0xFFFFFFFFu;
    info.pos = 5;
    EXPECT_EQ(setScrollInfo(w, SB_HORZ, info, false), INT32_MIN + 1);   // INT32_MAX - (page - 1)
    ASSERT_TRUE(getScrollInfo(w, SB_HORZ, got));
    EXPECT_EQ(got.page, 0xFFFFFFFFu);
    // The range 0 to 9 holds 10 positions, so a page of 50 is cut to 10. The highest position is
    // then 9 - (10 - 1) = 0, and the 5 still in info.pos becomes 0.
    info.min = 0;
    info.max = 9;
    info.page = 50;
    setScrollInfo(w, SB_HORZ, info, false);
    ASSERT_TRUE(getScrollInfo(w, SB_HORZ, got));
    EXPECT_EQ(got.page, 10u);
    EXPECT_EQ(got.pos, 0);
}

struct RequestCase {
    uint16_t request;
    int32_t dragTo;
    std::vector<uint16_t> expected;   // requests reported, in order
};

TEST_F(ScrollTest, UserActionsOnWindowBarsReportRequestsAndLeaveThePosition)
{
    Hwnd w = makeTopLevel(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
    showWindow(w, SW_SHOW);
    for (int32_t bar : {SB_VERT, SB_HORZ}) {
        ScrollInfo info;
        info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.max = 1000;
        info.page = 100;
        info.pos = 500;
        setScrollInfo(w, bar, info, true);
        const RequestCase cases[] = {
            {SB_LINEUP, 0, {SB_LINEUP}},        {SB_LINEDOWN, 0, {SB_LINEDOWN}},
            {SB_PAGEUP, 0, {SB_PAGEUP}},        {SB_PAGEDOWN, 0, {SB_PAGEDOWN}},
            {SB_TOP, 0, {SB_TOP}},              {SB_BOTTOM, 0, {SB_BOTTOM}},
            {SB_THUMBTRACK, 777, {SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}},
        };
        const uint32_t message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
        for (const RequestCase& c : cases) {
            clearReceived();
            ASSERT_TRUE(automation::scrollBarAction(w, bar, c.request, c.dragTo));
            automation::pumpMessages();
            auto got = receivedOf(message);
            ASSERT_EQ(got.size(), c.expected.size()) << c.request;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(loWord(got[i].wParam), c.expected[i]);
                // A window's own bar sends a zero lParam; a scroll bar control sends its handle
                // there, as the dialog test below checks.
                EXPECT_EQ(got[i].lParam, 0);
            }
            // Both the tracking request and the final position carry the dragged value in the high
            // word. What SB_ENDSCROLL carries there is not checked.
            if (c.request == SB_THUMBTRACK) {
                EXPECT_EQ(hiWord(got[0].wParam), 777);
                EXPECT_EQ(hiWord(got[1].wParam), 777);
            }
            EXPECT_EQ(getScrollPos(w, bar), 500) << "the owner sets the position";
        }
    }
}

TEST_F(ScrollTest, AThumbDraggedBeyond16BitsIsReadWholeUntilTheOwnerSetsThePosition)
{
    Hwnd w = makeTopLevel(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
    showWindow(w, SW_SHOW);
    ScrollInfo info;
    info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The highest position is 200000 - (600 - 1) = 199401, so a drag to 70000 is within reach and
    // is not clamped. It does not fit in 16 bits: the request carries 70000 - 65536 = 4464.
    info.max = 200000;
    info.page = 600;
    info.pos = 10;
    setScrollInfo(w, SB_HORZ, info, true);
    clearReceived();
    ASSERT_TRUE(automation::scrollBarAction(w, SB_HORZ, SB_THUMBTRACK, 70000));
    automation::pumpMessages();
    auto got = receivedOf(WM_HSCROLL);
    ASSERT_GE(got.size(), 2u);
    // The requests carry the low 16 bits; the bar has the whole of it while
    // the requests wait, the drag being over.
    EXPECT_EQ(hiWord(got[0].wParam), 70000 & 0xFFFF);
    ScrollInfo now;
    ASSERT_TRUE(getScrollInfo(w, SB_HORZ, now));
    EXPECT_EQ(now.trackPos, 70000);
    EXPECT_EQ(now.pos, 10);
    // Once the owner has moved the bar, the position answers again.
    setScrollPos(w, SB_HORZ, 69000, true);
    ASSERT_TRUE(getScrollInfo(w, SB_HORZ, now));
    EXPECT_EQ(now.trackPos, 69000);
}

TEST_F(ScrollTest, ScrollBarControlsReportToTheirDialogWithThemselves)
{
    ASSERT_TRUE(registerDialog(kBarDialog));
    // The template was registered as "BarDlg"; the lookup succeeds with another case.
    Hwnd dialog = createDialogParam(currentInstance(), "bardlg", nullptr, recordingDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    made.push_back(dialog);
    Hwnd vbar = getDlgItem(dialog, 1006);
    Hwnd hbar = getDlgItem(dialog, 1007);
    ScrollInfo info;
    info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.max = 255;
    // With a page of 1 the highest position equals the maximum: 255 - (1 - 1) = 255.
    info.page = 1;
    info.pos = 255;
    EXPECT_EQ(setScrollInfo(vbar, SB_CTL, info, true), 255);
    setScrollInfo(hbar, SB_CTL, info, true);
    dialogMessages().clear();
    ASSERT_TRUE(automation::scrollBarAction(vbar, SB_CTL, SB_PAGEUP));
    ASSERT_TRUE(automation::scrollBarAction(hbar, SB_CTL, SB_THUMBPOSITION, 40));
    automation::pumpMessages();
    std::vector<Received> scrolls;
    for (const Received& r : dialogMessages())
        if (r.message == WM_VSCROLL || r.message == WM_HSCROLL)
            scrolls.push_back(r);
    // Two actions give four messages here, although a window's own bar reports a lone SB_PAGEUP.
    // The entries at 1 and 3 are counted but not examined.
    ASSERT_EQ(scrolls.size(), 4u);
    EXPECT_EQ(scrolls[0].message, WM_VSCROLL);
    EXPECT_EQ(loWord(scrolls[0].wParam), SB_PAGEUP);
    EXPECT_EQ(scrolls[0].lParam, reinterpret_cast<LParam>(vbar));
    EXPECT_EQ(scrolls[2].message, WM_HSCROLL);
    EXPECT_EQ(loWord(scrolls[2].wParam), SB_THUMBPOSITION);
    EXPECT_EQ(hiWord(scrolls[2].wParam), 40);
    EXPECT_EQ(scrolls[2].lParam, reinterpret_cast<LParam>(hbar));
    EXPECT_EQ(getScrollPos(vbar, SB_CTL), 255);
}

}  // namespace
