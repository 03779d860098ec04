// "The Obstruction Thingie": obstructs or clears every cell whose tile on a
// chosen layer lies in a range of tile numbers (or, with "except", outside it).
#pragma once

#include "editor/dialogs/modal_dialog.h"

class CMap;

constexpr int32_t AllLayersCode = 1337;
constexpr int32_t kNoLayerChosen = -1;

// For every cell of the layer (each layer 0..layerCount-1 for AllLayersCode)
// whose tile t is selected, setObstructed(cell, obstruct). With `between` a
// tile is selected when low <= t <= high; without it when t < low or t > high.
// A layer choice of none or not below layerCount does nothing.
void applyObstructionRange(CMap& map, bool obstruct, bool between, int32_t low, int32_t high,
                           int32_t layer);

class CObstructionThingieDlg : public CModalDialog {
public:
    void run(winsys::Hinstance instance, winsys::Hwnd parent, CMap& map);

    int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                       winsys::LParam lParam) override;

private:
    CMap* map_ = nullptr;
    bool obstruct_ = false;
    bool between_ = true;
    int32_t low_ = 0;
    int32_t high_ = 0;
    int32_t layer_ = kNoLayerChosen;
};
