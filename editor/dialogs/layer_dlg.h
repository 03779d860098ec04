// The layer dialog: parallax, transparency and HLine of each layer, one layer
// at a time with "<" and ">". OK and Escape store; the close box does not.
#pragma once

#include "editor/dialogs/modal_dialog.h"
#include "editor/map/map_records.h"

class CMap;

class CLayerDlg : public CModalDialog {
public:
    void run(winsys::Hinstance instance, winsys::Hwnd parent, CMap& map);

    int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                       winsys::LParam lParam) override;
    bool onInitDialog(winsys::Hwnd window) override;

private:
    void load();
    void show(winsys::Hwnd window);
    void store(winsys::Hwnd window);

    CMap* map_ = nullptr;
    LayerInfo work_{};
    int32_t layer_ = 0;
};
