// Measuring text in a window's font, and where each kind of control lays its
// text out (for tests that check every text fits).
#include "platform/winsys/text.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/control_state.h"
#include "platform/winsys/fonts.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

namespace winsys {
namespace {

QWidget* widgetOf(Window* w)
{
    if (!w)
        return nullptr;
    if (w->widget)
        return w->widget;
    return w->frame ? static_cast<QWidget*>(w->frame) : static_cast<QWidget*>(w->client);
}

Rect toRect(const QRect& r)
{
    return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QStyleOptionButton buttonOption(QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    return option;
}

// A group box's caption sits on its frame with the same indent at both ends.
QRect groupCaptionRoom(QGroupBox* group)
{
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = group->alignment();
    const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    const int indent = std::max(0, label.left());
    return QRect(indent, label.top(), std::max(0, group->width() - 2 * indent), label.height());
}

}  // namespace

bool getTextExtent(Hwnd window, const char* text, TextSize& size)
{
    QWidget* widget = widgetOf(live(window));
    if (!widget)
        return false;
    const QFontMetrics metrics(widget->font());
    // Whole pixels rounded up, as the text is laid out when drawn.
    size.width = metrics.size(0, fromSystem(text ? text : "")).width();
    size.height = metrics.height();
    return true;
}

namespace automation {

std::vector<Hwnd> childWindows(Hwnd window)
{
    std::vector<Hwnd> out;
    if (Window* w = live(window))
        for (Window* child : w->children)
            if (live(child))
                out.push_back(child);
    return out;
}

bool textRoom(Hwnd control, int32_t part, Rect& room)
{
    Window* w = live(control);
    if (!w || !w->control || !w->widget)
        return false;
    QWidget* widget = w->widget;
    QRect r;
    switch (w->control->type) {
    case ControlType::PUSHBUTTON:
    case ControlType::DEFPUSHBUTTON: {
        auto* button = static_cast<QAbstractButton*>(widget);
        const QStyleOptionButton option = buttonOption(button);
        // Inside the frame, less the margin the style keeps around a label.
        const int margin = widget->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, widget) / 2;
        r = widget->style()->subElementRect(QStyle::SE_PushButtonContents, &option, widget).adjusted(margin, 0, -margin, 0);
        break;
    }
    case ControlType::CHECKBOX:
    case ControlType::RADIO: {
        auto* button = static_cast<QAbstractButton*>(widget);
        const QStyleOptionButton option = buttonOption(button);
        r = widget->style()->subElementRect(w->control->type == ControlType::CHECKBOX ? QStyle::SE_CheckBoxContents
                                                                                     : QStyle::SE_RadioButtonContents,
                                            &option, widget);
        break;
    }
    case ControlType::GROUPBOX:
        r = groupCaptionRoom(static_cast<QGroupBox*>(widget));
        break;
    case ControlType::STATIC:
        r = static_cast<QLabel*>(widget)->contentsRect();
        break;
    case ControlType::STATUSBAR:
        if (part < 0 || !statusPartTextRect(w, static_cast<size_t>(part), r))
            return false;
        break;
    default:
        return false;
    }
    room = toRect(r);
    return true;
}

bool drawnTextSize(Hwnd control, const char* text, TextSize& size)
{
    Window* w = live(control);
    if (!w || !w->widget)
        return false;
    const QFontMetrics metrics(w->widget->font());
    // Buttons and group boxes draw '&' as the mark under the next letter.
    const bool mnemonic = w->control && w->control->type != ControlType::STATIC &&
                          w->control->type != ControlType::STATUSBAR;
    const QString drawn = fromSystem(text ? text : "");
    const QSize s = metrics.size(mnemonic ? Qt::TextShowMnemonic : 0, drawn);
    size.width = s.width();
    // Lines of the font's height, the height its base units are taken from.
    size.height = static_cast<int32_t>(drawn.count(QLatin1Char('\n')) + 1) * metrics.height();
    return true;
}

}  // namespace automation
}  // namespace winsys
