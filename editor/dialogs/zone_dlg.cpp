/*
 * Edits one map zone at a time in a modal dialog, working on a copy of the zone's values. show()
 * notes the map and the zone number, then blocks while messages travel through the static
 * dialogProc() to the shared instance. load() and showFields() carry values from the map to the
 * controls, and store() carries them back. A caller must hold the instance with acquire() before
 * show() and give it up with release() afterwards.
 */
#include "editor/dialogs/zone_dlg.h"

#include "editor/core/format_text.h"
#include "editor/dialogs/dialog_fields.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/map/map.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/messages.h"

using namespace dialog_fields;

int32_t CZoneDlg::refCount_ = 0;
CZoneDlg* CZoneDlg::instance_ = nullptr;

// The constructor and destructor take part in the count, so one holder keeps
// it at 2 and the instance goes when the count falls back to 1.
CZoneDlg::CZoneDlg() { ++refCount_; }
CZoneDlg::~CZoneDlg() { --refCount_; }

// The first holder raises the count to 1 and the constructor makes it 2; a second holder makes it
// 3 and shares the same object.
void CZoneDlg::acquire() {
    ++refCount_;
    if (refCount_ == 1) instance_ = new CZoneDlg();
}

// Falling from 2 to 1 means the last holder has left. The destructor takes off the remaining 1, so
// the next acquire() starts from 0 again.
void CZoneDlg::release() {
    --refCount_;
    if (refCount_ == 1) {
        delete instance_;
        instance_ = nullptr;
    }
}

int32_t CZoneDlg::show(winsys::Hinstance instance, winsys::Hwnd parent, int32_t zone, CMap& map) {
    map_ = &map;
    zone_ = zone;
    winsys::dialogBoxParam(instance, dlg::kZoneTemplate, parent, &CZoneDlg::dialogProc, 0);
    return 0;
}

winsys::LResult CZoneDlg::dialogProc(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                                     winsys::LParam lParam) {
    if (instance_ == nullptr) return 0;
    return instance_->msgHandler(window, message, wParam, lParam);
}

bool CZoneDlg::hasRecord() const { return zone_ >= 0 && zone_ < kMapZoneCount; }

// A zone number without a record (255 is reachable with ">") shows empty
// fields rather than the values of the zone shown before it.
void CZoneDlg::load() {
    work_ = ZoneInfo{};
    if (hasRecord()) map_->getZoneInfo(work_, zone_);
}

void CZoneDlg::showFields(winsys::Hwnd window) {
    showText(window, dlg::kZoneDescription, work_.description);
    showNumber(window, dlg::kZoneScript, work_.script);
    showNumber(window, dlg::kZoneChance, work_.chance);
    showNumber(window, dlg::kZoneDelay, work_.delay);
    showNumber(window, dlg::kZoneEntityScript, work_.entityScript);
    showCheck(window, dlg::kZoneAdjacent, work_.adjacentActivation != 0);
    showText(window, dlg::kRecordLabel, formatText("Zone: %d", zone_));
}

void CZoneDlg::store(winsys::Hwnd window) {
    readText(window, dlg::kZoneDescription, work_.description, sizeof work_.description);
    readNumberInto(window, dlg::kZoneScript, work_.script);
    readNumberInto(window, dlg::kZoneChance, work_.chance);
    readNumberInto(window, dlg::kZoneDelay, work_.delay);
    readNumberInto(window, dlg::kZoneEntityScript, work_.entityScript);
    work_.adjacentActivation = isChecked(window, dlg::kZoneAdjacent) ? 1 : 0;
    // For a number without a record the entries stay in work_ and the map is left alone.
    if (hasRecord()) map_->setZoneInfo(work_, zone_);
}

int32_t CZoneDlg::msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                             winsys::LParam) {
    switch (message) {
    case winsys::WM_INITDIALOG:
    case winsys::WM_SHOWWINDOW:
        load();
        showFields(window);
        return 0;
    // Closing the window leaves without store(), so entries made since the last store are dropped.
    case winsys::WM_CLOSE:
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    case winsys::WM_COMMAND:
        break;
    default:
        return 0;
    }
    switch (commandId(wParam)) {
    case dlg::kOk:
        store(window);
        winsys::endDialog(window, dlg::kOk);
        break;
    case dlg::kCancel:
        winsys::endDialog(window, dlg::kCancel);
        break;
    case dlg::kApply:
        store(window);
        break;
    case dlg::kPrevious:
        if (zone_ <= 0) break;
        // The controls still belong to the current zone_, so they are stored before the number
        // moves; the other order would write them into the neighbouring zone. A later Cancel does
        // not take this back.
        store(window);
        --zone_;
        load();
        showFields(window);
        break;
    case dlg::kNext:
        if (zone_ >= 255) break;
        store(window);
        ++zone_;
        load();
        showFields(window);
        break;
    case dlg::kZoneAdjacent:
        work_.adjacentActivation = work_.adjacentActivation != 0 ? 0 : 1;
        break;
    default:
        break;
    }
    return 0;
}
