// New, Open, Save and Save As, and the fatal-error box.
#include "editor/core/editor.h"

#include "common/log.h"
#include "editor/core/format_text.h"
#include "platform/files/file_names.h"
#include "platform/winsys/file_dialog.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window_class.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

using namespace winsys;

namespace {

constexpr const char* kMapFilterName = "V2.x Map files";
constexpr const char* kMapFilterPattern = "*.map";
constexpr int32_t kDialogNameSize = 256;   // 255 characters and the NUL

// The file dialogs make the chosen folder current. A command that fails
// afterwards puts the old folder back, so that the names it keeps (the map
// and its tileset are named relative to it) still mean the same files.
class FolderGuard {
public:
    FolderGuard()
    {
        std::error_code error;
        folder_ = std::filesystem::current_path(error);
        valid_ = !error;
    }
    void restore() const
    {
        std::error_code error;
        if (valid_)
            std::filesystem::current_path(folder_, error);
    }

private:
    std::filesystem::path folder_;
    bool valid_ = false;
};

}  // namespace

bool tilesetNameStaysInFolder(const char* name)
{
    if (!name)
        return false;
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (!path.empty() && path[0] == '/')
        return false;
    // "C:..." names a drive on the systems the maps come from.
    if (path.size() >= 2 && path[1] == ':')
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

void CEditor::fatalError(const char* text)
{
    messageBox(hwndMain, text, "Fatal Error", MB_OK);
    postQuitMessage(0);
}

void CEditor::newMap()
{
    NewMapValues values;
    if (!promptNewMap(values))
        return;
    applyNewMap(values);
}

void CEditor::applyNewMap(const NewMapValues& values)
{
    map.initDefaults();
    map.resize(values.mapWidth, values.mapHeight);
    tileset.makeNew(values.tileWidth, values.tileHeight);
    tileImages.buildFromTileset(tileset);
    tileSelector.tilesetReplaced();
    overlayImage.makeShade(tileset.tileWidth(), tileset.tileHeight());
    setEditMode(0);
    setScroll(0, 0);
    repaint();
}

void CEditor::setMapTitle()
{
    setWindowText(hwndMain, formatText("Tarnix 0.999 - [%s]", fileName));
}

void CEditor::refreshTitle() {}

bool CEditor::openMap()
{
    char name[kDialogNameSize] = "";
    FileDialogParams params;
    params.owner = hwndMain;
    params.filterName = kMapFilterName;
    params.filterPattern = kMapFilterPattern;
    params.title = "Load Map";
    params.flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN;
    params.fileName = name;
    params.fileNameCapacity = sizeof name;
    const FolderGuard previousFolder;
    if (!getOpenFileName(params))
        return false;

    // A map that cannot be read leaves the open map and tileset as they were.
    if (!map.load(name)) {
        messageBox(hwndMain, formatText("Could not read the map %s:\r\n%s", name, map.lastError()), "Load Map",
                   MB_OK | MB_ICONEXCLAMATION);
        previousFolder.restore();
        return false;
    }
    // A name that leaves the map's folder is not followed.
    if (!tilesetNameStaysInFolder(map.tilesetName())) {
        logWrite("The tileset name %s points outside the map's folder", map.tilesetName());
        fatalError("Error loading tix");
        return false;
    }
    if (!tileset.load(map.tilesetName())) {
        fatalError("Error loading tix");
        return false;
    }
    tileImages.buildFromTileset(tileset);
    tileSelector.tilesetReplaced();
    overlayImage.makeShade(tileset.tileWidth(), tileset.tileHeight());
    std::strncpy(fileName, name, sizeof fileName - 1);
    fileName[sizeof fileName - 1] = '\0';
    setMapTitle();
    setEditMode(0);
    repaint();
    return true;
}

bool CEditor::writeMapAndTileset(const char* name, bool oldStyleTileset, const char* caption)
{
    if (!map.save(name)) {
        messageBox(hwndMain, formatText("Could not write the map %s:\r\n%s", name, map.lastError()), caption,
                   MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const char* tilesetName = map.tilesetName();
    if (!tilesetNameStaysInFolder(tilesetName)) {
        messageBox(hwndMain,
                   formatText("The tileset was not saved: its name %s points outside the map's folder.",
                              tilesetName),
                   caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Compressing a big changed tileset takes seconds: the status line says
    // how far it is, and the window system paints between the steps (input
    // waits in the queue until the save is done).
    bool progressShown = false;
    const CTileset::Progress progress = [this, &progressShown, shown = std::chrono::steady_clock::now()](
                                            size_t done, size_t total) mutable {
        const auto now = std::chrono::steady_clock::now();
        if (total == 0 || now - shown < std::chrono::milliseconds(100))
            return;
        shown = now;
        progressShown = true;
        setStatusText(0, formatText("Saving the tileset... %d%%", static_cast<int>(done * 100 / total)));
        winsys::Msg ignored;
        winsys::peekMessage(ignored, hwndStatus, false);
    };
    const bool written = oldStyleTileset ? tileset.saveOldStyle(tilesetName) : tileset.save(tilesetName, progress);
    if (progressShown)
        setStatusText(0, "");
    if (!written) {
        messageBox(hwndMain, formatText("Could not write the tileset %s:\r\n%s", tilesetName, tileset.lastError()),
                   caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool CEditor::saveMap()
{
    if (fileName[0] == '\0')
        return saveMapAs();
    const bool oldStyle = saveV2Tiles && tileset.tileWidth() == 16 && tileset.tileHeight() == 16;
    return writeMapAndTileset(fileName, oldStyle, "Save Map");
}

bool CEditor::saveMapAs()
{
    char chosen[kDialogNameSize] = "";
    FileDialogParams params;
    params.owner = hwndMain;
    params.filterName = kMapFilterName;
    params.filterPattern = kMapFilterPattern;
    params.title = "Save Map As...";
    params.flags = OFN_OVERWRITEPROMPT;
    params.fileName = chosen;
    params.fileNameCapacity = sizeof chosen;
    const FolderGuard previousFolder;
    if (!getSaveFileName(params))
        return false;

    std::string name(chosen);
    if (name.size() < 4 || name[name.size() - 4] != '.') {
        name += ".map";
        // The dialog asked about the name as typed; the file written is
        // another one, so ask again before replacing it.
        std::error_code error;
        if (std::filesystem::exists(files::hostPath(name), error) &&
            messageBox(hwndMain, formatText("%s already exists.\r\nDo you want to replace it?", name.c_str()),
                       "Save Map As...", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
            previousFolder.restore();
            return false;
        }
    }
    if (!writeMapAndTileset(name.c_str(), false, "Save Map As...")) {
        previousFolder.restore();
        return false;
    }
    std::strncpy(fileName, name.c_str(), sizeof fileName - 1);
    fileName[sizeof fileName - 1] = '\0';
    setMapTitle();
    return true;
}
