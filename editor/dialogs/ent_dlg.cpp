/*
 * Edits one entity of a map through a working copy. Opening the dialog loads the entity into work_
 * and show fills the controls from it; OK and Apply read the controls back into work_ and hand it
 * to the map. Cancel and closing drop whatever has not been stored. The movement pattern takes
 * another path: a click on a pattern button puts it into work_ at once, so readBack leaves it out.
 * Deleting acts on the map directly, after a question.
 */
#include "editor/dialogs/ent_dlg.h"

#include "editor/core/format_text.h"
#include "editor/dialogs/dialog_fields.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/dialogs/list_dlgs.h"
#include "editor/map/map.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

using namespace dialog_fields;

void CEntDlg::run(winsys::Hinstance instance, winsys::Hwnd parent, CMap& map, int32_t index) {
    // Set before runModal, because onInitDialog needs the map and the index while the dialog
    // starts. Only a pointer to the map is kept, so the map must live until the dialog has ended.
    map_ = &map;
    index_ = index;
    instance_ = instance;
    runModal(instance, dlg::kEntTemplate, parent);
}

bool CEntDlg::onInitDialog(winsys::Hwnd window) {
    // Cleared first, so nothing from an entity edited earlier with this object remains in a field
    // that getEntity does not fill.
    work_ = EntityInfo{};
    map_->getEntity(work_, index_);
    show(window);
    return true;
}

void CEntDlg::show(winsys::Hwnd window) {
    showText(window, dlg::kEntName, work_.name);
    showNumber(window, dlg::kEntX, work_.tileX);
    showNumber(window, dlg::kEntY, work_.tileY);
    showNumber(window, dlg::kEntChrIndex, work_.chrIndex);
    showNumber(window, dlg::kEntSpeed, work_.speed);
    showNumber(window, dlg::kEntActivationScript, work_.activationScript);
    showNumber(window, dlg::kEntMovementScript, work_.movementScript);
    showNumber(window, dlg::kEntSteps, work_.steps);
    showNumber(window, dlg::kEntDelay, work_.delay);
    showNumber(window, dlg::kEntWanderX1, work_.wanderX1);
    showNumber(window, dlg::kEntWanderY1, work_.wanderY1);
    showNumber(window, dlg::kEntWanderX2, work_.wanderX2);
    showNumber(window, dlg::kEntWanderY2, work_.wanderY2);
    // Any value but 0 shows as checked. readBack stores exactly 1 or 0, so a 2 in the record
    // becomes 1 once it is stored.
    showCheck(window, dlg::kEntObstructs, work_.obstructs != 0);
    showCheck(window, dlg::kEntIsObstructed, work_.isObstructedFlag != 0);
    showText(window, dlg::kRecordLabel, formatText("Entity %i", index_));
    // chrName gives nothing for an index past the list, which shows empty.
    showText(window, dlg::kEntChrName, map_->chrName(work_.chrIndex));
    // Only the five pattern buttons are checked: a pattern number from a file
    // beyond them must not check whatever control follows the group.
    if (work_.movePattern <= dlg::kEntPatternLast - dlg::kEntPatternFirst)
        winsys::checkRadioButton(window, dlg::kEntPatternFirst, dlg::kEntPatternLast,
                                 dlg::kEntPatternFirst + work_.movePattern);
    showPatternLabels(window);
}

void CEntDlg::showPatternLabels(winsys::Hwnd window) {
    // One row for each movement pattern, one column for each label. Empty entries matter, since
    // they wipe the text of the pattern shown before: going from pattern 2 to pattern 1 clears
    // "Zone" from the third label.
    static const char* const kLabels[5][6] = {
        {"", "", "", "", "", ""},
        {"Steps", "Delay", "", "", "", ""},
        {"Steps", "Delay", "Zone", "", "", ""},
        {"Steps", "Delay", "x1", "y1", "x2", "y2"},
        {"", "", "", "", "", ""},
    };
    // A pattern beyond the table would index past its rows, so the labels then stay as they are.
    if (work_.movePattern > kMoveScripted) return;
    for (int32_t k = 0; k < 6; ++k)
        showText(window, dlg::kEntLabelFirst + k, kLabels[work_.movePattern][k]);
}

void CEntDlg::readBack(winsys::Hwnd window) {
    readText(window, dlg::kEntName, work_.name, sizeof work_.name);
    readNumberInto(window, dlg::kEntX, work_.tileX);
    readNumberInto(window, dlg::kEntY, work_.tileY);
    readNumberInto(window, dlg::kEntChrIndex, work_.chrIndex);
    readNumberInto(window, dlg::kEntSpeed, work_.speed);
    readNumberInto(window, dlg::kEntActivationScript, work_.activationScript);
    readNumberInto(window, dlg::kEntMovementScript, work_.movementScript);
    readNumberInto(window, dlg::kEntSteps, work_.steps);
    readNumberInto(window, dlg::kEntDelay, work_.delay);
    readNumberInto(window, dlg::kEntWanderX1, work_.wanderX1);
    readNumberInto(window, dlg::kEntWanderY1, work_.wanderY1);
    readNumberInto(window, dlg::kEntWanderX2, work_.wanderX2);
    readNumberInto(window, dlg::kEntWanderY2, work_.wanderY2);
    work_.obstructs = isChecked(window, dlg::kEntObstructs) ? 1 : 0;
    work_.isObstructedFlag = isChecked(window, dlg::kEntIsObstructed) ? 1 : 0;
}

// Reading back has to come first, or the map would get work_ without what was typed since it was
// last filled.
void CEntDlg::store(winsys::Hwnd window) {
    readBack(window);
    map_->setEntity(work_, index_);
}

int32_t CEntDlg::msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                            winsys::LParam) {
    if (message == winsys::WM_CLOSE) {
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    }
    if (message != winsys::WM_COMMAND) return 0;
    const int32_t id = commandId(wParam);
    switch (id) {
    case dlg::kOk:
        store(window);
        winsys::endDialog(window, dlg::kOk);
        return 1;
    case dlg::kCancel:
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    // The dialog stays open, and a later Cancel does not take back what was applied here.
    case dlg::kApply:
        store(window);
        return 1;
    case dlg::kEntChrList: {
        CCHRListDlg list;
        list.run(instance_, window, *map_);
        return 1;
    }
    case dlg::kEntMoveScripts: {
        CMoveScriptDlg list;
        list.run(instance_, window, *map_);
        return 1;
    }
    case dlg::kDelete:
        // MB_DEFBUTTON2 makes No the default button, so pressing Enter by habit keeps the entity.
        if (winsys::messageBox(nullptr,
                               "You are about to completely destroy this entity.\r\n"
                               "Are you sure you want to proceed?",
                               "You sure?",
                               winsys::MB_YESNO | winsys::MB_ICONEXCLAMATION | winsys::MB_DEFBUTTON2) ==
            static_cast<int32_t>(winsys::IDYES)) {
            map_->deleteEntity(index_);
            // Ends without store: writing work_ back under this index after the deletion could
            // overwrite another entity.
            winsys::endDialog(window, dlg::kDelete);
        }
        return 1;
    case dlg::kPrevious:
    case dlg::kNext:
        return 1;
    default:
        break;
    }
    if (id >= dlg::kEntPatternFirst && id <= dlg::kEntPatternLast) {
        // 40079 gives pattern 3, the one with the labels x1 to y2. The choice reaches the map only
        // with the next store.
        work_.movePattern = static_cast<uint8_t>(id - dlg::kEntPatternFirst);
        show(window);
        return 1;
    }
    return 0;
}
