#include "platform/winsys/timer.h"
#include "tests/winsys/recorder.h"

#include <chrono>
#include <thread>

using namespace winsys;
using namespace winsys_test;

namespace {

class TimerTest : public WinsysTest {
protected:
    // Lets the timers run for a while without taking a message from the queue.
    static void runQtFor(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        Msg msg;
        while (std::chrono::steady_clock::now() < end) {
            peekMessage(msg, nullptr, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(TimerTest, TimersQueueTheirIdsAndWaitingOnesAreNotRepeated)
{
    Hwnd w = makeTopLevel();
    automation::pumpMessages();
    clearReceived();
    ASSERT_TRUE(setTimer(w, 7, 10));
    ASSERT_TRUE(setTimer(w, 8, 10));
    // Many intervals pass while nothing is taken from the queue: each timer
    // has one WM_TIMER waiting, not one an interval.
    runQtFor(150);
    automation::pumpMessages();
    const auto fired = receivedOf(WM_TIMER);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].hwnd, w);
    EXPECT_NE(fired[0].wParam, fired[1].wParam);
    for (const auto& m : fired)
        EXPECT_TRUE(m.wParam == 7u || m.wParam == 8u) << m.wParam;

    // getMessage waits for the next one.
    Msg msg;
    ASSERT_TRUE(getMessage(msg));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_TRUE(killTimer(w, 7));
    EXPECT_TRUE(killTimer(w, 8));
}

TEST_F(TimerTest, KillingStopsTheTimerAndDropsWhatItQueued)
{
    Hwnd w = makeTopLevel();
    automation::pumpMessages();
    EXPECT_FALSE(killTimer(w, 1));   // none was started
    ASSERT_TRUE(setTimer(w, 1, 5));
    runQtFor(40);
    EXPECT_TRUE(killTimer(w, 1));
    EXPECT_FALSE(killTimer(w, 1));
    clearReceived();
    runQtFor(40);
    automation::pumpMessages();
    EXPECT_TRUE(receivedOf(WM_TIMER).empty());

    // A destroyed window's timers end with it.
    Hwnd other = makeTopLevel();
    ASSERT_TRUE(setTimer(other, 2, 5));
    runQtFor(30);
    destroyWindow(other);
    EXPECT_FALSE(killTimer(other, 2));
    EXPECT_FALSE(setTimer(other, 2, 5));
    clearReceived();
    runQtFor(30);
    automation::pumpMessages();
    EXPECT_TRUE(receivedOf(WM_TIMER).empty());
}

}  // namespace
