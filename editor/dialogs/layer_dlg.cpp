/*
 * Edits the map's layers one at a time through the working copy work_. load() fills the copy from
 * the map, show() puts it in the controls, and store() reads the number fields into it and writes
 * it back. The transparency buttons change only the copy, so a choice reaches the map with the
 * next store().
 */
#include "editor/dialogs/layer_dlg.h"

#include "editor/core/format_text.h"
#include "editor/dialogs/dialog_fields.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/map/map.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/messages.h"

using namespace dialog_fields;

namespace {

// Negative parallax factors are shown as their stored byte (200 for -56), so
// that reading the field back keeps the value as it was.
uint32_t asByte(int8_t v) { return static_cast<uint8_t>(v); }

}  // namespace

void CLayerDlg::run(winsys::Hinstance instance, winsys::Hwnd parent, CMap& map) {
    // Set before runModal, because onInitDialog runs inside that call and already reads the map.
    map_ = &map;
    layer_ = 0;
    runModal(instance, dlg::kLayerTemplate, parent);
}

bool CLayerDlg::onInitDialog(winsys::Hwnd window) {
    layer_ = 0;
    load();
    show(window);
    return true;
}

void CLayerDlg::load() {
    // The copy is cleared first, so no value of the layer shown before can linger in it.
    work_ = LayerInfo{};
    map_->getLayerInfo(work_, layer_);
}

void CLayerDlg::show(winsys::Hwnd window) {
    showNumber(window, dlg::kLayerMultX, asByte(work_.parallaxMultX));
    showNumber(window, dlg::kLayerDivX, asByte(work_.parallaxDivX));
    showNumber(window, dlg::kLayerMultY, asByte(work_.parallaxMultY));
    showNumber(window, dlg::kLayerDivY, asByte(work_.parallaxDivY));
    int32_t radio = 0;
    // store() does not read the buttons, so a mode without one, such as 2, goes back to the map
    // unchanged unless the user clicks a button.
    switch (work_.transMode) {
    case 0: radio = dlg::kLayerOpaque; break;
    case 1: radio = dlg::kLayerNormal; break;
    case 3: radio = dlg::kLayerAdditive; break;
    case 4: radio = dlg::kLayerSubtractive; break;
    default: break;   // no button for it: the buttons stay as they are
    }
    if (radio != 0) winsys::checkRadioButton(window, dlg::kLayerOpaque, dlg::kLayerSubtractive, radio);
    showNumber(window, dlg::kLayerHline, work_.hline);
    // Layers count from 0 in the code and from 1 on screen: layer_ 0 shows "Layer 1".
    showText(window, dlg::kRecordLabel, formatText("Layer %i", layer_ + 1));
}

void CLayerDlg::store(winsys::Hwnd window) {
    readNumberInto(window, dlg::kLayerMultX, work_.parallaxMultX);
    readNumberInto(window, dlg::kLayerDivX, work_.parallaxDivX);
    readNumberInto(window, dlg::kLayerMultY, work_.parallaxMultY);
    readNumberInto(window, dlg::kLayerDivY, work_.parallaxDivY);
    readNumberInto(window, dlg::kLayerHline, work_.hline);
    map_->setLayerInfo(work_, layer_);
}

int32_t CLayerDlg::msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam, winsys::LParam) {
    // Layers left earlier with "<" or ">" were stored at that moment, so closing here drops only
    // the edits to the layer on screen.
    if (message == winsys::WM_CLOSE) {
        // The close box leaves without storing; the dialog manager would
        // otherwise turn it into Cancel, which stores.
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    }
    if (message != winsys::WM_COMMAND) return 0;
    switch (commandId(wParam)) {
    case dlg::kOk:
    case dlg::kCancel:
        store(window);
        winsys::endDialog(window, commandId(wParam));
        return 1;
    case dlg::kPrevious:
        // The store must come before layer_ changes, or the fields of this layer would be written
        // to its neighbour. At layer 0 the same layer is stored and shown again.
        store(window);
        if (layer_ != 0) --layer_;
        load();
        show(window);
        return 1;
    case dlg::kNext:
        store(window);
        // With 3 layers the step stops at layer_ 2.
        if (layer_ < map_->layerCount() - 1) ++layer_;
        load();
        show(window);
        return 1;
    case dlg::kLayerOpaque: work_.transMode = 0; return 1;
    case dlg::kLayerNormal: work_.transMode = 1; return 1;
    case dlg::kLayerAdditive: work_.transMode = 3; return 1;
    case dlg::kLayerSubtractive: work_.transMode = 4; return 1;
    default:
        return 0;
    }
}
