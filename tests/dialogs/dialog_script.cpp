/*
 * Runs dialog tests from scripts: a callback installed before each test takes the oldest list of
 * steps queued for the shown template and runs it against the open dialog. Lists must therefore be
 * queued before the tested code opens the dialog. A showing without a list fails the test and is
 * cancelled, and lists left over at the end fail it too.
 */
#include "tests/dialogs/dialog_script.h"

#include "editor/resources/dialog_templates.h"
#include "platform/winsys/controls.h"

namespace dialog_test {

using namespace winsys;

void DialogTest::SetUp() {
    automation::reset();
    automation::setHeadless(true);
    ASSERT_TRUE(registerDialogTemplates());
    map.initDefaults();
    automation::setDialogCallback([this](Hwnd dialog, const std::string& name) {
        ++shown_[name];
        auto found = scripts_.find(name);
        if (found == scripts_.end() || found->second.empty()) {
            ADD_FAILURE() << "no script for dialog " << name;
            endDialog(dialog, IDCANCEL);
            return;
        }
        // Taken off the queue before it runs, because a step can open another dialog and enter
        // this callback again while messages are pumped.
        std::vector<Step> steps = found->second.front();
        found->second.erase(found->second.begin());
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i](dialog);
            // The last step's messages are left to the dialog's own loop, so
            // that its keys pass the dialog manager.
            if (i + 1 < steps.size()) automation::pumpMessages();
        }
    });
}

void DialogTest::TearDown() {
    // The callback captures this fixture, so it must not outlive it.
    automation::setDialogCallback(nullptr);
    for (const auto& [name, pending] : scripts_)
        EXPECT_TRUE(pending.empty()) << "dialog " << name << " was not shown as often as scripted";
}

void DialogTest::script(const std::string& templateName, std::vector<Step> steps) {
    scripts_[templateName].push_back(std::move(steps));
}

int DialogTest::shown(const std::string& templateName) const {
    auto found = shown_.find(templateName);
    return found == shown_.end() ? 0 : found->second;
}

void DialogTest::type(Hwnd dialog, int32_t id, const char* text) {
    // Emptied first so that the typed text replaces the old content.
    ASSERT_TRUE(setDlgItemText(dialog, id, ""));
    ASSERT_TRUE(automation::typeText(getDlgItem(dialog, id), text)) << "control " << id;
}

std::string DialogTest::text(Hwnd dialog, int32_t id) {
    char buffer[512] = {};
    getDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

void DialogTest::click(Hwnd dialog, int32_t id) {
    ASSERT_TRUE(automation::clickDlgItem(dialog, id)) << "control " << id;
}

bool DialogTest::checked(Hwnd dialog, int32_t id) { return isDlgButtonChecked(dialog, id) == BST_CHECKED; }

const std::vector<automation::MessageBoxRecord>& DialogTest::boxes() { return automation::messageBoxes(); }

}  // namespace dialog_test
