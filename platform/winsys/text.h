// Text measured in the font a window draws with, so that a program can size
// what shows text (status bar parts, columns) to the text it will hold.
#pragma once

#include "platform/winsys/types.h"

namespace winsys {

struct TextSize {
    int32_t width = 0;
    int32_t height = 0;
};

// One line of text in the window's font (a control's own, a dialog's):
// its advance width and the font's height. False for no window.
bool getTextExtent(Hwnd window, const char* text, TextSize& size);

}  // namespace winsys
