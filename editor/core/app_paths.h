// Where the editor finds its driver, its configuration and its logs.
//
// Run-folder mode: the current folder holds SYS/BLITDRV.DLL (as the build's
// run folder does). user.cfg, tarnix.log and the driver are named relative
// to the current folder, exactly as the editor always did.
//
// Installed mode: the program sits in an installation (its driver lies in
// the library folder beside the program's bin folder) and the current folder
// is any folder. The driver comes from the installation, user.cfg from
// $XDG_CONFIG_HOME/tarnix and the logs go to $XDG_STATE_HOME/tarnix.
//
// A program that is neither (a build started from another folder) keeps the
// run-folder rules, so nothing changes for it either.
#pragma once

#include <string>

enum class AppPathMode { RunFolder, Installed };

struct AppPaths {
    AppPathMode mode = AppPathMode::RunFolder;
    std::string configFile = "user.cfg";
    std::string logFile = "tarnix.log";
    // The options the editor keeps between runs, beside user.cfg.
    std::string optionsFile = "tarnix-options.cfg";
    // Installed mode only, empty otherwise: the folder of user.cfg, the
    // folder of the logs and the installation's driver.
    std::string configFolder;
    std::string stateFolder;
    std::string installedDriver;
};

// What the decision looks at; currentAppPathInputs gathers it from the process.
struct AppPathInputs {
    bool currentFolderHasDriver = false;   // SYS/BLITDRV.DLL, letter case ignored
    std::string installedDriver;           // absolute; empty when the installation has none
    std::string xdgConfigHome;
    std::string xdgStateHome;
    std::string home;
};

AppPaths decideAppPaths(const AppPathInputs& inputs);
AppPathInputs currentAppPathInputs();

// The driver of an installation, relative to the folder of the program, as
// the build lays it out (e.g. "../lib/tarnix/libblitdrv.so").
const char* installedDriverFromProgram();

// Makes the configuration and state folders of installed mode (private to
// the user when new). Nothing to do in run-folder mode. False, with the
// reason in error, when a folder cannot be made.
bool prepareAppFolders(const AppPaths& paths, std::string& error);

// The driver to load: the one user.cfg names, or the installation's when
// user.cfg names none (configured is empty). In installed mode a relative
// name from user.cfg is taken from the folder that holds user.cfg, since the
// current folder can be any.
std::string driverToLoad(const AppPaths& paths, const char* configured);
