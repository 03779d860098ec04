// The main window's commands that open a property dialog, and the New Map
// dialog of File/New.
#include "editor/core/commands.h"
#include "editor/core/editor.h"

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
        CConfigDlg dialog(saveV2Tiles);
        dialog.run(instance, hwndMain);
        break;
    }
    default:
        break;
    }
}

bool CEditor::promptNewMap(NewMapValues& values)
{
    CNewMapDlg dialog;
    if (!dialog.run(instance, hwndMain))
        return false;
    values.tileWidth = dialog.tileWidth;
    values.tileHeight = dialog.tileHeight;
    // The dialog does not check the map size; the map keeps at least one
    // cell in each direction.
    values.mapWidth = std::max(dialog.mapWidth, 1);
    values.mapHeight = std::max(dialog.mapHeight, 1);
    return true;
}
