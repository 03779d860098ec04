// The open-file and save-file dialogs. Both are modal, offer one filter entry
// and return the chosen file's name without its folder; the chosen folder
// becomes the current directory.
#pragma once

#include "platform/winsys/types.h"

namespace winsys {

constexpr uint32_t OFN_HIDEREADONLY = 0x0001;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x0002;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x0004;
constexpr uint32_t OFN_NOREADONLYRETURN = 0x0008;   // saves refuse read-only files
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x0010;    // save: ask before replacing a file

struct FileDialogParams {
    Hwnd owner = nullptr;
    const char* filterName = "";      // e.g. "V2.x Map files"
    const char* filterPattern = "*";  // e.g. "*.map"
    const char* title = "";
    uint32_t flags = 0;
    char* fileName = nullptr;         // in: suggested name (may be empty); out: chosen name
    int32_t fileNameCapacity = 0;     // bytes of fileName, NUL included
};

// False when cancelled, or when the chosen name does not fit the buffer or
// breaks a must-exist flag; the current directory is then unchanged.
bool getOpenFileName(FileDialogParams& params);
// With OFN_OVERWRITEPROMPT an existing file is only taken after a Yes/No
// message box (captioned with the dialog's title) answered Yes.
bool getSaveFileName(FileDialogParams& params);

}  // namespace winsys
