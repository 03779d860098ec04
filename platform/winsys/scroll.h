// Scroll bars: a window's own horizontal and vertical bars (SB_HORZ, SB_VERT)
// and scroll-bar controls in dialogs (SB_CTL on the control's handle).
//
// A bar has a range min..max, a page and a position. With a page of p the
// position runs from min to max - (p - 1), so that the page fits the range.
// The bar never moves by itself: a user action sends WM_HSCROLL or WM_VSCROLL
// with its request (messages.h, SB_LINEUP ... SB_ENDSCROLL; the thumb
// requests with the low 16 bits of the position in the high word, the whole
// of it in getScrollInfo's trackPos) to the owner (the window itself, or the
// control's parent with the control as lParam), and the owner sets the new
// position.
#pragma once

#include "platform/winsys/types.h"

namespace winsys {

constexpr int32_t SB_HORZ = 0;
constexpr int32_t SB_VERT = 1;
constexpr int32_t SB_CTL = 2;

constexpr uint32_t SIF_RANGE = 0x1;
constexpr uint32_t SIF_PAGE = 0x2;
constexpr uint32_t SIF_POS = 0x4;
constexpr uint32_t SIF_TRACKPOS = 0x8;
constexpr uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct ScrollInfo {
    uint32_t mask = SIF_ALL;
    int32_t min = 0;
    int32_t max = 0;
    uint32_t page = 0;
    int32_t pos = 0;
    int32_t trackPos = 0;   // getScrollInfo: the thumb while it is dragged
};

// Sets the fields named by the mask; the position is then clamped to the
// range. Returns the new position. `redraw` false defers the redraw.
int32_t setScrollInfo(Hwnd window, int32_t bar, const ScrollInfo& info, bool redraw);
bool getScrollInfo(Hwnd window, int32_t bar, ScrollInfo& out);
int32_t setScrollPos(Hwnd window, int32_t bar, int32_t pos, bool redraw);
int32_t getScrollPos(Hwnd window, int32_t bar);
bool setScrollRange(Hwnd window, int32_t bar, int32_t min, int32_t max, bool redraw);
bool showScrollBar(Hwnd window, int32_t bar, bool show);

}  // namespace winsys
