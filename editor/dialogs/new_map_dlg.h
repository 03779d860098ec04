// The New Map dialog: asks for the tile size, the map size and a tileset name
// and hands them to the caller; it changes nothing itself. It starts with the
// sizes the caller puts in the fields below and refuses an empty or zero size.
#pragma once

#include "editor/dialogs/modal_dialog.h"

#include <cstddef>

class CNewMapDlg : public CModalDialog {
public:
    static constexpr size_t kNameSize = 256;

    // True when closed with OK; the values below are then the ones typed.
    bool run(winsys::Hinstance instance, winsys::Hwnd parent);

    int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                       winsys::LParam lParam) override;
    bool onInitDialog(winsys::Hwnd window) override;

    bool confirmed = false;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    char tilesetName[kNameSize] = {};
};
