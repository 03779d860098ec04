// The map properties dialog: the map's three texts, and a resize on request.
#pragma once

#include "editor/dialogs/modal_dialog.h"

class CMap;

class CMapDlg : public CModalDialog {
public:
    void run(winsys::Hinstance instance, winsys::Hwnd parent, CMap& map);

    int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                       winsys::LParam lParam) override;
    bool onInitDialog(winsys::Hwnd window) override;

private:
    void resizeFromFields(winsys::Hwnd window);

    CMap* map_ = nullptr;
};
