#include "editor/dialogs/new_map_dlg.h"

#include "editor/dialogs/dialog_fields.h"
#include "editor/dialogs/dialog_ids.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/messages.h"

using namespace dialog_fields;

bool CNewMapDlg::run(winsys::Hinstance instance, winsys::Hwnd parent) {
    confirmed = false;
    runModal(instance, dlg::kNewMapTemplate, parent);
    return confirmed;
}

int32_t CNewMapDlg::msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam, winsys::LParam) {
    if (message == winsys::WM_CLOSE) {
        confirmed = false;
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    }
    if (message != winsys::WM_COMMAND) return 0;
    switch (commandId(wParam)) {
    case dlg::kOk:
        tileWidth = static_cast<int32_t>(readNumber(window, dlg::kNewTileWidth));
        tileHeight = static_cast<int32_t>(readNumber(window, dlg::kNewTileHeight));
        mapWidth = static_cast<int32_t>(readNumber(window, dlg::kNewMapWidth));
        mapHeight = static_cast<int32_t>(readNumber(window, dlg::kNewMapHeight));
        readText(window, dlg::kNewTixName, tilesetName, sizeof tilesetName);
        confirmed = true;
        winsys::endDialog(window, dlg::kOk);
        return 1;
    case dlg::kCancel:
        confirmed = false;
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    default:
        return 0;
    }
}
