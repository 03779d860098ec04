/*
 * Chooses between run-folder and installed rules and works out the file names that follow.
 * currentAppPathInputs reads the process state, and decideAppPaths turns it into an AppPaths by
 * string work alone, so the decision can be tried with made-up inputs. The result then goes to
 * prepareAppFolders, which must succeed before files can be created in new folders, and to
 * driverToLoad once the configuration is read. Whatever installed mode needs and cannot find
 * leaves the defaults of AppPaths, which are the run-folder names.
 */
#include "editor/core/app_paths.h"

#include "platform/files/file_names.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#ifndef TARNIX_DRIVER_FROM_PROGRAM
#define TARNIX_DRIVER_FROM_PROGRAM "../lib/tarnix/libblitdrv.so"
#endif

namespace {

constexpr const char* kRunFolderDriver = "SYS\\BLITDRV.DLL";
constexpr const char* kAppFolder = "tarnix";

// XDG base folders count only when absolute; a relative one is ignored.
std::string absoluteOrEmpty(const char* value)
{
    if (!value || value[0] != '/')
        return {};
    std::string folder(value);
    // The size test keeps the root folder "/" from becoming empty; "/home/me//" becomes
    // "/home/me".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string baseFolder(const std::string& xdg, const std::string& home, const char* fallback)
{
    if (!xdg.empty())
        return xdg;
    if (!home.empty())
        return home + fallback;
    return {};
}

bool regularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string programFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return program.parent_path().string();
}

// Makes a folder and its missing parents; the new ones are private.
bool makeFolder(const std::string& folder, std::string& error)
{
    // The search starts at 1 so that the leading slash does not yield an empty first part. "/a/b"
    // makes "/a", then "/a/b" when find returns npos and substr takes the whole string.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    // EEXIST is also what mkdir reports for a plain file of that name, so only this test proves
    // that the result is a folder.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = folder + ": not a folder";
        return false;
    }
    return true;
}

}  // namespace

const char* installedDriverFromProgram()
{
    return TARNIX_DRIVER_FROM_PROGRAM;
}

AppPaths decideAppPaths(const AppPathInputs& inputs)
{
    AppPaths paths;
    // A driver in the current folder wins even when the program is installed.
    if (inputs.currentFolderHasDriver || inputs.installedDriver.empty())
        return paths;
    const std::string config = baseFolder(inputs.xdgConfigHome, inputs.home, "/.config");
    const std::string state = baseFolder(inputs.xdgStateHome, inputs.home, "/.local/state");
    // Without a home there is no per-user folder; the current folder serves.
    if (config.empty() || state.empty())
        return paths;
    paths.mode = AppPathMode::Installed;
    paths.configFolder = config + "/" + kAppFolder;
    paths.stateFolder = state + "/" + kAppFolder;
    paths.configFile = paths.configFolder + "/user.cfg";
    paths.optionsFile = paths.configFolder + "/options.cfg";
    paths.logFile = paths.stateFolder + "/tarnix.log";
    paths.installedDriver = inputs.installedDriver;
    return paths;
}

AppPathInputs currentAppPathInputs()
{
    AppPathInputs inputs;
    inputs.currentFolderHasDriver = regularFile(files::hostPath(kRunFolderDriver));
    const std::string folder = programFolder();
    if (!folder.empty()) {
        // lexically_normal removes the ".." as text: "/opt/t/bin" gives
        // "/opt/t/lib/tarnix/libblitdrv.so" with the default macro.
        const std::filesystem::path driver =
            (std::filesystem::path(folder) / installedDriverFromProgram()).lexically_normal();
        if (regularFile(driver.string()))
            inputs.installedDriver = driver.string();
    }
    inputs.xdgConfigHome = absoluteOrEmpty(std::getenv("XDG_CONFIG_HOME"));
    inputs.xdgStateHome = absoluteOrEmpty(std::getenv("XDG_STATE_HOME"));
    inputs.home = absoluteOrEmpty(std::getenv("HOME"));
    return inputs;
}

bool prepareAppFolders(const AppPaths& paths, std::string& error)
{
    if (paths.mode != AppPathMode::Installed)
        return true;
    // Stops at the first failure, so error names the folder that caused it.
    return makeFolder(paths.configFolder, error) && makeFolder(paths.stateFolder, error);
}

std::string driverToLoad(const AppPaths& paths, const char* configured)
{
    if (!configured || configured[0] == '\0')
        return paths.mode == AppPathMode::Installed ? paths.installedDriver : kRunFolderDriver;
    // With configFolder "/home/me/.config/tarnix", "drv/x.so" becomes
    // "/home/me/.config/tarnix/drv/x.so"; a name starting with either kind of slash passes
    // unchanged.
    if (paths.mode != AppPathMode::Installed || configured[0] == '/' || configured[0] == '\\')
        return configured;
    return paths.configFolder + "/" + configured;
}
