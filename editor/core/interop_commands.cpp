/*
 * Carries out the three interchange commands on an open CEditor: a file dialog gives the name, the
 * converters in editor/interop do the work, and a failure comes back as an InteropError that is
 * shown in a message box. Both exports turn the chosen name into a full path while the dialog's
 * folder is still current, then put the old folder back before they write. The import stays in the
 * chosen folder when it succeeds and goes back when reading fails.
 */
#include "editor/core/interop_commands.h"

#include "editor/core/commands.h"
#include "editor/core/editor.h"
#include "editor/core/folder_guard.h"
#include "editor/core/format_text.h"
#include "editor/interop/map_picture.h"
#include "editor/interop/tmx_export.h"
#include "editor/interop/tmx_import.h"
#include "platform/winsys/file_dialog.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

using namespace winsys;

namespace {

// Room for 255 characters and the closing NUL.
constexpr int32_t kDialogNameSize = 256;
constexpr const char* kImportCaption = "Import TMX";
constexpr const char* kExportCaption = "Export TMX";
constexpr const char* kPictureCaption = "Export Picture";

// The failure in the tool's words, "FILE: reason", in a box of its own.
void report(CEditor& editor, const char* caption, const InteropError& error, const std::string& file)
{
    const std::string text = error.text(file);
    messageBox(editor.hwndMain, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

// Cuts the extension but keeps the folder, which the callers drop with filename(). A dot counts
// only after the last slash of either kind: "maps.old/town.map" gives "maps.old/town", while
// "maps.old/town" stays whole.
std::string stemOf(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name;
}

// The name from a save dialog with the extension it lacks, and the
// dialog's answer to the question about replacing that file.
bool chooseSaveName(CEditor& editor, const char* caption, const char* filterName, const char* pattern,
                    const char* extension, std::string& chosen)
{
    char name[kDialogNameSize] = "";
    if (editor.fileName[0] != '\0') {
        // A named map offers its own base name, so "maps/town.map" suggests "town.tmx" for a TMX
        // export. An untitled map leaves the field empty.
        const std::string suggested =
            std::filesystem::path(stemOf(editor.fileName)).filename().string() + extension;
        // The array starts zero-filled and the copy stops one byte before its end, so an overlong
        // suggestion is cut and still ends in NUL.
        std::strncpy(name, suggested.c_str(), sizeof name - 1);
    }
    FileDialogParams params;
    params.owner = editor.hwndMain;
    params.filterName = filterName;
    params.filterPattern = pattern;
    params.title = caption;
    params.flags = OFN_OVERWRITEPROMPT;
    params.fileName = name;
    params.fileNameCapacity = sizeof name;
    if (!getSaveFileName(params))
        return false;
    chosen = name;
    const size_t length = std::strlen(extension);
    // The size test comes first because the subtraction would wrap for a name shorter than the
    // extension.
    if (chosen.size() < length || chosen.compare(chosen.size() - length, length, extension) != 0) {
        // The dialog asked about the name as typed. With the extension added, "town" becomes
        // "town.tmx", another file, so the question is put again for that one. If the existence
        // check itself fails, the file counts as new.
        chosen += extension;
        std::error_code error;
        if (std::filesystem::exists(chosen, error) &&
            messageBox(editor.hwndMain,
                       formatText("%s already exists.\r\nDo you want to replace it?", chosen.c_str()), caption,
                       MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
            return false;
    }
    return true;
}

void importTmxCommand(CEditor& editor)
{
    // Asked before the dialog opens, because a successful import replaces the open map and
    // tileset.
    if (!editor.askToSaveChanges())
        return;
    char name[kDialogNameSize] = "";
    FileDialogParams params;
    params.owner = editor.hwndMain;
    params.filterName = "TMX maps";
    params.filterPattern = "*.tmx";
    params.title = kImportCaption;
    params.flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    params.fileName = name;
    params.fileNameCapacity = sizeof name;
    // Made before the dialog runs, since the guard remembers the folder that is current when it is
    // constructed.
    const FolderGuard previousFolder;
    if (!getOpenFileName(params))
        return;
    // The tileset goes beside the map when it is saved, named after the TMX
    // unless the TMX names it.
    const std::string tilesetName = std::filesystem::path(stemOf(name)).filename().string() + ".tix";
    InteropError error;
    // Reading fills fresh objects, so a TMX that fails halfway leaves the editor's own map and
    // tileset as they were.
    auto map = std::make_unique<CMap>();
    auto tiles = std::make_unique<CTileset>();
    if (!importTmx(name, tilesetName, *map, *tiles, error)) {
        report(editor, kImportCaption, error, name);
        previousFolder.restore();
        return;
    }
    // Not yet an engine map on disk: untitled, and changed until saved.
    editor.adoptDocuments(*map, *tiles, "", false);
    // Comes after the adoption because setScroll takes its limits from the editor's map and
    // tileset, which must be the new ones.
    editor.setScroll(0, 0);
    editor.history.markModified();
    editor.refreshTitle();
    editor.repaint();
}

void exportTmxCommand(CEditor& editor)
{
    const FolderGuard previousFolder;
    std::string name;
    if (chooseSaveName(editor, kExportCaption, "TMX maps", "*.tmx", ".tmx", name)) {
        // The chosen folder holds the files; the names are taken before the
        // folder is put back.
        const std::string path = (std::filesystem::current_path() / name).string();
        previousFolder.restore();
        InteropError error;
        if (!exportTmx(editor.map, editor.tileset, path, error))
            report(editor, kExportCaption, error, path);
        return;
    }
    // A false answer can also mean that the user refused to replace a file, after the dialog had
    // already changed the folder.
    previousFolder.restore();
}

void exportPictureCommand(CEditor& editor)
{
    const FolderGuard previousFolder;
    std::string name;
    if (!chooseSaveName(editor, kPictureCaption, "PNG pictures", "*.png", ".png", name)) {
        previousFolder.restore();
        return;
    }
    // Joining puts a bare name into the chosen folder and leaves a name that is already absolute
    // as it is.
    const std::string path = (std::filesystem::current_path() / name).string();
    previousFolder.restore();
    // What the view shows: the layers and overlays that are switched on.
    MapPictureOptions options;
    for (int32_t layer = 0; layer < MaxLayers; ++layer)
        options.layers[layer] = editor.map.isVisible(layer);
    options.obstructions = editor.map.isVisible(kModeObstructions);
    options.zones = editor.map.isVisible(kModeZones);
    options.entities = editor.map.isVisible(kModeEntities);
    // A big picture takes seconds: the status line says how far it is.
    bool progressShown = false;
    // The clock starts before the rendering, so a picture finished within 250 ms never touches the
    // status line.
    auto shown = std::chrono::steady_clock::now();
    // The callback holds references to locals of this function, so it must not be called after the
    // function returns. A total of 0 is turned away before the division, and the percentage
    // multiplies first: 3 of 8 gives 37.
    options.progress = [&](int64_t done, int64_t total) {
        const auto now = std::chrono::steady_clock::now();
        if (total == 0 || now - shown < std::chrono::milliseconds(250))
            return;
        shown = now;
        progressShown = true;
        editor.setStatusText(0, formatText("Writing the picture... %d%%", static_cast<int>(done * 100 / total)));
        Msg ignored;
        peekMessage(ignored, editor.hwndStatus, false);
    };
    InteropError error;
    // The result waits in a local so that the progress text is cleared before an error box opens.
    const bool written = renderMapPictureFile(editor.map, editor.tileset, options, path, error);
    if (progressShown)
        editor.setStatusText(0, "");
    if (!written)
        report(editor, kPictureCaption, error, path);
}

}  // namespace

void runInteropCommand(CEditor& editor, uint32_t command)
{
    switch (command) {
    case CMD_IMPORT_TMX: importTmxCommand(editor); break;
    case CMD_EXPORT_TMX: exportTmxCommand(editor); break;
    case CMD_EXPORT_PICTURE: exportPictureCommand(editor); break;
    default: break;
    }
}
