/*
 * Checks how the editor chooses between files in the current folder and files in per-user folders.
 * The choice is a plain function of its inputs, so a table of made-up inputs covers it without
 * touching the disk; reading the real inputs and making the folders are tested apart, inside a
 * scratch folder. The chosen paths then feed both the driver lookup and the making of the folders.
 */
#include "editor/core/app_paths.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace {

using testing_support::ScratchDir;
using testing_support::writeText;

constexpr const char* kDriver = "/opt/t/lib/tarnix/libblitdrv.so";

// The inputs are given in the order: driver in the current folder, installed driver, XDG config
// folder, XDG state folder, home folder. An empty string means that the value is not there.
struct PathCase {
    const char* name;
    AppPathInputs inputs;
    AppPathMode mode;
    const char* configFile;
    const char* logFile;
};

// GoogleTest finds this through the namespace of PathCase, so it has to stay beside the struct.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class DecideAppPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(DecideAppPaths, PicksTheModeAndItsFiles)
{
    const PathCase& c = GetParam();
    const AppPaths paths = decideAppPaths(c.inputs);
    EXPECT_EQ(paths.mode, c.mode);
    EXPECT_EQ(paths.configFile, c.configFile);
    EXPECT_EQ(paths.logFile, c.logFile);
    if (c.mode == AppPathMode::Installed) {
        EXPECT_EQ(paths.installedDriver, kDriver);
        EXPECT_EQ(paths.configFolder + "/user.cfg", paths.configFile);
        EXPECT_EQ(paths.stateFolder + "/tarnix.log", paths.logFile);
    } else {
        EXPECT_EQ(paths.installedDriver, "");
        EXPECT_EQ(paths.stateFolder, "");
    }
}

// Each folder falls back by itself: with an empty config folder, "/x/state" and the home
// "/home/u", OneXdgFolder takes its config from "/home/u/.config" but its state from "/x/state".
// The lambda turns the case name into the test name, so names must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecideAppPaths,
    ::testing::Values(
        // A run folder wins even over an installation.
        PathCase{"RunFolder", {true, kDriver, "/x/cfg", "/x/state", "/home/u"}, AppPathMode::RunFolder, "user.cfg",
                 "tarnix.log"},
        // A build started elsewhere has no installation beside it.
        PathCase{"NoInstallation", {false, "", "/x/cfg", "/x/state", "/home/u"}, AppPathMode::RunFolder,
                 "user.cfg", "tarnix.log"},
        PathCase{"XdgFolders", {false, kDriver, "/x/cfg", "/x/state", "/home/u"}, AppPathMode::Installed,
                 "/x/cfg/tarnix/user.cfg", "/x/state/tarnix/tarnix.log"},
        PathCase{"HomeDefaults", {false, kDriver, "", "", "/home/u"}, AppPathMode::Installed,
                 "/home/u/.config/tarnix/user.cfg", "/home/u/.local/state/tarnix/tarnix.log"},
        PathCase{"OneXdgFolder", {false, kDriver, "", "/x/state", "/home/u"}, AppPathMode::Installed,
                 "/home/u/.config/tarnix/user.cfg", "/x/state/tarnix/tarnix.log"},
        // No per-user folder at all: the current folder serves.
        PathCase{"NoHome", {false, kDriver, "", "", ""}, AppPathMode::RunFolder, "user.cfg", "tarnix.log"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// In run folder mode a name passes through unchanged. In installed mode an empty name gives the
// installed driver, an absolute path is kept, and a relative one is put after the config folder,
// so "drv/my.so" becomes "/home/u/.config/tarnix/drv/my.so".
TEST(DriverToLoad, UserConfigWinsAndRelativeNamesFollowItsFolder)
{
    const AppPaths runFolder = decideAppPaths({true, kDriver, "", "", "/home/u"});
    const AppPaths installed = decideAppPaths({false, kDriver, "", "", "/home/u"});
    EXPECT_EQ(driverToLoad(runFolder, "SYS\\BLITDRV.DLL"), "SYS\\BLITDRV.DLL");
    EXPECT_EQ(driverToLoad(runFolder, "drv/my.so"), "drv/my.so");
    EXPECT_EQ(driverToLoad(installed, ""), kDriver);
    EXPECT_EQ(driverToLoad(installed, "/usr/lib/other.so"), "/usr/lib/other.so");
    EXPECT_EQ(driverToLoad(installed, "drv/my.so"), "/home/u/.config/tarnix/drv/my.so");
}

TEST(CurrentAppPathInputs, SeesARunFolderDriverInAnyLetterCaseAndIgnoresRelativeXdgFolders)
{
    ScratchDir dir;
    EXPECT_FALSE(currentAppPathInputs().currentFolderHasDriver);
    std::filesystem::create_directory("sys");
    writeText("sys/BlitDrv.dll", "not really a library");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied because the setenv below may change or free the text that getenv points to.
    const std::string saved = oldConfig ? oldConfig : "";
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    const AppPathInputs inputs = currentAppPathInputs();
    // Put back before the checks, and a variable that was not set is removed rather than left
    // empty, so later tests see the environment as it was.
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(inputs.currentFolderHasDriver);
    EXPECT_EQ(inputs.xdgConfigHome, "");
    // A test program has no installation beside it.
    EXPECT_EQ(inputs.installedDriver, "");
}

TEST(PrepareAppFolders, MakesPrivateFoldersAndReportsWhatIsInTheWay)
{
    ScratchDir dir;
    // Two missing levels, "a" and "b", lie above the state folder, so the parents have to be made
    // too.
    AppPaths paths = decideAppPaths({false, kDriver, dir.file("cfg"), dir.file("a/b/state"), ""});
    std::string error;
    ASSERT_TRUE(prepareAppFolders(paths, error)) << error;
    struct stat info {};
    ASSERT_EQ(stat(paths.stateFolder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // 077 masks the group and other permission bits: 0700 leaves 0, while 0755 would leave 055.
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_TRUE(std::filesystem::is_directory(paths.configFolder));
    EXPECT_TRUE(prepareAppFolders(paths, error)) << "folders that exist already";

    // A plain file now stands where the config folder needs a parent folder, so "file/cfg" cannot
    // be made.
    writeText(dir.file("file"), "x");
    paths = decideAppPaths({false, kDriver, dir.file("file/cfg"), dir.file("state"), ""});
    EXPECT_FALSE(prepareAppFolders(paths, error));
    EXPECT_NE(error.find("file"), std::string::npos) << error;

    EXPECT_TRUE(prepareAppFolders(decideAppPaths({true, "", "", "", ""}), error)) << "run folder: nothing to make";
}

}  // namespace
