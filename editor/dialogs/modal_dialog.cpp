/*
 * Connects a dialog window to its C++ object. runModal passes the object as the creation
 * parameter, and dialogProc saves it in the window's user data, then routes later messages to
 * msgHandler.
 */
#include "editor/dialogs/modal_dialog.h"

#include "platform/winsys/dialog.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window_class.h"

bool CModalDialog::onInitDialog(winsys::Hwnd) { return true; }

int64_t CModalDialog::runModal(winsys::Hinstance instance, const char* templateName,
                               winsys::Hwnd parent) {
    return winsys::dialogBoxParam(instance, templateName, parent, &CModalDialog::dialogProc,
                                  reinterpret_cast<winsys::LParam>(this));
}

winsys::LResult CModalDialog::dialogProc(winsys::Hwnd window, uint32_t message,
                                         winsys::WParam wParam, winsys::LParam lParam) {
    if (message == winsys::WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CModalDialog*>(lParam);
        // Saved before onInitDialog, because filling controls there can already send messages back
        // to this procedure.
        winsys::setWindowUserData(window, lParam);
        return dialog != nullptr && dialog->onInitDialog(window) ? 1 : 0;
    }
    auto* dialog = reinterpret_cast<CModalDialog*>(winsys::getWindowUserData(window));
    // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG, when no object is
    // saved yet.
    if (dialog == nullptr) return 0;
    return dialog->msgHandler(window, message, wParam, lParam);
}
