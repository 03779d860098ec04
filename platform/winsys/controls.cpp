// Built-in control classes: buttons, check boxes, radio buttons, group boxes,
// edit fields, static texts and scroll-bar controls, each a Qt widget in its
// parent's client area. The tool bar and status bar live in their own files.
#include "platform/winsys/controls.h"
#include "platform/winsys/control_state.h"
#include "platform/winsys/internal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyleOptionGroupBox>

#include <cstring>

namespace winsys {
namespace {

// A group box is a frame and a caption drawn on the dialog, nothing more.
// Styles that shade the inside (Fusion lays a faint grey over it) would
// change every colour the program draws beneath it.
class FrameBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    // The frame line runs through the vertical middle of the caption. A caption 16 pixels high at
    // the top covers y 0 to 15, so its centre gives top = 7; in a box 100 pixels high the frame
    // then has height 92 and ends at the last row. With an empty title there is no label, top is 0
    // and the frame fills the whole widget.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        const QRect label = title().isEmpty()
                                ? QRect()
                                : style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
        const int top = label.isEmpty() ? 0 : label.center().y();
        // Width and height are one pixel short because the two rectangles are drawn shifted by
        // one. In a widget 100 pixels wide the dark line spans x 0 to 98 and the light one 1 to
        // 99, so neither is cut off at the edge.
        const QRect box(0, top, width() - 1, height() - top - 1);
        // Etched: a dark line with a light one beside it, broken for the caption.
        painter.setClipRegion(QRegion(rect()).subtracted(label.adjusted(-2, 0, 2, 0)));
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(box.adjusted(1, 1, 0, 0));
        // The caption lies in the area just cut out of the clip region, so clipping must end
        // before it is drawn.
        painter.setClipping(false);
        if (!label.isEmpty())
            style()->drawItemText(&painter, label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                  palette(), isEnabled(), title(), QPalette::WindowText);
    }
};

// Passed as the deleter of a window's `control` pointer, so the state is deleted here, where
// ControlState is a complete type.
void deleteControlState(ControlState* state)
{
    delete state;
}

// Links the Qt widget back to its window. windowOf() reads this property while climbing the widget
// parents and checks the pointer with live(), so a stale tag yields null.
void tagWidget(QWidget* widget, Window* w)
{
    widget->setProperty("winsysWindow", QVariant::fromValue(static_cast<void*>(w)));
}

// The report is queued, not sent, so the parent's procedure does not run inside Qt's click
// handler. The identifier is cut to 16 bits: 65537 would arrive as 1. A control without a parent
// reports nothing.
void queueCommand(Window* control, uint16_t notification)
{
    if (control->parent)
        queueInput(control->parent, WM_COMMAND, makeLong(static_cast<uint16_t>(control->id), notification),
                   reinterpret_cast<LParam>(control), core().keyState);
}

// The radio buttons of w's group: from the control that starts the group
// (WS_GROUP, or the first control) up to the next group start.
std::vector<Window*> radioGroup(Window* w)
{
    std::vector<Window*> group;
    if (!w->parent)
        return group;
    const auto& siblings = w->parent->children;
    size_t index = 0;
    while (index < siblings.size() && siblings[index] != w)
        ++index;
    // Walks back to the nearest WS_GROUP control, w itself included, or to the first child. With
    // children A (WS_GROUP), B, C (WS_GROUP), D, a click on B gives first = 0 and the group is A
    // and B.
    size_t first = index;
    while (first > 0 && !(siblings[first]->style & WS_GROUP))
        --first;
    for (size_t i = first; i < siblings.size(); ++i) {
        // The starting control carries WS_GROUP itself, so only a later one ends the group.
        if (i > first && (siblings[i]->style & WS_GROUP))
            break;
        // Controls of other types inside the range are passed over without ending the group.
        if (siblings[i]->control && siblings[i]->control->type == ControlType::RADIO)
            group.push_back(siblings[i]);
    }
    return group;
}

void setChecked(Window* w, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(w->widget.data())) {
        // Changes made by the program stay silent: no Qt signal leaves the button, so setting a
        // check causes no WM_COMMAND.
        const QSignalBlocker block(button);
        button->setChecked(checked);
    }
}

bool isChecked(Window* w)
{
    auto* button = qobject_cast<QAbstractButton*>(w->widget.data());
    // A widget that is no button counts as unchecked.
    return button && button->isChecked();
}

// What a click does before the parent hears of it.
void clickEffect(Window* w)
{
    if (!w->control)
        return;
    if (w->control->type == ControlType::RADIO) {
        // Qt's exclusive mode is off, so a click on a radio button that is already checked has
        // just unchecked it. Setting w to true here as well as clearing the others puts that
        // right.
        for (Window* other : radioGroup(w))
            setChecked(other, other == w);
    }
    // Check boxes have toggled themselves already (Qt) or are toggled by the caller.
}

std::string controlText(Window* w)
{
    // The user can change an edit field behind the window's back, so its text comes from the
    // widget. The other controls change text only through setControlText(), which keeps `title`
    // current.
    if (auto* edit = qobject_cast<QLineEdit*>(w->widget.data()))
        return toSystem(edit->text());
    return w->title;
}

void setControlText(Window* w, const char* text)
{
    w->title = text ? text : "";
    const QString qtext = fromSystem(w->title.c_str());
    if (auto* edit = qobject_cast<QLineEdit*>(w->widget.data())) {
        // A text set by the program is taken whole, even past the typing limit
        // and even with letters in a number field.
        const QSignalBlocker block(edit);
        // The order matters: validator and limit go first, then the text is set, then both come
        // back. The limit is restored to at least the text's length, because QLineEdit cuts its
        // text when given a smaller maximum. With a limit of 4 and the text "123456" the limit
        // becomes 6, and it stays there until EM_LIMITTEXT sets another.
        const QValidator* validator = edit->validator();
        const int limit = edit->maxLength();
        edit->setValidator(nullptr);
        edit->setMaxLength(32767);
        edit->setText(qtext);
        edit->setMaxLength(std::max(limit, static_cast<int>(qtext.size())));
        edit->setValidator(validator);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w->widget.data())) {
        button->setText(qtext);
    } else if (auto* label = qobject_cast<QLabel*>(w->widget.data())) {
        label->setText(qtext);
    } else if (auto* group = qobject_cast<QGroupBox*>(w->widget.data())) {
        group->setTitle(qtext);
    }
}

// Builds the widget and records the matching type in w->control, which must therefore exist
// already. Class names are compared without regard to case. A null result means the class is not
// built here, as with tool bars and status bars.
QWidget* makeWidget(Window* w, const char* className, uint32_t style, QWidget* parent)
{
    const QString text = fromSystem(w->title.c_str());
    if (qstricmp(className, BUTTON_CLASS) == 0) {
        switch (style & BS_TYPEMASK) {
        case BS_AUTOCHECKBOX: {
            w->control->type = ControlType::CHECKBOX;
            auto* box = new QCheckBox(text, parent);
            // The lambda holds a plain pointer, so live() is asked before it is used. Qt emits
            // `clicked` after the check has changed, so the parent finds the new state when it
            // handles the command.
            QObject::connect(box, &QAbstractButton::clicked, box, [w]() {
                if (live(w))
                    queueCommand(w, BN_CLICKED);
            });
            return box;
        }
        case BS_AUTORADIOBUTTON: {
            w->control->type = ControlType::RADIO;
            auto* radio = new QRadioButton(text, parent);
            radio->setAutoExclusive(false);   // groups follow WS_GROUP, not Qt's parents
            QObject::connect(radio, &QAbstractButton::clicked, radio, [w]() {
                if (!live(w))
                    return;
                // The group must be settled before the command is queued, so that the parent never
                // sees two checked buttons in it.
                clickEffect(w);
                queueCommand(w, BN_CLICKED);
            });
            return radio;
        }
        case BS_GROUPBOX: {
            w->control->type = ControlType::GROUPBOX;
            auto* group = new FrameBox(text, parent);
            // Like a frame drawn on the dialog: clicks go to what lies beneath.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            group->setFocusPolicy(Qt::NoFocus);
            return group;
        }
        // Any other value of the type bits ends up as a push button, not only BS_PUSHBUTTON.
        default: {
            const bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            w->control->type = isDefault ? ControlType::DEFPUSHBUTTON : ControlType::PUSHBUTTON;
            auto* button = new QPushButton(text, parent);
            // Which button is the default follows from the style alone; with autoDefault Qt could
            // move that role along with the focus.
            button->setAutoDefault(false);
            button->setDefault(isDefault);
            QObject::connect(button, &QAbstractButton::clicked, button, [w]() {
                if (live(w))
                    queueCommand(w, BN_CLICKED);
            });
            return button;
        }
        }
    }
    if (qstricmp(className, EDIT_CLASS) == 0) {
        w->control->type = ControlType::EDIT;
        auto* edit = new QLineEdit(text, parent);
        if (style & ES_NUMBER) {
            w->control->type = ControlType::NUMBEREDIT;
            // The edit field is the validator's Qt parent and frees it. Taking the validator off
            // for a moment in setControlText() therefore does not destroy it.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        }
        return edit;
    }
    if (qstricmp(className, STATIC_CLASS) == 0) {
        w->control->type = ControlType::STATIC;
        auto* label = new QLabel(text, parent);
        Qt::Alignment align = Qt::AlignLeft;
        if (style & SS_RIGHT)
            align = Qt::AlignRight;
        else if (style & SS_CENTER)
            align = Qt::AlignHCenter;
        // QLabel centres its text vertically unless told otherwise; these texts start at the top
        // of their rectangle. When both bits are set, SS_RIGHT wins over SS_CENTER.
        label->setAlignment(align | Qt::AlignTop);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    }
    if (qstricmp(className, SCROLLBAR_CLASS) == 0) {
        w->control->type = ControlType::SCROLLBAR;
        auto* bar = new QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        return bar;
    }
    return nullptr;
}

}  // namespace

// Check boxes and radio buttons do not count, although they share the Button class.
// isDialogMessage() relies on this: Enter presses a focused push button, but on a check box it
// goes to the default button.
bool isPushButton(Window* w)
{
    return w && w->control &&
           (w->control->type == ControlType::PUSHBUTTON || w->control->type == ControlType::DEFPUSHBUTTON);
}

bool isDefaultButton(Window* w)
{
    return w && w->control && w->control->type == ControlType::DEFPUSHBUTTON;
}

// Does by hand what Qt does for a real click. The Qt signal is not involved, so exactly one
// WM_COMMAND is queued. Qt treats a widget with a disabled parent as disabled too, so such a
// control refuses the click.
bool performClick(Window* w)
{
    if (!w || !w->control || !w->widget || !w->widget->isEnabled())
        return false;
    switch (w->control->type) {
    case ControlType::CHECKBOX:
        // Toggled here because setChecked() blocks the signals and clickEffect() leaves check
        // boxes alone.
        setChecked(w, !isChecked(w));
        break;
    case ControlType::RADIO:
    case ControlType::PUSHBUTTON:
    case ControlType::DEFPUSHBUTTON:
        break;
    default:
        return false;
    }
    clickEffect(w);
    queueCommand(w, BN_CLICKED);
    return true;
}

Window* createControlWindow(Window* parent, const char* className, const char* text,
                            uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t id, Hinstance instance)
{
    if (!parent || !parent->client)
        return nullptr;
    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->kind = WindowKind::CONTROL;
    w->className = className;
    w->proc = controlProc;
    w->style = style;
    w->id = id;
    w->instance = instance;
    w->parent = parent;
    w->title = text ? text : "";
    // Must come before makeWidget(), which writes the control's type into it.
    w->control = std::unique_ptr<ControlState, void (*)(ControlState*)>(new ControlState, deleteControlState);
    // Tool bars and status bars are made through createToolbar / createStatusBar.
    QWidget* widget = makeWidget(w, className, style, parent->client);
    // Nothing has been registered yet, so returning here simply frees the window object.
    if (!widget)
        return nullptr;
    // Ownership moves to the core list, while `w` stays valid because the object itself does not
    // move. Being in liveWindows is what makes live(w) succeed, which the click handlers need.
    core().windows.push_back(std::move(owned));
    core().liveWindows.insert(w);
    // The position in this list has meaning: radio groups, the first focus and searches by
    // identifier all follow creation order.
    parent->children.push_back(w);
    tagWidget(widget, w);
    w->widget = widget;
    widget->setGeometry(x, y, width, height);
    // Only the SCROLLBAR branch of makeWidget() sets this type, and it builds a QScrollBar, so the
    // cast holds.
    if (w->control->type == ControlType::SCROLLBAR)
        attachScrollBar(w, static_cast<QScrollBar*>(widget), SB_CTL);
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    // Explicit because Qt keeps a child hidden when it is added to a parent that is already
    // visible. It comes last, so the control first appears at its final place and in its final
    // state.
    widget->setVisible((style & WS_VISIBLE) != 0);
    return w;
}

// Registers a widget the caller has already built. Unlike createControlWindow() it sets no title,
// geometry, enabled state or visibility, and it expects a parent that is not null.
Window* adoptControl(Window* parent, const char* className, uint32_t style, int32_t id,
                     Hinstance instance, ControlType type, QWidget* widget)
{
    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->kind = WindowKind::CONTROL;
    w->className = className;
    w->proc = controlProc;
    w->style = style;
    w->id = id;
    w->instance = instance;
    w->parent = parent;
    w->control = std::unique_ptr<ControlState, void (*)(ControlState*)>(new ControlState, deleteControlState);
    w->control->type = type;
    core().windows.push_back(std::move(owned));
    core().liveWindows.insert(w);
    parent->children.push_back(w);
    tagWidget(widget, w);
    w->widget = widget;
    return w;
}

// One procedure serves all built-in classes and branches on the control's type, not on its class
// name. Messages it does not know give 0 and are not passed on to the default window procedure.
LResult controlProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    Window* w = live(window);
    if (!w || !w->control)
        return 0;
    switch (w->control->type) {
    case ControlType::TOOLBAR:
        return toolbarProc(w, message, wParam, lParam);
    case ControlType::STATUSBAR:
        return statusBarProc(w, message, wParam, lParam);
    default:
        break;
    }
    switch (message) {
    case WM_SETTEXT:
        setControlText(w, reinterpret_cast<const char*>(lParam));
        return 1;
    case WM_GETTEXT:
        return copyText(controlText(w), wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LResult>(controlText(w).size());
    case BM_GETCHECK:
        return isChecked(w) ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Every value but BST_CHECKED clears the check. Only this one button changes: the rest of
        // a radio group is untouched, so the caller must clear it, as checkRadioButton() does.
        setChecked(w, wParam == BST_CHECKED);
        return 0;
    case BM_CLICK:
        performClick(w);
        return 0;
    case EM_LIMITTEXT:
        // The minimum is taken before the cast, so a huge wParam cannot wrap to a negative int;
        // 100000 becomes 32767. QLineEdit shortens a text already longer than the new limit.
        if (auto* edit = qobject_cast<QLineEdit*>(w->widget.data()))
            edit->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(std::min<WParam>(wParam, 32767)));
        return 0;
    default:
        return 0;
    }
}

// Adds the entries without looking for existing ones. ensureApp() calls it once, right after it
// has created the application.
void registerBuiltInClasses()
{
    for (const char* name : {BUTTON_CLASS, EDIT_CLASS, STATIC_CLASS, SCROLLBAR_CLASS, TOOLBAR_CLASS, STATUSBAR_CLASS}) {
        auto entry = std::make_unique<WindowClassEntry>();
        entry->name = name;
        entry->cls.proc = controlProc;
        entry->builtIn = true;
        core().classes.push_back(std::move(entry));
    }
}

}  // namespace winsys
