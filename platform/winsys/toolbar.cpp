// The tool bar: a row of buttons with images cut from one bitmap strip, and
// separators. The program changes button states and images by messages; a
// click on an enabled button queues its command for the tool bar's parent.
#include "platform/winsys/control_state.h"
#include "platform/winsys/menu.h"

#include <QToolButton>

#include <cstring>
#include <string>

namespace winsys {
namespace {

constexpr int32_t kPadX = 7;      // button size beyond its image
constexpr int32_t kPadY = 6;
constexpr int32_t kMargin = 2;    // around the row of buttons
constexpr int32_t kSeparator = 8;

// Brings the Qt button in line with the stored state and image, which are what the program set;
// the widget is never read back. Run after each change of the entry and after each click.
// Separators have no widget and are passed over.
void applyButton(ControlState& state, ToolbarEntry& entry)
{
    QToolButton* button = entry.widget;
    if (!button)
        return;
    const uint8_t s = entry.button.state;
    button->setEnabled((s & TBSTATE_ENABLED) != 0);
    // Checked and pressed share the one held-down look that a checkable Qt button has.
    button->setChecked((s & (TBSTATE_CHECKED | TBSTATE_PRESSED)) != 0);
    const int32_t image = entry.button.image;
    // An index outside the strip is no error and leaves the button without an icon: with four
    // images, 0 to 3 show one, while -1 and 4 clear it.
    if (image >= 0 && image < static_cast<int32_t>(state.images.size()))
        button->setIcon(QIcon(state.images[static_cast<size_t>(image)]));
    else
        button->setIcon(QIcon());
}

// Spans the bar across the top of the parent's client area. The height was fixed at creation; only
// the width follows the parent, so this runs again on WM_SIZE.
void layOut(Window* w)
{
    QWidget* bar = w->widget;
    Window* parent = w->parent;
    if (!bar || !parent || !parent->client)
        return;
    bar->setGeometry(0, 0, parent->client->width(), w->control->height);
}

// Separators are skipped, so whatever command value they carry never matches. With duplicate
// commands the first button wins. The step through uint32_t keeps a negative command from being
// sign-extended: -1 compares as 0xFFFFFFFF, the form in which the click handler and
// clickToolbarCommand pass it.
ToolbarEntry* findButton(ControlState& state, WParam command)
{
    for (ToolbarEntry& e : state.buttons)
        if (e.button.style != TBSTYLE_SEP && static_cast<WParam>(static_cast<uint32_t>(e.button.command)) == command)
            return &e;
    return nullptr;
}

// The text of the menu item with the command, searched through the
// submenus, as a tooltip shows it: "&Save Map\tCtrl+S" gives "Save Map" and
// "&&" one '&'. Empty when no item has the command.
std::string menuTip(Hmenu menu, int32_t command, int32_t depth = 0)
{
    // The depth limit ends the recursion even for a menu that contains itself.
    if (!menu || depth > 8)
        return {};
    const int32_t count = getMenuItemCount(menu);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = getMenuItemId(menu, i);
        if (id == -1) {
            // An empty tip counts as not found, so the search goes on with the next item.
            if (std::string tip = menuTip(getSubMenu(menu, i), command, depth + 1); !tip.empty())
                return tip;
            continue;
        }
        if (id != command)
            continue;
        char text[256] = {};
        getMenuItemText(menu, i, text, static_cast<int32_t>(sizeof text));
        std::string tip;
        for (const char* c = text; *c && *c != '\t'; ++c) {
            // A lone '&' marks the mnemonic and is dropped. Looking at c[1] is within bounds even
            // for a trailing '&', as it then reads the terminator.
            if (*c == '&') {
                if (c[1] != '&')
                    continue;
                ++c;
            }
            tip += *c;
        }
        return tip;
    }
    return {};
}

}  // namespace

Hwnd createToolbar(Hwnd parent, uint32_t style, int32_t id, int32_t imageCount,
                   Hinstance instance, int32_t bitmapId, const ToolbarButton* buttons,
                   int32_t buttonCount, int32_t buttonWidth, int32_t buttonHeight,
                   int32_t imageWidth, int32_t imageHeight)
{
    Window* p = live(parent);
    if (!p || !p->client || buttonCount < 0 || (buttonCount > 0 && !buttons))
        return nullptr;
    auto* bar = new QWidget(p->client);
    bar->setAutoFillBackground(true);
    // Clicks between the buttons belong to the bar, not to the window beneath.
    bar->setAttribute(Qt::WA_NoMousePropagation);
    Window* w = adoptControl(p, TOOLBAR_CLASS, style, id, instance, ControlType::TOOLBAR, bar);
    ControlState& state = *w->control;
    if (const BitmapResource* bitmap = findBitmap(bitmapId))
        state.images = cutStrip(*bitmap, imageCount, imageWidth, imageHeight);
    // The larger of button and image counts, plus the padding: a 16 by 15 button with 16 by 16
    // images becomes 23 by 22, and the bar is 22 + 2 * 2 = 26 high.
    const int32_t bw = std::max(buttonWidth, imageWidth) + kPadX;
    const int32_t bh = std::max(buttonHeight, imageHeight) + kPadY;
    state.height = bh + 2 * kMargin;
    int32_t x = kMargin;
    for (int32_t i = 0; i < buttonCount; ++i) {
        ToolbarEntry entry;
        entry.button = buttons[i];
        // A separator only moves x on, but still gets an entry, so TB_BUTTONCOUNT includes it.
        if (entry.button.style == TBSTYLE_SEP) {
            x += kSeparator;
            state.buttons.push_back(entry);
            continue;
        }
        auto* button = new QToolButton(bar);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(imageWidth, imageHeight));
        button->setGeometry(x, kMargin, bw, bh);
        x += bw;
        const int32_t command = entry.button.command;
        // The handler looks its entry up by command at each click. A pointer to the entry would go
        // stale when state.buttons grows further on in this loop. With the button as context
        // object, the connection ends with the button.
        QObject::connect(button, &QToolButton::clicked, button, [w, command]() {
            QtEventScope scope;
            if (!live(w))
                return;
            // Qt toggled the button; its state is the program's to set.
            if (ToolbarEntry* e = findButton(*w->control, static_cast<uint32_t>(command))) {
                applyButton(*w->control, *e);
                if (!(e->button.state & TBSTATE_ENABLED))
                    return;
            }
            if (w->parent)
                queueInput(w->parent, WM_COMMAND, makeLong(static_cast<uint16_t>(command), BN_CLICKED),
                           reinterpret_cast<LParam>(w), core().keyState);
        });
        // The menu is read once, here. A later change of its texts does not reach the tooltip;
        // TB_SETTOOLTIP does that.
        if (const std::string tip = menuTip(getMenu(parent), command); !tip.empty())
            button->setToolTip(fromSystem(tip.c_str()));
        entry.widget = button;
        state.buttons.push_back(entry);
        // Works on the stored copy, which must already hold the widget pointer.
        applyButton(state, state.buttons.back());
    }
    layOut(w);
    bar->setVisible((style & WS_VISIBLE) != 0);
    return w;
}

// Uses w->control unchecked, so it must run only while the control state exists; destroyTree sends
// WM_DESTROY before it resets that. Commands without a button give 0 from the setters and -1 from
// the getters, which keeps them apart from a state or image of 0.
LResult toolbarProc(Window* w, uint32_t message, WParam wParam, LParam lParam)
{
    ControlState& state = *w->control;
    switch (message) {
    case WM_SIZE:
        layOut(w);
        return 0;
    case TB_SETSTATE:
        if (ToolbarEntry* e = findButton(state, wParam)) {
            // Replaces the whole state byte. To change one flag, the sender has to combine it with
            // the result of TB_GETSTATE, or the button loses TBSTATE_ENABLED.
            e->button.state = static_cast<uint8_t>(lParam);
            applyButton(state, *e);
            return 1;
        }
        return 0;
    case TB_GETSTATE:
        if (ToolbarEntry* e = findButton(state, wParam))
            return e->button.state;
        return -1;
    case TB_CHANGEBITMAP:
        if (ToolbarEntry* e = findButton(state, wParam)) {
            e->button.image = static_cast<int32_t>(lParam);
            applyButton(state, *e);
            return 1;
        }
        return 0;
    case TB_GETBITMAP:
        if (ToolbarEntry* e = findButton(state, wParam))
            return e->button.image;
        return -1;
    case TB_SETTOOLTIP:
        if (ToolbarEntry* e = findButton(state, wParam); e && e->widget) {
            const auto* text = reinterpret_cast<const char*>(lParam);
            e->widget->setToolTip(text ? fromSystem(text) : QString());
            return 1;
        }
        return 0;
    case TB_GETTOOLTIP:
        if (ToolbarEntry* e = findButton(state, wParam); e && e->widget) {
            const std::string tip = toSystem(e->widget->toolTip());
            // The message carries no buffer size, so the buffer must hold 256 bytes: up to 255 of
            // text and the terminator. With a null buffer only the length is returned, cut to 255
            // as well.
            const size_t n = std::min<size_t>(tip.size(), 255);
            if (auto* out = reinterpret_cast<char*>(lParam)) {
                std::memcpy(out, tip.data(), n);
                out[n] = '\0';
            }
            return static_cast<LResult>(n);
        }
        return -1;
    case TB_BUTTONCOUNT:
        return static_cast<LResult>(state.buttons.size());
    default:
        return 0;
    }
}

// Goes through Qt's click(), so the same handler runs as for the mouse. True means that the click
// was made; the command itself waits in the parent's queue.
bool clickToolbarCommand(Window* w, int32_t command)
{
    if (!w || !w->control || w->control->type != ControlType::TOOLBAR)
        return false;
    ToolbarEntry* e = findButton(*w->control, static_cast<uint32_t>(command));
    if (!e || !e->widget)
        return false;
    // Qt also reports a button as disabled when the bar or a window around it is disabled.
    if (!e->widget->isEnabled())
        return false;
    e->widget->click();
    return true;
}

}  // namespace winsys
