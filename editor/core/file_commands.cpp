// New, Open, Save and Save As, the question before unsaved changes are
// dropped, the window title, and the fatal-error box.
#include "editor/core/editor.h"

#include "common/log.h"
#include "editor/core/folder_guard.h"
#include "editor/core/format_text.h"
#include "editor/tileset/replacing_file.h"
#include "platform/files/file_names.h"
#include "platform/winsys/file_dialog.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window_class.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

using namespace winsys;

namespace {

constexpr const char* kMapFilterName = "V2.x Map files";
constexpr const char* kMapFilterPattern = "*.map";
constexpr int32_t kDialogNameSize = 256;   // 255 characters and the NUL
constexpr const char* kUntitled = "untitled";

// A box's text is kept in a string of its own: the shared format buffer may
// be reused by the messages dispatched while the box is open.
int32_t showBox(Hwnd owner, const std::string& text, const char* caption, uint32_t flags)
{
    return messageBox(owner, text.c_str(), caption, flags);
}

// Says which file could not be written, why, and what the files on disk
// hold now. Where the place will not take the file at all (no permission, a
// read-only disk), trying again is no use: the box offers another name, and
// true means the user wants one.
bool tellSaveFailed(Hwnd owner, const char* caption, const std::string& file, const char* reason,
                    const std::string& onDisk)
{
    const std::string why = reason && reason[0] ? reason : "unknown error";
    std::string text = "Could not write the " + file + ":\r\n" + why + "\r\n" + onDisk;
    if (why != fileErrorText(EACCES) && why != fileErrorText(EROFS)) {
        showBox(owner, text, caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    text += "\r\n\r\nSave the map under another name?";
    return showBox(owner, text, caption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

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

void CEditor::reportFileError(const char* caption, bool writing, const char* what, const char* name,
                              const char* reason)
{
    std::string text = std::string("Could not ") + (writing ? "write" : "read") + " the " + what + " " + name +
                       ":\r\n" + (reason && reason[0] ? reason : "unknown error");
    // A writer replaces its target only when the whole file is on disk.
    if (writing)
        text += "\r\nThe file on disk is as it was.";
    showBox(hwndMain, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

bool CEditor::askToSaveChanges()
{
    if (!history.modified())
        return true;
    const std::string question =
        std::string("Save changes to ") + (fileName[0] != '\0' ? fileName : kUntitled) + "?";
    switch (showBox(hwndMain, question, "Tarnix", MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES: return saveMap();   // a failed or cancelled save keeps the work
    case IDNO: return true;
    default: return false;
    }
}

void CEditor::exitProgram()
{
    // Exit and Alt+F4 close the window as its close box does.
    sendMessage(hwndMain, WM_CLOSE, 0, 0);
}

void CEditor::newMap()
{
    if (!askToSaveChanges())
        return;
    NewMapValues values;
    if (!promptNewMap(values))
        return;
    applyNewMap(values);
}

bool CEditor::applyNewMap(const NewMapValues& values)
{
    // The new map is the one the program starts with, at the chosen size: no
    // entities, zone records, CHR names or scripts of the previous map, which
    // would otherwise lie outside it. Both documents are made aside, so a
    // size that does not fit in memory leaves the open ones as they are.
    auto fresh = std::make_unique<CMap>();
    if (!fresh->resize(values.mapWidth, values.mapHeight)) {
        showBox(hwndMain,
                formatText("There is not enough memory for a map of %d x %d tiles.\r\nThe open map stays.",
                           values.mapWidth, values.mapHeight),
                "New Map", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    auto tiles = std::make_unique<CTileset>();
    tiles->makeNew(values.tileWidth, values.tileHeight);
    if (tiles->tileCount() == 0) {
        showBox(hwndMain,
                formatText("There is not enough memory for tiles of %d x %d pixels.\r\nThe open map stays.",
                           tiles->tileWidth(), tiles->tileHeight()),
                "New Map", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    adoptDocuments(*fresh, *tiles, "", true);
    setScroll(0, 0);
    refreshTitle();
    repaint();
    return true;
}

void CEditor::adoptDocuments(CMap& fresh, CTileset& tiles, const std::string& name, bool titled)
{
    map.swap(fresh);
    tileset.swap(tiles);
    std::strncpy(fileName, name.c_str(), sizeof fileName - 1);
    fileName[sizeof fileName - 1] = '\0';
    documentTitled = titled;
    tileImages.buildFromTileset(tileset);
    tileSelector.tilesetReplaced();
    overlayImage.makeShade(tileset.tileWidth(), tileset.tileHeight());
    setEditMode(0);
    // A click on the map that was open names no entity of this one.
    entityClicked = false;
    history.clear();
}

// "Tarnix v0.99999" until a document is named (New, Open, Save As) or
// changed; then the file name, "untitled" without one, with an asterisk in
// front while there are unsaved changes.
void CEditor::refreshTitle()
{
    if (!hwndMain)
        return;
    const bool changed = history.modified();
    if (!changed && !documentTitled && fileName[0] == '\0') {
        setWindowText(hwndMain, kStartTitle);
        return;
    }
    const std::string title = std::string("Tarnix 0.999 - [") + (changed ? "*" : "") +
                              (fileName[0] != '\0' ? fileName : kUntitled) + "]";
    setWindowText(hwndMain, title.c_str());
}

bool CEditor::openMap()
{
    if (!askToSaveChanges())
        return false;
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
    if (!loadMapNamed(name)) {
        previousFolder.restore();
        return false;
    }
    return true;
}

bool CEditor::loadMapNamed(const char* name)
{
    // The map and its tileset are read aside and take the place of the open
    // ones only when both could be read; otherwise the open map, tileset and
    // name stay as they were.
    auto loaded = std::make_unique<CMap>();
    if (!loaded->load(name)) {
        reportFileError("Load Map", false, "map", name, loaded->lastError());
        return false;
    }
    // Reading a tileset from another folder (a shared "..\tiles.tix", an
    // absolute name) is harmless; only writing one is kept to the map's
    // folder.
    auto tiles = std::make_unique<CTileset>();
    if (!tiles->load(loaded->tilesetName())) {
        reportFileError("Load Map", false, "tileset", loaded->tilesetName(), tiles->lastError());
        return false;
    }
    // The scroll position stays, as Open has always left it.
    adoptDocuments(*loaded, *tiles, name, true);
    refreshTitle();
    repaint();
    return true;
}

CEditor::WriteResult CEditor::writeMapAndTileset(const char* name, bool oldStyleTileset, bool sameFile,
                                                 const char* caption, bool& anotherName)
{
    anotherName = false;
    const std::string tilesetName = map.tilesetName();
    const bool tilesetInFolder = tilesetNameStaysInFolder(tilesetName.c_str());
    const std::string mapFile = std::string("map ") + name;
    const std::string tilesetFile = "tileset " + tilesetName;
    const std::string bothAsTheyWere =
        "The map " + std::string(name) + " and the tileset " + tilesetName + " on disk are as they were.";
    CReplacingSet files;

    // The tileset is readied first and put in place first, so that a map on
    // disk never names tiles that its tileset on disk lacks.
    if (tilesetInFolder) {
        // Compressing a big changed tileset takes seconds: the status line
        // says how far it is, and the window system paints between the
        // steps (input waits in the queue until the save is done).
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
        const bool readied = oldStyleTileset ? tileset.saveOldStyle(tilesetName, &files)
                                             : tileset.save(tilesetName, progress, &files);
        if (progressShown)
            setStatusText(0, "");
        if (!readied) {
            anotherName = tellSaveFailed(hwndMain, caption, tilesetFile, tileset.lastError(), bothAsTheyWere);
            return WriteResult::kNothing;
        }
    }
    // Nothing to write when the tileset file already holds these bytes.
    const size_t tilesetHeld = files.size();
    if (!map.save(name, &files)) {
        anotherName = tellSaveFailed(hwndMain, caption, mapFile, map.lastError(),
                                     tilesetHeld > 0 ? bothAsTheyWere : "The file on disk is as it was.");
        return WriteResult::kNothing;
    }
    if (!files.commit()) {
        const std::string reason = files.errorString();
        if (files.placed() < tilesetHeld) {
            anotherName = tellSaveFailed(hwndMain, caption, tilesetFile, reason.c_str(), bothAsTheyWere);
            return WriteResult::kNothing;
        }
        if (files.placed() == 0) {
            anotherName = tellSaveFailed(hwndMain, caption, mapFile, reason.c_str(), "The file on disk is as it was.");
            return WriteResult::kNothing;
        }
        anotherName = tellSaveFailed(hwndMain, caption, mapFile, reason.c_str(),
                                     "The tileset " + tilesetName + " was saved; the map on disk is as it was.");
        return WriteResult::kTilesetOnly;
    }
    if (!tilesetInFolder) {
        // The map's own file, saved again beside a tileset it shares with
        // others: an unchanged tileset needs no writing.
        if (sameFile && !history.tilesetModified())
            return WriteResult::kBoth;
        showBox(hwndMain,
                formatText("The tileset was not saved: its name %s points outside the map's folder.\r\n"
                           "Give the map a tileset name in its folder (Edit/Map Properties) to save the tileset.",
                           tilesetName.c_str()),
                caption, MB_OK | MB_ICONEXCLAMATION);
        return WriteResult::kMapOnly;
    }
    return WriteResult::kBoth;
}

bool CEditor::saveMap()
{
    if (fileName[0] == '\0')
        return saveMapAs();
    const bool oldStyle = saveV2Tiles && tileset.tileWidth() == 16 && tileset.tileHeight() == 16;
    bool anotherName = false;
    const WriteResult result = writeMapAndTileset(fileName, oldStyle, true, "Save Map", anotherName);
    if (result != WriteResult::kNothing)
        history.markSaved(result != WriteResult::kTilesetOnly, result != WriteResult::kMapOnly);
    if (anotherName)
        return saveMapAs();
    return result == WriteResult::kBoth;
}

bool CEditor::saveMapAs()
{
    // The dialog starts with the open map's name, ready to save beside it.
    // It comes back while the chosen place refuses the files and the user
    // wants to try another.
    const FolderGuard previousFolder;
    for (;;) {
        char chosen[kDialogNameSize] = "";
        std::memcpy(chosen, fileName, std::min(std::strlen(fileName), sizeof chosen - 1));
        FileDialogParams params;
        params.owner = hwndMain;
        params.filterName = kMapFilterName;
        params.filterPattern = kMapFilterPattern;
        params.title = "Save Map As...";
        params.flags = OFN_OVERWRITEPROMPT;
        params.fileName = chosen;
        params.fileNameCapacity = sizeof chosen;
        if (!getSaveFileName(params))
            return false;

        std::string name(chosen);
        if (name.size() < 4 || name[name.size() - 4] != '.') {
            name += ".map";
            // The dialog asked about the name as typed; the file written is
            // another one, so ask again before replacing it.
            std::error_code error;
            if (std::filesystem::exists(files::hostPath(name), error) &&
                showBox(hwndMain, formatText("%s already exists.\r\nDo you want to replace it?", name.c_str()),
                        "Save Map As...", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
                previousFolder.restore();
                return false;
            }
        }
        bool anotherName = false;
        const WriteResult result = writeMapAndTileset(name.c_str(), false, false, "Save Map As...", anotherName);
        if (result == WriteResult::kNothing || result == WriteResult::kTilesetOnly) {
            // The map was not written there: the editor stays with its file.
            previousFolder.restore();
            if (anotherName)
                continue;
            return false;
        }
        // The map is in its new place: the editor follows it there, and a
        // tileset that is not beside it yet is still a change to save.
        std::strncpy(fileName, name.c_str(), sizeof fileName - 1);
        fileName[sizeof fileName - 1] = '\0';
        documentTitled = true;
        if (result == WriteResult::kMapOnly)
            history.markModified();
        history.markSaved(true, result == WriteResult::kBoth);
        refreshTitle();
        return result == WriteResult::kBoth;
    }
}
