/*
 * Collects the sizes and the tileset name for a new map in public members that the caller reads
 * after run(). One table ties each size field to its display name and its member, and it drives
 * the initial display, the checks and the final read. The members change only once all four sizes
 * have passed.
 */
#include "editor/dialogs/new_map_dlg.h"

#include "editor/dialogs/dialog_fields.h"
#include "editor/dialogs/dialog_ids.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window_class.h"

#include <string>

using namespace dialog_fields;

bool CNewMapDlg::run(winsys::Hinstance instance, winsys::Hwnd parent) {
    // Cleared on each run, so an OK from an earlier run cannot count for this one.
    confirmed = false;
    runModal(instance, dlg::kNewMapTemplate, parent);
    return confirmed;
}

namespace {

struct SizeField {
    int32_t id;
    const char* name;
    int32_t CNewMapDlg::*value;
};

// The table order is also the order of the checks, so the first bad field in it is the one
// reported.
constexpr SizeField kSizeFields[] = {
    {dlg::kNewTileWidth, "tile width", &CNewMapDlg::tileWidth},
    {dlg::kNewTileHeight, "tile height", &CNewMapDlg::tileHeight},
    {dlg::kNewMapWidth, "map width", &CNewMapDlg::mapWidth},
    {dlg::kNewMapHeight, "map height", &CNewMapDlg::mapHeight},
};

}  // namespace

bool CNewMapDlg::onInitDialog(winsys::Hwnd window) {
    // A size of 0 or less leaves its field without a number from here.
    for (const SizeField& f : kSizeFields)
        if (this->*f.value > 0) showNumber(window, f.id, static_cast<uint32_t>(this->*f.value));
    return true;
}

int32_t CNewMapDlg::msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam, winsys::LParam) {
    if (message == winsys::WM_CLOSE) {
        confirmed = false;
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    }
    if (message != winsys::WM_COMMAND) return 0;
    switch (commandId(wParam)) {
    case dlg::kOk:
        // An empty field reads as 0: neither makes a map, so say which one
        // to fill and keep the dialog open.
        for (const SizeField& f : kSizeFields) {
            const uint32_t number = readNumber(window, f.id);
            // The upper limit is the largest int32_t; 0x80000000 would turn negative in the cast
            // below.
            if (number == 0 || number > 0x7FFFFFFFu) {
                const std::string text = std::string("Enter a ") + f.name + " of 1 or more.";
                winsys::messageBox(window, text.c_str(), "New Map", winsys::MB_OK | winsys::MB_ICONEXCLAMATION);
                winsys::setFocus(winsys::getDlgItem(window, f.id));
                return 1;
            }
        }
        // A second pass, so that a bad map height does not leave a new tile width already stored
        // in the object.
        for (const SizeField& f : kSizeFields) this->*f.value = static_cast<int32_t>(readNumber(window, f.id));
        readText(window, dlg::kNewTixName, tilesetName, sizeof tilesetName);
        confirmed = true;
        winsys::endDialog(window, dlg::kOk);
        return 1;
    case dlg::kCancel:
        confirmed = false;
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    default:
        return 0;
    }
}
