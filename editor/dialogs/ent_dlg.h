// The entity properties dialog: edits one entity of the map in a working copy
// and stores it on Apply or OK; Delete removes the entity after a question.
#pragma once

#include "editor/dialogs/modal_dialog.h"
#include "editor/map/map_records.h"

class CMap;

class CEntDlg : public CModalDialog {
public:
    // Runs the dialog for entity `index`; the changes are in the map when it
    // returns.
    void run(winsys::Hinstance instance, winsys::Hwnd parent, CMap& map, int32_t index);

    int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                       winsys::LParam lParam) override;
    bool onInitDialog(winsys::Hwnd window) override;

private:
    void show(winsys::Hwnd window);
    void showPatternLabels(winsys::Hwnd window);
    void readBack(winsys::Hwnd window);
    void store(winsys::Hwnd window);

    CMap* map_ = nullptr;
    EntityInfo work_{};
    int32_t index_ = 0;
    winsys::Hinstance instance_ = nullptr;
};
