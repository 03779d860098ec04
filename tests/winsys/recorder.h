// A window class whose procedure records every message it receives, for the
// window-system tests.
#pragma once

#include "platform/winsys/automation.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window_class.h"

#include <gtest/gtest.h>

#include <vector>

namespace winsys_test {

struct Received {
    winsys::Hwnd hwnd;
    uint32_t message;
    winsys::WParam wParam;
    winsys::LParam lParam;
};

std::vector<Received>& received();
// Messages of one kind, in the order they arrived.
std::vector<Received> receivedOf(uint32_t message);
void clearReceived();

winsys::LResult recordingProc(winsys::Hwnd, uint32_t, winsys::WParam, winsys::LParam);
// "Recorder": records, then leaves everything to the default procedure.
const char* recorderClass();

// Every test starts from an empty queue and no scripted answers, and destroys
// the windows it made.
class WinsysTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    winsys::Hwnd makeTopLevel(uint32_t style = winsys::WS_OVERLAPPEDWINDOW, int32_t width = 400,
                              int32_t height = 300);
    std::vector<winsys::Hwnd> made;
};

}  // namespace winsys_test
