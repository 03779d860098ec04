/*
 * Thin wrappers that let the dialog classes move values between records and controls by
 * identifier.
 */
#include "editor/dialogs/dialog_fields.h"

#include "platform/winsys/controls.h"
#include "platform/winsys/dialog.h"

namespace dialog_fields {

uint32_t readNumber(winsys::Hwnd dialog, int32_t id) { return winsys::getDlgItemInt(dialog, id); }

void readText(winsys::Hwnd dialog, int32_t id, char* out, size_t capacity) {
    if (capacity == 0) return;
    // Leaves a terminated string even if the call below writes nothing; a capacity of 0 has no
    // room for the NUL.
    out[0] = '\0';
    winsys::getDlgItemText(dialog, id, out, static_cast<int32_t>(capacity));
}

void showNumber(winsys::Hwnd dialog, int32_t id, uint32_t value) { winsys::setDlgItemInt(dialog, id, value); }

void showText(winsys::Hwnd dialog, int32_t id, const char* text) {
    winsys::setDlgItemText(dialog, id, text != nullptr ? text : "");
}

void showCheck(winsys::Hwnd dialog, int32_t id, bool checked) {
    winsys::checkDlgButton(dialog, id, checked ? winsys::BST_CHECKED : winsys::BST_UNCHECKED);
}

bool isChecked(winsys::Hwnd dialog, int32_t id) {
    // Any state other than BST_CHECKED counts as unchecked.
    return winsys::isDlgButtonChecked(dialog, id) == winsys::BST_CHECKED;
}

}  // namespace dialog_fields
