/*
 * Runs a real editor window headless and drives it with injected input. SetUp resets state shared
 * between tests but does not start the editor, so a test can first place a driver or configuration
 * and then call start. The input helpers pump the message queue before they return, so their
 * effects can be checked at once. paintView keeps the pixels that viewPixel reads afterwards.
 */
#include "tests/editor/editor_fixture.h"

#include "common/log.h"
#include "editor/core/lib_dirs.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace editor_test {

void installDriver()
{
    std::filesystem::create_directories("SYS");
    // Throws if the link already exists, so call this once per scratch folder.
    std::filesystem::create_symlink(BLITDRV_PATH, "SYS/BLITDRV.DLL");
}

std::vector<std::string> logBody(const std::string& fileName)
{
    std::istringstream in(testing_support::readText(fileName));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // Also guards the begin() + 4 below, which would pass the end of a shorter list.
    if (lines.size() <= 4)
        return {};
    return {lines.begin() + 4, lines.end()};
}

bool quitQueued()
{
    winsys::Msg msg;
    return winsys::peekMessage(msg, nullptr, false) && msg.message == winsys::WM_QUIT;
}

void EditorTest::SetUp()
{
    winsys::automation::reset();
    winsys::automation::setHeadless(true);
    logResetForTest();
    libDirsResetForTest();
    // Recovery files of this test only, never the user's.
    setenv("XDG_STATE_HOME", scratch.path().c_str(), 1);
}

void EditorTest::TearDown()
{
    // The editor shuts down before the automation reset, while the windows it has to close are
    // still there.
    editor->shutdown();
    editor.reset();
    winsys::automation::reset();
    logResetForTest();
}

bool EditorTest::start()
{
    const bool started = editor->init(winsys::currentInstance(), winsys::SW_SHOW);
    if (started)
        pump();
    return started;
}

void EditorTest::pump()
{
    winsys::automation::pumpMessages(editor->accelerators);
}

void EditorTest::key(uint16_t virtualKey, uint32_t modifiers)
{
    winsys::automation::keyInput(editor->hwndMain, virtualKey, modifiers);
    pump();
}

void EditorTest::command(uint32_t id)
{
    EXPECT_TRUE(winsys::automation::chooseMenuCommand(editor->hwndMain, id)) << id;
    pump();
}

std::string EditorTest::title() const
{
    char text[300] = {};
    winsys::getWindowText(editor->hwndMain, text, sizeof text);
    return text;
}

const std::vector<uint32_t>& EditorTest::paintView()
{
    editor->repaint();
    pump();
    std::vector<uint32_t> client;
    int32_t width = 0;
    int32_t height = 0;
    view_.clear();
    EXPECT_TRUE(winsys::automation::grabClient(editor->hwndMain, client, width, height));
    const winsys::Rect& r = editor->viewRect;
    viewStride_ = r.width();
    // Copies the view row by row. Points outside the grabbed client area become 0xDEADBEEF, whose
    // top byte no 0xRRGGBB pixel has.
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            view_.push_back(x < width && y < height ? client[static_cast<size_t>(y) * width + x] : 0xDEADBEEF);
    return view_;
}

uint32_t EditorTest::viewPixel(int32_t x, int32_t y) const
{
    // Uses the width of the last paintView; before the first one view_ is empty and 0xDEADBEEF
    // comes back.
    const size_t at = static_cast<size_t>(y) * viewStride_ + x;
    return at < view_.size() ? view_[at] : 0xDEADBEEF;
}

}  // namespace editor_test
