/*
 * Shows a window of rows over a fixed list of map texts and writes edits back as the window moves.
 * CListDlg does the scrolling, filling and storing, while the derived classes supply the template,
 * the labels, the access to the map and the commands that close. Each move follows one order:
 * store the visible rows under the old first row, change it, set the scroll bar, refill. The first
 * row is a static of the derived class, reached through firstRow().
 */
#include "editor/dialogs/list_dlgs.h"

#include "editor/core/format_text.h"
#include "editor/dialogs/dialog_fields.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/map/map.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/scroll.h"

#include <algorithm>

using namespace dialog_fields;

int32_t CCHRListDlg::firstRowValue = 0;
int32_t CMoveScriptDlg::firstRowValue = 0;

void CListDlg::run(winsys::Hinstance instance, winsys::Hwnd parent, CMap& map) {
    map_ = &map;
    runModal(instance, templateName(), parent);
}

bool CListDlg::onInitDialog(winsys::Hwnd window) {
    // The first row is static and outlives the dialog object, so it is put back to 0 to match the
    // bar's starting position.
    firstRow() = 0;
    winsys::ScrollInfo info;
    info.mask = winsys::SIF_RANGE | winsys::SIF_PAGE | winsys::SIF_POS;
    info.min = 0;
    info.max = kEntries - 1;
    info.page = dlg::kListRows;
    info.pos = 0;
    winsys::setScrollInfo(window, winsys::SB_VERT, info, true);
    fillRows(window, 0);
    return true;
}

void CListDlg::fillRows(winsys::Hwnd window, int32_t first) {
    for (int32_t k = 0; k < dlg::kListRows; ++k) {
        const int32_t index = first + k;
        // Rows past either end show empty text, and entry() is not called with an index outside
        // the list.
        const bool inList = index >= 0 && index < kEntries;
        showText(window, dlg::kListEditFirst + k, inList ? entry(index) : "");
        showText(window, dlg::kListLabelFirst + k, rowLabel(index));
    }
}

void CListDlg::storeRows(winsys::Hwnd window, int32_t first) {
    char text[dialog_fields::kTextReadLimit + 1];
    for (int32_t k = 0; k < dlg::kListRows; ++k) {
        const int32_t index = first + k;
        if (index < 0 || index >= kEntries) continue;
        readText(window, dlg::kListEditFirst + k, text, sizeof text);
        setEntry(index, text);
    }
}

void CListDlg::scroll(winsys::Hwnd window, uint16_t request, int32_t position) {
    int32_t& first = firstRow();
    // The edit fields still belong to the old first row here. Storing after the switch would write
    // their texts to the wrong entries.
    storeRows(window, first);
    switch (request) {
    case winsys::SB_LINEUP:
        if (first != 0) --first;
        break;
    case winsys::SB_LINEDOWN:
        if (first < kLastFirstRow) ++first;
        break;
    case winsys::SB_PAGEUP:
        // From row 25 a page up gives 15; from row 7 it gives 0 rather than a negative row.
        first = first > dlg::kListRows ? first - dlg::kListRows : 0;
        break;
    case winsys::SB_PAGEDOWN:
        // From row 85 the step is cut to 89. The test before it leaves a first row of 90, which
        // the thumb can reach, where it is.
        if (first < kLastFirstRow) first = std::min(first + dlg::kListRows, kLastFirstRow);
        break;
    case winsys::SB_THUMBPOSITION:
    case winsys::SB_THUMBTRACK:
        // The bar gives 0..90 (its range less the page); keep the rows inside
        // the list whatever the message carries.
        first = std::clamp(position, 0, kEntries - dlg::kListRows);
        break;
    case winsys::SB_TOP:
        first = 0;
        break;
    case winsys::SB_BOTTOM:
        first = kLastFirstRow;
        break;
    default:
        break;
    }
    winsys::setScrollPos(window, winsys::SB_VERT, first, true);
    fillRows(window, first);
}

void CListDlg::wheel(winsys::Hwnd window, int32_t delta) {
    wheelRest_ += delta;
    // Division truncates toward zero, so the rest keeps its sign. With 120 units a notch, deltas
    // of 50, 50 and 50 add up to 150: one notch, and 30 stay for the next message.
    const int32_t notches = wheelRest_ / winsys::WHEEL_DELTA;
    if (notches == 0) return;
    wheelRest_ -= notches * winsys::WHEEL_DELTA;
    // A positive delta moves toward the start of the list: one notch from row 10 gives row 7.
    int32_t& first = firstRow();
    storeRows(window, first);
    // The same ends as the scroll bar's arrows.
    first = std::clamp(first - notches * kWheelRows, 0, kLastFirstRow);
    winsys::setScrollPos(window, winsys::SB_VERT, first, true);
    fillRows(window, first);
}

int32_t CListDlg::msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam, winsys::LParam) {
    if (message == winsys::WM_VSCROLL) {
        scroll(window, winsys::loWord(wParam), winsys::hiWord(wParam));
        return 1;
    }
    if (message == winsys::WM_MOUSEWHEEL) {
        // The high word carries a signed delta, so 0xFF88 has to become -120; without the cast it
        // would count as 65416.
        wheel(window, static_cast<int16_t>(winsys::hiWord(wParam)));
        return 1;
    }
    // WM_CLOSE has no branch here: the dialog manager turns it into Cancel, on which both lists
    // close, so the close box stores as well.
    if (message == winsys::WM_COMMAND && closesOn(commandId(wParam))) {
        storeRows(window, firstRow());
        winsys::endDialog(window, commandId(wParam));
        return 1;
    }
    return 0;
}

const char* CCHRListDlg::templateName() const { return dlg::kChrListTemplate; }
const char* CCHRListDlg::rowLabel(int32_t entry) const { return formatText("CHR %d", entry); }
const char* CCHRListDlg::entry(int32_t index) const { return map_->chrName(index); }
void CCHRListDlg::setEntry(int32_t index, const char* text) { map_->setChrName(text, index); }
bool CCHRListDlg::closesOn(int32_t command) const { return command == dlg::kOk || command == dlg::kCancel; }

const char* CMoveScriptDlg::templateName() const { return dlg::kMoveScriptTemplate; }
const char* CMoveScriptDlg::rowLabel(int32_t entry) const { return formatText("%d", entry); }
const char* CMoveScriptDlg::entry(int32_t index) const { return map_->moveScript(index); }
void CMoveScriptDlg::setEntry(int32_t index, const char* text) { map_->setMoveScript(text, index); }
// OK does not close this list; its command goes back as not handled.
bool CMoveScriptDlg::closesOn(int32_t command) const { return command == dlg::kCancel; }
