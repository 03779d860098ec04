// Opening a map named on the command line (or by the desktop): the same
// steps as File/Open after its dialog, with the map's folder made current as
// the dialog makes the chosen one, so that the tileset name it records means
// the file beside it.
#include "editor/core/editor.h"

#include "common/log.h"
#include "platform/files/file_names.h"
#include "platform/files/regular_file.h"
#include "platform/winsys/message_box.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

constexpr const char* kCaption = "Load Map";

void reportUnreadable(winsys::Hwnd owner, const std::string& path, const char* reason)
{
    const std::string text = "Could not read the map " + path + ":\r\n" + reason;
    logWrite("Could not open the map %s given at start: %s", path.c_str(), reason);
    winsys::messageBox(owner, text.c_str(), kCaption, winsys::MB_OK | winsys::MB_ICONEXCLAMATION);
}

}  // namespace

bool CEditor::openMapFile(const char* path)
{
    if (!path || path[0] == '\0')
        return false;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path full = fs::absolute(files::hostPath(path), error).lexically_normal();
    const std::string shown(path);
    if (error) {
        reportUnreadable(hwndMain, shown, error.message().c_str());
        return false;
    }
    // Asked here, with the path as given: the reader's own message names the
    // file without its folder.
    if (fs::is_directory(full, error)) {
        reportUnreadable(hwndMain, shown, "it is a folder");
        return false;
    }
    files::ReadableFile probe = files::openReadableHost(full.string());
    if (probe.fd < 0) {
        reportUnreadable(hwndMain, shown, files::openFailureText(shown, probe).c_str());
        return false;
    }
    ::close(probe.fd);
    // Work recovered at start-up is not dropped unasked for the named map.
    if (!askToSaveChanges())
        return false;
    const fs::path previous = fs::current_path(error);
    if (::chdir(full.parent_path().c_str()) != 0) {
        reportUnreadable(hwndMain, shown, std::strerror(errno));
        return false;
    }
    if (loadMapNamed(full.filename().c_str()))
        return true;
    if (!previous.empty())
        fs::current_path(previous, error);
    return false;
}
