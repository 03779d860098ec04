// The main window's commands that open a property dialog, and the New Map
// dialog of File/New.
#include "editor/core/commands.h"
#include "editor/core/editor.h"
#include "editor/core/editor_options.h"

#include "editor/dialogs/config_dlg.h"
#include "editor/dialogs/layer_dlg.h"
#include "editor/dialogs/list_dlgs.h"
#include "editor/dialogs/map_dlg.h"
#include "editor/dialogs/new_map_dlg.h"
#include "editor/dialogs/obstruction_dlg.h"
#include "editor/dialogs/zone_dlg.h"

#include <algorithm>

// The dialogs change the map themselves; their results are not used, and the
// main window repaints when it is activated again. What a dialog stores is
// one step of the history; a dialog that stored nothing leaves none.
void CEditor::runDialogCommand(uint32_t command)
{
    const CEditStep step(history);
    switch (command) {
    case CMD_ZONE_PROPERTIES: {
        const CZoneDlgHold hold;
        CZoneDlg::instance()->show(instance, hwndMain, currentZone, map);
        break;
    }
    case CMD_CHR_LIST: {
        CCHRListDlg dialog;
        dialog.run(instance, hwndMain, map);
        break;
    }
    case CMD_MOVE_SCRIPTS: {
        CMoveScriptDlg dialog;
        dialog.run(instance, hwndMain, map);
        break;
    }
    case CMD_MAP_PROPERTIES: {
        CMapDlg dialog;
        dialog.run(instance, hwndMain, map);
        break;
    }
    case CMD_LAYER_PROPERTIES: {
        CLayerDlg dialog;
        dialog.run(instance, hwndMain, map);
        break;
    }
    case CMD_OBSTRUCTION_THINGIE: {
        CObstructionThingieDlg dialog;
        dialog.run(instance, hwndMain, map);
        break;
    }
    case CMD_OPTIONS: {
        const bool keptBefore = keepTilePlaces;
        CConfigDlg dialog(saveV2Tiles, keepTilePlaces);
        dialog.run(instance, hwndMain);
        if (keepTilePlaces != keptBefore) {
            EditorOptions options;
            options.keepTilePlaces = keepTilePlaces;
            writeEditorOptions(options, optionsFile.c_str());
        }
        break;
    }
    default:
        break;
    }
}

bool CEditor::promptNewMap(NewMapValues& values)
{
    CNewMapDlg dialog;
    // The open map's size and tile size to start from; before anything was
    // opened, named or changed, a map of 64 x 64 cells of 16 x 16 pixels.
    const bool nothingOpen = !documentTitled && fileName[0] == '\0' && !history.modified();
    LayerInfo first{};
    map.getLayerInfo(first, 0);
    const bool haveMap = !nothingOpen && first.width > 0 && first.height > 0 && tileset.tileWidth() > 0;
    dialog.tileWidth = haveMap ? tileset.tileWidth() : 16;
    dialog.tileHeight = haveMap ? tileset.tileHeight() : 16;
    dialog.mapWidth = haveMap ? first.width : 64;
    dialog.mapHeight = haveMap ? first.height : 64;
    if (!dialog.run(instance, hwndMain))
        return false;
    values.tileWidth = dialog.tileWidth;
    values.tileHeight = dialog.tileHeight;
    // The dialog refuses empty and zero sizes; the map keeps at least one
    // cell in each direction whatever it is given.
    values.mapWidth = std::max(dialog.mapWidth, 1);
    values.mapHeight = std::max(dialog.mapHeight, 1);
    return true;
}
