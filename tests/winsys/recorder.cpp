/*
 * Appends each message that reaches the recording window procedure to one process-wide list before
 * passing it to the default procedure, and lets tests read the list whole or by message number.
 * The fixture registers the class and empties that list before a test; afterwards it destroys the
 * windows in made and pumps what is left before resetting the automation.
 */
#include "tests/winsys/recorder.h"

namespace winsys_test {

using namespace winsys;

std::vector<Received>& received()
{
    static std::vector<Received> list;
    return list;
}

// Returns copies, so the result stays usable after clearReceived() or while further messages are
// recorded.
std::vector<Received> receivedOf(uint32_t message)
{
    std::vector<Received> out;
    for (const Received& r : received())
        if (r.message == message)
            out.push_back(r);
    return out;
}

void clearReceived()
{
    received().clear();
}

LResult recordingProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    received().push_back({hwnd, message, wParam, lParam});
    return defWindowProc(hwnd, message, wParam, lParam);
}

const char* recorderClass()
{
    static bool registered = false;
    if (!registered) {
        WindowClass c;
        c.name = "Recorder";
        c.proc = recordingProc;
        c.background = LTGRAY_BRUSH;
        registered = registerClass(c);
    }
    return "Recorder";
}

void WinsysTest::SetUp()
{
    recorderClass();
    automation::reset();
    automation::setHeadless(true);
    clearReceived();
}

void WinsysTest::TearDown()
{
    for (Hwnd w : made)
        destroyWindow(w);
    automation::pumpMessages();
    automation::reset();
    automation::setDialogCallback(nullptr);
}

Hwnd WinsysTest::makeTopLevel(uint32_t style, int32_t width, int32_t height)
{
    Hwnd w = createWindow(recorderClass(), "Test", style, 10, 10, width, height, nullptr, nullptr,
                          currentInstance(), nullptr);
    made.push_back(w);
    return w;
}

}  // namespace winsys_test
