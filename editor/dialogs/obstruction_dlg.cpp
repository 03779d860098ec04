/*
 * Sets or clears the obstruction of map cells according to the tile they hold on a chosen layer.
 * The dialog gathers the layer from its buttons as they are clicked and the other choices on OK,
 * then passes them to applyObstructionRange, which changes the map directly.
 */
#include "editor/dialogs/obstruction_dlg.h"

#include "editor/dialogs/dialog_fields.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/map/map.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

using namespace dialog_fields;

void applyObstructionRange(CMap& map, bool obstruct, bool between, int32_t low, int32_t high,
                           int32_t layer) {
    if (layer == AllLayersCode) {
        // Each layer is tested on its own, so a cell changes as soon as its tile on at least one
        // layer is selected.
        for (int32_t l = 0; l < map.layerCount(); ++l) applyObstructionRange(map, obstruct, between, low, high, l);
        return;
    }
    // kNoLayerChosen is -1 and ends here, so OK without a chosen layer closes the dialog and
    // changes nothing.
    if (layer < 0 || layer >= map.layerCount()) return;
    LayerInfo info{};
    map.getLayerInfo(info, layer);
    for (int32_t y = 0; y < info.height; ++y) {
        for (int32_t x = 0; x < info.width; ++x) {
            const int32_t tile = map.tileAt(x, y, layer);
            const bool inRange = low <= tile && tile <= high;
            // For the range 5 to 9, tile 7 is selected with between and tile 12 without it. Cells
            // not selected keep their state. If low is above high, no tile is in range, so
            // "except" selects every cell.
            if (inRange == between) map.setObstructed(x, y, obstruct ? 1 : 0);
        }
    }
}

void CObstructionThingieDlg::run(winsys::Hinstance instance, winsys::Hwnd parent, CMap& map) {
    map_ = &map;
    // Forgets the layer of an earlier run, so it cannot be applied again without a new click.
    layer_ = kNoLayerChosen;
    runModal(instance, dlg::kObstructionTemplate, parent);
}

int32_t CObstructionThingieDlg::msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                                           winsys::LParam) {
    if (message == winsys::WM_CLOSE) {
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    }
    if (message != winsys::WM_COMMAND) return 0;
    const int32_t id = commandId(wParam);
    // The layer buttons have consecutive ids, and the distance from the first is the layer:
    // kObsLayerFirst + 2 means layer 2.
    if (id >= dlg::kObsLayerFirst && id <= dlg::kObsLayerLast) {
        layer_ = id - dlg::kObsLayerFirst;
        return 1;
    }
    switch (id) {
    case dlg::kObsAllLayers:
        layer_ = AllLayersCode;
        winsys::messageBox(window, "This can seriously mess up your map!\r\nBe careful!", "Watch it, dude",
                           winsys::MB_OK);
        return 1;
    case dlg::kOk:
        // Unchecked means clear: the selected cells then lose their obstruction.
        obstruct_ = isChecked(window, dlg::kObsObstruct);
        // Only an explicit "except" turns the range around; with neither
        // button chosen the range is taken as given.
        between_ = !isChecked(window, dlg::kObsExcept);
        low_ = static_cast<int32_t>(readNumber(window, dlg::kObsLow));
        high_ = static_cast<int32_t>(readNumber(window, dlg::kObsHigh));
        applyObstructionRange(*map_, obstruct_, between_, low_, high_, layer_);
        winsys::endDialog(window, dlg::kOk);
        return 1;
    case dlg::kCancel:
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    default:
        return 0;
    }
}
