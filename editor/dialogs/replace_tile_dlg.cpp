/*
 * Asks which tile number to replace with which, and whether on all layers; the replacing itself is
 * left to the caller. The members supply the starting values, and OK overwrites them with the
 * typed ones.
 */
#include "editor/dialogs/replace_tile_dlg.h"

#include "editor/dialogs/dialog_fields.h"
#include "editor/dialogs/dialog_ids.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/messages.h"

using namespace dialog_fields;

bool CReplaceTileDlg::run(winsys::Hinstance instance, winsys::Hwnd parent) {
    // Only OK sets this again, so leaving in another way returns false and keeps from, to and
    // allLayers as they were.
    confirmed = false;
    runModal(instance, dlg::kReplaceTemplate, parent);
    return confirmed;
}

bool CReplaceTileDlg::onInitDialog(winsys::Hwnd window) {
    showNumber(window, dlg::kReplaceFrom, static_cast<uint32_t>(from));
    showNumber(window, dlg::kReplaceTo, static_cast<uint32_t>(to));
    showCheck(window, dlg::kReplaceAllLayers, allLayers);
    return true;
}

int32_t CReplaceTileDlg::msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam, winsys::LParam) {
    if (message != winsys::WM_COMMAND) return 0;
    switch (commandId(wParam)) {
    case dlg::kReplaceTakeLeft:
        // Fills in the field only; from itself changes on OK.
        showNumber(window, dlg::kReplaceFrom, static_cast<uint32_t>(leftTile));
        return 1;
    case dlg::kReplaceTakeSelector:
        showNumber(window, dlg::kReplaceTo, static_cast<uint32_t>(selectorTile));
        return 1;
    case dlg::kOk:
        // Tile numbers are 16 bits, as the map's cells hold them.
        from = static_cast<int32_t>(readNumber(window, dlg::kReplaceFrom) & 0xFFFF);
        // Higher bits are dropped, so a typed 70000 becomes 4464.
        to = static_cast<int32_t>(readNumber(window, dlg::kReplaceTo) & 0xFFFF);
        allLayers = isChecked(window, dlg::kReplaceAllLayers);
        confirmed = true;
        winsys::endDialog(window, dlg::kOk);
        return 1;
    case dlg::kCancel:
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    default:
        return 0;
    }
}
