// The options dialog: whether tilesets of 16 x 16 tiles are saved in the old
// style, and whether the tile selector's inserts and deletes renumber the
// map's cells.
#pragma once

#include "editor/dialogs/modal_dialog.h"

class CConfigDlg : public CModalDialog {
public:
    CConfigDlg(bool& saveV2Tiles, bool& keepTilePlaces) : saveV2Tiles_(saveV2Tiles), keepTilePlaces_(keepTilePlaces) {}

    // Always true; the flag changes on OK only.
    bool run(winsys::Hinstance instance, winsys::Hwnd parent);

    int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                       winsys::LParam lParam) override;
    bool onInitDialog(winsys::Hwnd window) override;

private:
    bool& saveV2Tiles_;
    bool& keepTilePlaces_;
};
