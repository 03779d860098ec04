// Message boxes on QMessageBox, run in the window system's own modal loop so
// that the program's other messages keep flowing.
#include "platform/winsys/message_box.h"

#include "platform/winsys/internal.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

namespace winsys {
namespace {

int32_t defaultAnswer(uint32_t flags)
{
    if ((flags & MB_TYPEMASK) == MB_YESNO)
        return (flags & MB_DEFBUTTON2) ? static_cast<int32_t>(IDNO) : static_cast<int32_t>(IDYES);
    if ((flags & MB_TYPEMASK) == MB_YESNOCANCEL) {
        if (flags & MB_DEFBUTTON3)
            return IDCANCEL;
        return (flags & MB_DEFBUTTON2) ? static_cast<int32_t>(IDNO) : static_cast<int32_t>(IDYES);
    }
    return IDOK;
}

QMessageBox::Icon iconFor(uint32_t flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The box sizes itself to its text; a short text under a longer caption
// would leave the caption cut in the title bar, which holds it in a bold
// face beside the frame's icon and its three buttons.
void fitCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont title = box.font();
    title.setBold(true);
    const int frameButtons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int wanted = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + frameButtons;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

int32_t showBox(Window* owner, const char* text, const char* caption, uint32_t flags)
{
    QString body = fromSystem(text);
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(iconFor(flags), fromSystem(caption), body, QMessageBox::NoButton);
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    if ((flags & MB_TYPEMASK) == MB_YESNO) {
        yes = box.addButton(QMessageBox::Yes);
        no = box.addButton(QMessageBox::No);
        box.setDefaultButton((flags & MB_DEFBUTTON2) ? no : yes);
    } else if ((flags & MB_TYPEMASK) == MB_YESNOCANCEL) {
        yes = box.addButton(QMessageBox::Yes);
        no = box.addButton(QMessageBox::No);
        cancel = box.addButton(QMessageBox::Cancel);
        box.setDefaultButton((flags & MB_DEFBUTTON3) ? cancel : (flags & MB_DEFBUTTON2) ? no : yes);
        box.setEscapeButton(cancel);
    } else {
        ok = box.addButton(QMessageBox::Ok);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }
    if (flags & MB_SYSTEMMODAL)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    fitCaption(box);
    OwnerDisabler disabler(owner);
    bool finished = false;
    QObject::connect(&box, &QMessageBox::finished, &box, [&finished]() {
        finished = true;
        postMessage(nullptr, WM_NULL, 0, 0);   // wakes the loop, which waits for messages
    });
    box.show();
    if (!runModalLoop([&]() { return finished || !box.isVisible(); }))
        return 0;
    QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == yes)
        return IDYES;
    if (clicked && clicked == no)
        return IDNO;
    // Escape and the close box of a box with Cancel mean Cancel.
    if (cancel)
        return IDCANCEL;
    return clicked == ok || ok ? static_cast<int32_t>(IDOK) : 0;
}

}  // namespace

int32_t messageBox(Hwnd owner, const char* text, const char* caption, uint32_t flags)
{
    ensureApp();
    int32_t answer = 0;
    if (!takeMessageBoxAnswer(answer)) {
        if (automationHeadless())
            answer = defaultAnswer(flags);
        else
            answer = showBox(live(owner), text, caption, flags);
    }
    recordMessageBox(text, caption, flags, owner, answer);
    return answer;
}

}  // namespace winsys
