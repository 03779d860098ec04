// The Replace Tile dialog: tile A to replace, tile B to put in its place, on
// the edited layer or on every layer. It changes nothing itself. A can be
// taken from the left tile (a Shift+click picks it from the map), B from the
// tile selector's last click.
#pragma once

#include "editor/dialogs/modal_dialog.h"

class CReplaceTileDlg : public CModalDialog {
public:
    // True when closed with OK; the fields below are then the ones chosen.
    bool run(winsys::Hinstance instance, winsys::Hwnd parent);

    int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                       winsys::LParam lParam) override;
    bool onInitDialog(winsys::Hwnd window) override;

    // What the two "take" buttons put into A and B.
    int32_t leftTile = 0;
    int32_t selectorTile = 0;
    // The starting values and the result.
    int32_t from = 0;
    int32_t to = 0;
    bool allLayers = false;
    bool confirmed = false;
};
