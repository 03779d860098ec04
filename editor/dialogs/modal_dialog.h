// The base of the editor's modal dialogs. A dialog object runs one template
// modally; the one shared dialog procedure finds the object again through the
// dialog window's user slot and hands it every message but the first.
#pragma once

#include "platform/winsys/types.h"

#include <cstdint>

class CModalDialog {
public:
    CModalDialog() = default;
    CModalDialog(const CModalDialog&) = delete;
    CModalDialog& operator=(const CModalDialog&) = delete;
    virtual ~CModalDialog() = default;

    // Every message after the initialisation; a non-zero result means handled.
    virtual int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                               winsys::LParam lParam) = 0;
    // The initialisation message; true lets the dialog manager set the focus.
    virtual bool onInitDialog(winsys::Hwnd window);

    // Shows the named template modally over `parent` and returns the dialog's
    // end result (-1 when the template is missing).
    int64_t runModal(winsys::Hinstance instance, const char* templateName, winsys::Hwnd parent);

    // The procedure every CModalDialog runs under.
    static winsys::LResult dialogProc(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                                      winsys::LParam lParam);
};
