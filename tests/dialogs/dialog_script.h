// Drives the editor's dialogs the way a user would: for each dialog template
// a list of steps runs as soon as the dialog is shown, and whatever a step
// queues (clicks, typed keys) is handled before the next step starts.
#pragma once

#include "editor/map/map.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dialog_test {

using Step = std::function<void(winsys::Hwnd)>;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps for the next showing of a template (each showing takes one list).
    void script(const std::string& templateName, std::vector<Step> steps);
    // How often each template was shown.
    int shown(const std::string& templateName) const;

    static void type(winsys::Hwnd dialog, int32_t id, const char* text);
    static std::string text(winsys::Hwnd dialog, int32_t id);
    static void click(winsys::Hwnd dialog, int32_t id);
    static bool checked(winsys::Hwnd dialog, int32_t id);
    // The message boxes shown since the test began.
    static const std::vector<winsys::automation::MessageBoxRecord>& boxes();

    CMap map;

private:
    std::map<std::string, std::vector<std::vector<Step>>> scripts_;
    std::map<std::string, int> shown_;
};

}  // namespace dialog_test
