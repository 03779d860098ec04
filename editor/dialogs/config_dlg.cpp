/*
 * Shows two of the caller's flags as check boxes and writes them back on OK. The flags are held by
 * reference, so the caller's variables change as soon as OK is handled and must outlive the dialog
 * object. Cancel ends the dialog without touching them.
 */
#include "editor/dialogs/config_dlg.h"

#include "editor/dialogs/dialog_fields.h"
#include "editor/dialogs/dialog_ids.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/messages.h"

using namespace dialog_fields;

bool CConfigDlg::run(winsys::Hinstance instance, winsys::Hwnd parent) {
    runModal(instance, dlg::kConfigTemplate, parent);
    return true;
}

bool CConfigDlg::onInitDialog(winsys::Hwnd window) {
    showCheck(window, dlg::kConfigSaveV2, saveV2Tiles_);
    showCheck(window, dlg::kConfigKeepTiles, keepTilePlaces_);
    return true;
}

int32_t CConfigDlg::msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam, winsys::LParam) {
    if (message != winsys::WM_COMMAND) return 0;
    switch (commandId(wParam)) {
    case dlg::kOk:
        // Both boxes are read before the dialog is ended.
        saveV2Tiles_ = isChecked(window, dlg::kConfigSaveV2);
        keepTilePlaces_ = isChecked(window, dlg::kConfigKeepTiles);
        winsys::endDialog(window, dlg::kOk);
        return 1;
    case dlg::kCancel:
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    default:
        return 0;
    }
}
