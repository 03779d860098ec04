/*
 * Drives the message queue and checks what the window procedure receives, in which order and with
 * which parameters. Posted messages wait until a pump or a get/peek loop takes them, sent ones run
 * inside the call, and system paints come after what is queued. Mouse and key input is injected
 * through the automation calls and then read back either from the queue or from the recorder. The
 * recorder's list is shared by all steps of a test, so it is cleared before each step that counts
 * messages.
 */
#include "platform/winsys/automation.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"
#include "tests/winsys/recorder.h"

#include <new>
#include <stdexcept>

using namespace winsys;
using namespace winsys_test;

namespace {

class QueueTest : public WinsysTest {};

TEST_F(QueueTest, PostedMessagesKeepTheirOrderAndSendRunsAtOnce)
{
    Hwnd w = makeTopLevel();
    clearReceived();
    postMessage(w, WM_USER + 1, 1, 0);
    postMessage(w, WM_USER + 2, 2, 0);
    // Two posts are already waiting, yet this message is the first one recorded, because the
    // procedure runs before sendMessage returns.
    EXPECT_EQ(sendMessage(w, WM_USER + 3, 3, 0), 0);
    ASSERT_EQ(received().size(), 1u);   // the sent one only
    EXPECT_EQ(received()[0].message, WM_USER + 3u);
    postMessage(w, WM_USER + 4, 4, 0);
    // The result counts the messages dispatched: the three posted ones, without the sent one.
    EXPECT_EQ(automation::pumpMessages(), 3);
    ASSERT_EQ(received().size(), 4u);
    EXPECT_EQ(received()[1].message, WM_USER + 1u);
    EXPECT_EQ(received()[2].message, WM_USER + 2u);
    EXPECT_EQ(received()[3].message, WM_USER + 4u);
}

TEST_F(QueueTest, PostedPaintsAreNotMergedButSystemPaintsAre)
{
    Hwnd w = makeTopLevel();
    showWindow(w, SW_SHOW);
    // Showing a window can cause paints of its own; they are taken out first so that the counts
    // below are exact.
    automation::pumpMessages();
    clearReceived();
    for (int i = 0; i < 3; ++i)
        postMessage(w, WM_PAINT, 0, 0);
    automation::pumpMessages();
    EXPECT_EQ(receivedOf(WM_PAINT).size(), 3u);

    clearReceived();
    // Both calls only mark the window as needing a paint, so one WM_PAINT results. It is given
    // once the queue is empty, hence after the WM_USER posted later.
    invalidateRect(w, nullptr, true);
    invalidateRect(w, nullptr, true);
    postMessage(w, WM_USER, 0, 0);
    automation::pumpMessages();
    ASSERT_EQ(received().size(), 2u);
    // Queued messages go before the system's paint.
    EXPECT_EQ(received()[0].message, WM_USER);
    EXPECT_EQ(received()[1].message, WM_PAINT);
}

TEST_F(QueueTest, QuitEndsGetMessageAfterWhatWasQueuedBefore)
{
    Hwnd w = makeTopLevel();
    automation::pumpMessages();
    postMessage(w, WM_USER, 7, 0);
    postQuitMessage(3);
    Msg msg;
    ASSERT_TRUE(getMessage(msg));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(msg.wParam, 7u);
    // False means the quit was taken; the message is still filled in, with the exit code in
    // wParam.
    EXPECT_FALSE(getMessage(msg));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);

    // The test pump stops at a quit and leaves it for the program's loop.
    postMessage(w, WM_USER + 1, 0, 0);
    postQuitMessage(4);
    postMessage(w, WM_USER + 2, 0, 0);
    clearReceived();
    // Only WM_USER + 1 is dispatched. The pump leaves the quit in place, so the next getMessage
    // returns false with code 4, and the message behind it is still there for the call after that.
    EXPECT_EQ(automation::pumpMessages(), 1);
    EXPECT_FALSE(getMessage(msg));
    EXPECT_EQ(msg.wParam, 4u);
    ASSERT_TRUE(getMessage(msg));
    EXPECT_EQ(msg.message, WM_USER + 2u);
}

struct MouseCase {
    automation::MouseAction action;
    automation::MouseButton button;
    uint32_t keyState;       // held after the event, plus Shift / Ctrl
    uint32_t message;
};

TEST_F(QueueTest, MouseInputArrivesWithClientPositionAndKeyFlags)
{
    using automation::MouseAction;
    using automation::MouseButton;
    Hwnd w = makeTopLevel();
    showWindow(w, SW_SHOW);
    automation::pumpMessages();
    // The rows form one running gesture and depend on their order: the move happens while the
    // right button from the row above is still down. The keyState given is also the wParam
    // expected, so a press includes its own button and a release does not.
    const MouseCase cases[] = {
        {MouseAction::PRESS, MouseButton::LEFT, MK_LBUTTON | MK_SHIFT, WM_LBUTTONDOWN},
        {MouseAction::RELEASE, MouseButton::LEFT, MK_SHIFT, WM_LBUTTONUP},
        {MouseAction::PRESS, MouseButton::RIGHT, MK_RBUTTON | MK_CONTROL, WM_RBUTTONDOWN},
        {MouseAction::MOVE, MouseButton::NONE, MK_RBUTTON | MK_CONTROL, WM_MOUSEMOVE},
        {MouseAction::RELEASE, MouseButton::RIGHT, 0, WM_RBUTTONUP},
        {MouseAction::PRESS, MouseButton::MIDDLE, MK_MBUTTON | MK_SHIFT | MK_CONTROL, WM_MBUTTONDOWN},
        {MouseAction::RELEASE, MouseButton::MIDDLE, 0, WM_MBUTTONUP},
    };
    // The position moves by one pixel per case, so a message that repeated the previous position
    // would fail.
    int x = 12;
    for (const MouseCase& c : cases) {
        clearReceived();
        ASSERT_TRUE(automation::mouseInput(w, c.action, c.button, x, 34, c.keyState));
        automation::pumpMessages();
        auto got = receivedOf(c.message);
        ASSERT_EQ(got.size(), 1u) << c.message;
        EXPECT_EQ(got[0].wParam, c.keyState) << c.message;
        // The client x is in the low word and y in the high word: (12, 34) gives 34 * 65536 + 12 =
        // 2228236.
        EXPECT_EQ(got[0].lParam, static_cast<LParam>(makeLong(static_cast<uint16_t>(x), 34))) << c.message;
        ++x;
    }
    // Outside the client area nothing arrives (no capture).
    clearReceived();
    automation::mouseInput(w, MouseAction::MOVE, MouseButton::NONE, -5, 10, 0);
    automation::pumpMessages();
    EXPECT_TRUE(receivedOf(WM_MOUSEMOVE).empty());
}

TEST_F(QueueTest, WheelCarriesSignedStepsAndTheScreenPosition)
{
    Hwnd w = makeTopLevel();
    showWindow(w, SW_SHOW);
    // One step forward and two steps back; a negative value shows whether the sign is kept.
    for (int delta : {120, -240}) {
        clearReceived();
        ASSERT_TRUE(automation::mouseInput(w, automation::MouseAction::WHEEL, automation::MouseButton::NONE,
                                           20, 30, 0, delta));
        automation::pumpMessages();
        auto got = receivedOf(WM_MOUSEWHEEL);
        ASSERT_EQ(got.size(), 1u);
        // The high word is unsigned, so -240 is stored as 65296 and has to be read back as a
        // signed 16-bit value.
        EXPECT_EQ(static_cast<int16_t>(hiWord(got[0].wParam)), delta);
        EXPECT_EQ(loWord(got[0].wParam), 0);
        // Unlike the button and move messages, the wheel carries screen coordinates, so the client
        // point is converted before comparing.
        Point p{20, 30};
        clientToScreen(w, p);
        EXPECT_EQ(static_cast<int16_t>(loWord(got[0].lParam)), p.x);
        EXPECT_EQ(static_cast<int16_t>(hiWord(got[0].lParam)), p.y);
    }
}

struct KeyCase {
    uint16_t vk;
    uint32_t keyState;
    uint32_t downMessage;
    uint32_t charMessage;    // WM_NULL when the key gives no character
    uint32_t character;
};

TEST_F(QueueTest, KeysGiveVirtualKeysAndTranslateToCharacters)
{
    Hwnd w = makeTopLevel();
    showWindow(w, SW_SHOW);
    // The virtual key names the key and stays the same under Shift. Ctrl+O gives 0x0F because O is
    // the 15th letter, and Alt moves both the key and the character to the SYS messages.
    const KeyCase cases[] = {
        {'A', 0, WM_KEYDOWN, WM_CHAR, 'a'},
        {'A', MK_SHIFT, WM_KEYDOWN, WM_CHAR, 'A'},
        // Shift+1 is the key '1' whatever character it gives.
        {'1', MK_SHIFT, WM_KEYDOWN, WM_CHAR, '!'},
        {'O', MK_CONTROL, WM_KEYDOWN, WM_CHAR, 0x0F},
        {VK_F10, 0, WM_KEYDOWN, WM_NULL, 0},
        {'X', KS_ALT, WM_SYSKEYDOWN, WM_SYSCHAR, 'x'},
    };
    for (const KeyCase& c : cases) {
        // Leftovers must go first, as the peek below takes whatever is at the front of the queue.
        automation::pumpMessages();
        clearReceived();
        ASSERT_TRUE(automation::keyInput(w, c.vk, c.keyState));
        Msg msg;
        ASSERT_TRUE(peekMessage(msg, nullptr, true));
        EXPECT_EQ(msg.message, c.downMessage) << c.vk;
        EXPECT_EQ(msg.wParam, c.vk);
        EXPECT_EQ(msg.keyState, c.keyState) << c.vk;
        // Translation succeeds only for keys that have a character, and it puts the character
        // message in the queue. The press itself goes out by dispatchMessage, and the pump then
        // delivers the character and the release.
        EXPECT_EQ(translateMessage(msg), c.charMessage != WM_NULL) << c.vk;
        dispatchMessage(msg);
        automation::pumpMessages();
        if (c.charMessage != WM_NULL) {
            auto chars = receivedOf(c.charMessage);
            ASSERT_EQ(chars.size(), 1u) << c.vk;
            EXPECT_EQ(chars[0].wParam, c.character) << c.vk;
        }
        auto ups = receivedOf(c.downMessage == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP);
        ASSERT_EQ(ups.size(), 1u) << c.vk;
        EXPECT_EQ(ups[0].wParam, c.vk);
    }
}

// A procedure that throws, sent to and posted to: the message gives 0, the
// user is told once per failure, and the queue goes on.
TEST_F(QueueTest, WhatAProcedureThrowsIsToldAndEndsThere)
{
    WindowClass c;
    c.name = "Thrower";
    c.proc = [](Hwnd w, uint32_t message, WParam wParam, LParam lParam) -> LResult {
        if (message == WM_USER + 1)
            throw std::bad_alloc();
        if (message == WM_USER + 2)
            throw std::runtime_error("no room left");
        if (message == WM_USER + 3)
            return 5;
        return defWindowProc(w, message, wParam, lParam);
    };
    // The class stays registered for the whole process. The static keeps the first result, so
    // running the test again in one process does not register the name twice.
    static const bool registered = registerClass(c);
    ASSERT_TRUE(registered);
    Hwnd w = createWindow("Thrower", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, currentInstance(),
                          nullptr);
    ASSERT_NE(w, nullptr);
    made.push_back(w);
    // The box opens inside sendMessage, so its answer has to be waiting beforehand.
    automation::queueMessageBoxAnswer(IDOK);
    EXPECT_EQ(sendMessage(w, WM_USER + 1, 0, 0), 0);
    automation::queueMessageBoxAnswer(IDOK);
    postMessage(w, WM_USER + 2, 0, 0);
    automation::pumpMessages();
    // After two failures the procedure still runs and its result of 5 comes through, with no third
    // box.
    EXPECT_EQ(sendMessage(w, WM_USER + 3, 0, 0), 5);
    const auto& boxes = automation::messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // Running out of memory has a fixed text; other exceptions have their what() text put behind a
    // prefix.
    EXPECT_EQ(boxes[0].text, "There was not enough memory to finish the last action.");
    EXPECT_EQ(boxes[1].text, "The last action failed: no room left");
}

}  // namespace
