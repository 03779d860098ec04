// Private to winsys: per-control state and the procedures of the tool bar and
// the status bar.
#pragma once

#include "platform/winsys/controls.h"
#include "platform/winsys/internal.h"

#include <QPixmap>

#include <array>
#include <string>
#include <vector>

class QToolButton;

namespace winsys {

enum class ControlType {
    PUSHBUTTON,
    DEFPUSHBUTTON,
    CHECKBOX,
    RADIO,
    GROUPBOX,
    EDIT,
    NUMBEREDIT,
    STATIC,
    SCROLLBAR,
    TOOLBAR,
    STATUSBAR,
};

struct ToolbarEntry {
    ToolbarButton button;
    QPointer<QToolButton> widget;
};

struct ControlState {
    ControlType type = ControlType::STATIC;
    // Tool bar.
    std::vector<ToolbarEntry> buttons;
    std::vector<QPixmap> images;
    int32_t height = 0;
    // Status bar.
    std::vector<int32_t> partEdges;
    std::vector<std::string> partTexts;
};

LResult toolbarProc(Window* w, uint32_t message, WParam wParam, LParam lParam);
LResult statusBarProc(Window* w, uint32_t message, WParam wParam, LParam lParam);
Window* adoptControl(Window* parent, const char* className, uint32_t style, int32_t id,
                     Hinstance instance, ControlType type, QWidget* widget);
// A user's click on a button, check box or radio button; false when disabled.
bool performClick(Window* w);
// Images of a bitmap resource cut into a strip of `count` images.
std::vector<QPixmap> cutStrip(const BitmapResource& bitmap, int32_t count, int32_t width, int32_t height);

}  // namespace winsys
