// The options dialog: the one option of a run, whether tilesets of 16 x 16
// tiles are saved in the old style.
#pragma once

#include "editor/dialogs/modal_dialog.h"

class CConfigDlg : public CModalDialog {
public:
    explicit CConfigDlg(bool& saveV2Tiles) : saveV2Tiles_(saveV2Tiles) {}

    // Always true; the flag changes on OK only.
    bool run(winsys::Hinstance instance, winsys::Hwnd parent);

    int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                       winsys::LParam lParam) override;
    bool onInitDialog(winsys::Hwnd window) override;

private:
    bool& saveV2Tiles_;
};
