/*
 * Finds the folder for recovery files from the environment and makes it ready for use.
 * recoveryFolderPath only builds the name; prepareRecoveryFolder creates what is missing and then
 * checks what really lies at the path, since an existing entry passes the creation step whatever
 * it is.
 */
#include "editor/recovery/recovery_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool absoluteValue(const char* name, std::string& out)
{
    const char* value = std::getenv(name);
    // An empty or relative value counts as unset, so the result never depends on the working
    // directory.
    if (!value || value[0] != '/')
        return false;
    out = value;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return true;
}

}  // namespace

std::string recoveryFolderPath()
{
    std::string base;
    if (absoluteValue("XDG_STATE_HOME", base))
        return base + "/tarnix/recovery";
    if (absoluteValue("HOME", base))
        return base + "/.local/state/tarnix/recovery";
    return {};
}

bool prepareRecoveryFolder(const std::string& folder, std::string& error)
{
    if (folder.empty() || folder[0] != '/') {
        error = "no folder for recovery files (neither XDG_STATE_HOME nor HOME is set)";
        return false;
    }
    // Each missing component is made private; existing parents stay as they are.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    // lstat does not follow a link in the last component, so a link there is refused even if it
    // leads to a folder.
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        error = folder + ": not a folder of this user";
        return false;
    }
    // Mode 0755 leaves 055 under this mask and is narrowed to 0700.
    if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
