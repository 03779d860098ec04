// Start-up, the message loop and shutdown of the real editor.
#include "editor/core/commands.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/recording_driver.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

#include <algorithm>

namespace editor_test {
namespace {

using testing_support::writeText;
namespace automation = winsys::automation;

using StartupTest = EditorTest;

TEST_F(StartupTest, WithoutConfigurationStartsOnTheDefaultMapAndShutsDownCleanly)
{
    installDriver();
    ASSERT_TRUE(start());
    EXPECT_EQ(title(), "Tarnix v0.99999");
    EXPECT_STREQ(winsys::getClassName(editor->hwndMain), "TRXMainWnd");
    EXPECT_EQ(editor->editMode, 0);
    EXPECT_STREQ(editor->fileName, "");
    EXPECT_EQ(editor->map.layerCount(), 1);
    EXPECT_EQ(editor->map.width(), 100);
    EXPECT_STREQ(editor->map.tilesetName(), "untitled.tix");
    EXPECT_EQ(editor->tileset.tileCount(), 100);
    EXPECT_EQ(editor->tileset.tileWidth(), 16);
    EXPECT_EQ(editor->tileImages.tileCount(), 100);   // built on the first activation
    EXPECT_TRUE(editor->map.isVisible(0));
    EXPECT_FALSE(editor->map.isVisible(6));

    EXPECT_EQ(winsys::getControlId(editor->hwndToolbar), 103);
    EXPECT_EQ(winsys::sendMessage(editor->hwndToolbar, winsys::TB_BUTTONCOUNT, 0, 0), 18);   // and the three tools after a separator
    EXPECT_EQ(winsys::getControlId(editor->hwndStatus), 104);
    int32_t parts[4] = {};
    // The message returns the number of parts, 3, and fills in the right edge of each, not its
    // width.
    ASSERT_EQ(winsys::sendMessage(editor->hwndStatus, winsys::SB_GETPARTS, 4, reinterpret_cast<winsys::LParam>(parts)), 3);
    // The classic edges at 50 and 300 at the least, wider where the font
    // needs it for the longest texts.
    EXPECT_GE(parts[0], 50);
    // The width of the second part is the difference of two edges, at least 300 - 50 = 250.
    EXPECT_GE(parts[1] - parts[0], 250);
    // An edge of -1 lets the last part reach to the end of the status bar.
    EXPECT_EQ(parts[2], -1);
    winsys::Hmenu menu = winsys::getMenu(editor->hwndMain);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(winsys::getMenuItemCount(menu), 4);   // File, Edit, View, Tools
    char text[80] = {};
    const winsys::Hmenu file = winsys::getSubMenu(menu, 0);
    winsys::getMenuItemText(file, winsys::getMenuItemCount(file) - 1, text, sizeof text);
    EXPECT_STREQ(text, "E&xit\tAlt+F4");

    // shutdown() clears hwndMain, so the handle is kept here to ask afterwards whether the window
    // itself is gone.
    winsys::Hwnd main = editor->hwndMain;
    editor->shutdown();
    EXPECT_EQ(editor->hwndMain, nullptr);
    EXPECT_FALSE(winsys::isWindow(main));
    // A repeated shutdown must do nothing; the log is read after it, so a second gfxShutdown would
    // be counted.
    editor->shutdown();
    const auto log = logBody("blitdrv.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), "gfxShutdown..."), 1);
    for (const auto& line : log)
        EXPECT_EQ(line.find("unaccounted"), std::string::npos) << line;
    EXPECT_TRUE(testing_support::fileExists("tarnix.log"));
}

TEST_F(StartupTest, RunReturnsOneAfterTheQuitMessage)
{
    installDriver();
    // Posted before run() so that the message loop finds it and ends; without it run() would not
    // return. The result 1 stands for a completed run and is not the 0 posted here.
    winsys::postQuitMessage(0);
    EXPECT_EQ(editor->run(winsys::currentInstance(), winsys::SW_SHOW), 1);
    EXPECT_EQ(editor->hwndMain, nullptr);
}

// Each way of quitting ends the message loop.
class QuitTest : public EditorTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitTest, EndsTheMessageLoop)
{
    installDriver();
    ASSERT_TRUE(start());
    switch (GetParam()) {
    case 0: automation::chooseMenuCommand(editor->hwndMain, CMD_EXIT); break;
    case 1: automation::clickCloseBox(editor->hwndMain); break;
    // fatalError comes back to its caller after showing its message box; the program ends only
    // through the quit message that the loop below picks up.
    case 2: editor->fatalError("Something broke"); break;
    }
    editor->messageLoop();   // returns only at the quit message
    if (GetParam() == 2) {
        // Stops the test before back() is called on an empty list.
        ASSERT_FALSE(automation::messageBoxes().empty());
        EXPECT_EQ(automation::messageBoxes().back().caption, "Fatal Error");
        EXPECT_EQ(automation::messageBoxes().back().text, "Something broke");
    }
}

INSTANTIATE_TEST_SUITE_P(ExitCloseAndFatalError, QuitTest, ::testing::Values(0, 1, 2));

// A driver that cannot be used stops start-up with a message owned by the
// main window; run then returns 0 without entering the loop.
struct BadDriverCase {
    const char* driver;   // a test driver variant, or a path naming no file
    const char* message;
};

class BadDriverTest : public EditorTest, public ::testing::WithParamInterface<BadDriverCase> {};

// The driver path has to be in user.cfg before run(), which reads it during start-up. By the time
// the box is checked the main window is gone and hwndMain is null again, so its recorded owner can
// only be compared with null.
TEST_P(BadDriverTest, StopsStartUp)
{
    const std::string variant = GetParam().driver;
    const std::string path = variant.find('\\') != std::string::npos ? variant : testDriverPath(variant);
    writeText("user.cfg", "graphdriver " + path + "\n");
    EXPECT_EQ(editor->run(winsys::currentInstance(), winsys::SW_SHOW), 0);
    EXPECT_EQ(editor->hwndMain, nullptr);
    ASSERT_EQ(automation::messageBoxes().size(), 1u);
    EXPECT_EQ(automation::messageBoxes()[0].text, GetParam().message);
    EXPECT_EQ(automation::messageBoxes()[0].caption, "");
    EXPECT_NE(automation::messageBoxes()[0].owner, nullptr);
}

// A missing file and a driver lacking one export both fail at loading and share a message. The
// third variant loads but refuses gfxInit, which has a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Drivers, BadDriverTest,
    ::testing::Values(BadDriverCase{"SYS\\NOSUCH.DLL", "Failed to load the graphics driver"},
                      BadDriverCase{"no_gfxPaletteMorph", "Failed to load the graphics driver"},
                      BadDriverCase{"failing_init", "Failed to initialise the graphics driver"}));

TEST_F(StartupTest, FailedDriverInitialisationDrawsNothingAndShutsTheDriverDown)
{
    RecordingDriver driver("failing_init");
    writeText("user.cfg", "graphdriver " + driver.path() + "\n");
    EXPECT_EQ(editor->run(winsys::currentInstance(), winsys::SW_SHOW), 0);
    // The whole list is compared, so an image made or drawn between the failed gfxInit and the
    // gfxShutdown would show. A driver that failed to initialise is still shut down, once.
    EXPECT_EQ(driver.calls(), (std::vector<std::string>{"gfxInit 600 450 16 0", "gfxShutdown"}));
}

TEST_F(StartupTest, ReadsTheDriverPathFromTheConfigurationAndFreesEveryImageFirst)
{
    RecordingDriver driver;
    writeText("user.cfg", "graphdriver " + driver.path() + "\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(driver.calls().front(), "gfxInit 600 450 16 0");
    // A lower bound, so further images made at start-up do not break the test.
    EXPECT_GE(driver.count("gfxCreateImage"), 101);   // the overlay and 100 tiles
    editor->shutdown();
    editor->shutdown();
    // With gfxShutdown as the last recorded call, no image can have been freed after it. The
    // shutdowns are called here, not left to the fixture, because the recording must be complete
    // before it is read.
    EXPECT_EQ(driver.calls().back(), "gfxShutdown");   // no "unaccounted" after it
    EXPECT_EQ(driver.count("gfxShutdown"), 1);
}

}  // namespace
}  // namespace editor_test
