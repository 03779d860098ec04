// Private to winsys: the font dialogs and bars draw with, the dialog base
// units it gives, and where a control lays out its text.
#pragma once

#include "platform/winsys/internal.h"

#include <QFont>
#include <QRect>

namespace winsys {

// The family every substitute lookup tries first; a font package installs it.
constexpr const char* kPreferredFamily = "Carlito";

// The font a template's face and point size stand for: the face itself when
// this machine has it, else the closest sans serif in width and height. The
// size is in whole pixels, points * logical dpi / 72 rounded.
QFont uiFont(const char* face, int32_t points);
// The 8-point face of the status bar and other bars with text.
QFont barFont();

// Dialog base units of a font: its average width of "A".."Z" and "a".."z"
// rounded to whole pixels, and its height.
struct BaseUnits {
    int32_t x = 6;
    int32_t y = 13;
};
BaseUnits baseUnitsOf(const QFont& font);
// value * numerator / denominator, rounded half away from zero.
int32_t mulDiv(int32_t value, int32_t numerator, int32_t denominator);

// The rectangle a status bar part's text is drawn in, in the bar's
// coordinates; false for a part it does not have.
bool statusPartTextRect(Window* bar, size_t part, QRect& out);
// The status bar's margins: between a part's edge and its text, above and
// below, and between two parts.
constexpr int32_t kStatusTextMargin = 4;
constexpr int32_t kStatusVerticalBorder = 1;
constexpr int32_t kStatusPartGap = 2;

}  // namespace winsys
