/*
 * Shows the map's texts and size and writes them back along two separate paths. OK stores the
 * three texts and ignores the size fields, while the resize button changes the map at once and
 * leaves the dialog open. Cancel and the close box store no texts, but they do not undo a resize
 * already made.
 */
#include "editor/dialogs/map_dlg.h"

#include "editor/dialogs/dialog_fields.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/map/map.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

#include <string>

using namespace dialog_fields;

void CMapDlg::run(winsys::Hinstance instance, winsys::Hwnd parent, CMap& map) {
    // onInitDialog reads the map during runModal, so the pointer has to be in place first.
    map_ = &map;
    runModal(instance, dlg::kMapTemplate, parent);
}

bool CMapDlg::onInitDialog(winsys::Hwnd window) {
    showText(window, dlg::kMapMusic, map_->musicName());
    showText(window, dlg::kMapRenderString, map_->renderString());
    showText(window, dlg::kMapTix, map_->tilesetName());
    showNumber(window, dlg::kMapWidth, static_cast<uint32_t>(map_->width()));
    showNumber(window, dlg::kMapHeight, static_cast<uint32_t>(map_->height()));
    return true;
}

void CMapDlg::resizeFromFields(winsys::Hwnd window) {
    // Read as signed, so a number past 31 bits counts as below 1.
    const auto w = static_cast<int32_t>(readNumber(window, dlg::kMapWidth));
    const auto h = static_cast<int32_t>(readNumber(window, dlg::kMapHeight));
    // Each refusal returns with the dialog still open and the typed numbers in their fields, so
    // the user can correct them.
    if (w < 1 || h < 1) {
        winsys::messageBox(nullptr, "Your maps must be at least one tile wide/high!", " ", winsys::MB_ICONSTOP);
        return;
    }
    // One smaller side is enough to ask, since it cuts tiles off: going from 100 x 100 to 120 x 80
    // asks, going to 120 x 100 does not.
    if (w < map_->width() || h < map_->height()) {
        // MB_DEFBUTTON2 makes No the default, so pressing Enter does not discard tiles.
        const int32_t answer = winsys::messageBox(
            nullptr, "You sure you want to resize the map?  Anything outside of the new dimensions will be GONE.",
            "Careful!", winsys::MB_YESNO | winsys::MB_DEFBUTTON2);
        if (answer != static_cast<int32_t>(winsys::IDYES)) return;
    }
    // A false result means the map kept its old size, so the user only has to be told.
    if (!map_->resize(w, h)) {
        const std::string text = "There is not enough memory to resize the map to " + std::to_string(w) + " x " +
                                 std::to_string(h) + " tiles.\r\nThe map keeps its size.";
        winsys::messageBox(window, text.c_str(), "Resize", winsys::MB_OK | winsys::MB_ICONEXCLAMATION);
    }
}

int32_t CMapDlg::msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam, winsys::LParam) {
    if (message == winsys::WM_CLOSE) {
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    }
    if (message != winsys::WM_COMMAND) return 0;
    switch (commandId(wParam)) {
    case dlg::kOk: {
        // One buffer serves all three texts, so each is handed to the map before the next read
        // overwrites it.
        char text[dialog_fields::kTextReadLimit + 1];
        readText(window, dlg::kMapMusic, text, sizeof text);
        map_->setMusicName(text);
        readText(window, dlg::kMapRenderString, text, sizeof text);
        map_->setRenderString(text);
        readText(window, dlg::kMapTix, text, sizeof text);
        map_->setTilesetName(text);
        winsys::endDialog(window, dlg::kOk);
        return 1;
    }
    case dlg::kCancel:
        winsys::endDialog(window, dlg::kCancel);
        return 1;
    case dlg::kMapResize:
        resizeFromFields(window);
        return 1;
    default:
        return 0;
    }
}
