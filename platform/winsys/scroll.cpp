// Scroll bars. The window system keeps range, page and position itself; the Qt
// bar only shows them, and a user action is reported to the owner as a scroll
// request instead of moving the bar.
#include "platform/winsys/internal.h"
#include "platform/winsys/messages.h"

#include <QScrollBar>

#include <algorithm>

namespace winsys {
namespace {

int32_t maxPos(const ScrollState& s)
{
    const int64_t span = s.page > 0 ? int64_t(s.page) - 1 : 0;
    return static_cast<int32_t>(std::max<int64_t>(s.min, int64_t(s.max) - span));
}

int32_t clampPos(const ScrollState& s, int32_t pos)
{
    return std::clamp(pos, s.min, maxPos(s));
}

// Where the state of a bar lives: the window's own bars, or a scroll-bar
// control (whose state is its window's vscroll record).
ScrollState* stateOf(Window* w, int32_t bar, QScrollBar** qbar)
{
    switch (bar) {
    case SB_HORZ:
        *qbar = w->hbar;
        return &w->hscroll;
    case SB_VERT:
        *qbar = w->vbar;
        return &w->vscroll;
    case SB_CTL:
        *qbar = qobject_cast<QScrollBar*>(w->widget.data());
        return *qbar ? &w->vscroll : nullptr;
    default:
        return nullptr;
    }
}

void report(Window* w, int32_t which, uint16_t request, int32_t pos)
{
    const bool horizontal = which == SB_HORZ ||
                            (which == SB_CTL && qobject_cast<QScrollBar*>(w->widget.data()) &&
                             qobject_cast<QScrollBar*>(w->widget.data())->orientation() == Qt::Horizontal);
    const uint32_t message = horizontal ? WM_HSCROLL : WM_VSCROLL;
    const WParam wParam = makeLong(request, static_cast<uint16_t>(pos));
    if (which == SB_CTL) {
        if (w->parent)
            queueInput(w->parent, message, wParam, reinterpret_cast<LParam>(w), core().keyState);
    } else {
        queueInput(w, message, wParam, 0, core().keyState);
    }
}

}  // namespace

void applyScrollState(QScrollBar* bar, const ScrollState& s)
{
    if (!bar)
        return;
    const QSignalBlocker block(bar);
    bar->setRange(s.min, maxPos(s));
    bar->setPageStep(std::max<int>(1, static_cast<int>(s.page)));
    bar->setSingleStep(1);
    if (!s.tracking)
        bar->setSliderPosition(s.pos);
    bar->setValue(s.pos);
    bar->setEnabled(maxPos(s) > s.min);
}

void attachScrollBar(Window* w, QScrollBar* bar, int32_t which)
{
    if (which == SB_HORZ)
        w->hbar = bar;
    else if (which == SB_VERT)
        w->vbar = bar;
    bar->setTracking(false);
    QScrollBar* qbar = nullptr;
    applyScrollState(bar, *stateOf(w, which, &qbar));
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [w, bar, which](int action) {
        QtEventScope scope;
        if (!live(w))
            return;
        QScrollBar* unused = nullptr;
        ScrollState* s = stateOf(w, which, &unused);
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: report(w, which, SB_LINEUP, s->pos); break;
        case QAbstractSlider::SliderSingleStepAdd: report(w, which, SB_LINEDOWN, s->pos); break;
        case QAbstractSlider::SliderPageStepSub: report(w, which, SB_PAGEUP, s->pos); break;
        case QAbstractSlider::SliderPageStepAdd: report(w, which, SB_PAGEDOWN, s->pos); break;
        case QAbstractSlider::SliderToMinimum: report(w, which, SB_TOP, s->pos); break;
        case QAbstractSlider::SliderToMaximum: report(w, which, SB_BOTTOM, s->pos); break;
        case QAbstractSlider::SliderMove:
            if (!bar->isSliderDown()) {
                // The wheel or a key over the bar: a line in its direction.
                report(w, which, bar->sliderPosition() < s->pos ? SB_LINEUP : SB_LINEDOWN, s->pos);
                s->tracking = false;
                break;
            }
            return;   // a drag: reported by sliderMoved below
        default: return;
        }
        // The owner moves the bar through setScrollInfo; until then it stays.
        bar->setSliderPosition(s->pos);
    });
    QObject::connect(bar, &QAbstractSlider::sliderMoved, bar, [w, which](int position) {
        QtEventScope scope;
        if (!live(w))
            return;
        QScrollBar* unused = nullptr;
        ScrollState* s = stateOf(w, which, &unused);
        // The thumb follows the pointer while it is dragged.
        s->tracking = true;
        s->trackPos = position;
        s->thumbReported = true;
        report(w, which, SB_THUMBTRACK, position);
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [w, bar, which]() {
        QtEventScope scope;
        if (!live(w))
            return;
        QScrollBar* unused = nullptr;
        ScrollState* s = stateOf(w, which, &unused);
        const int32_t pos = bar->sliderPosition();
        s->tracking = false;
        s->trackPos = pos;
        s->thumbReported = true;
        report(w, which, SB_THUMBPOSITION, pos);
        report(w, which, SB_ENDSCROLL, s->pos);
        applyScrollState(bar, *s);
    });
}

int32_t setScrollInfo(Hwnd window, int32_t bar, const ScrollInfo& info, bool redraw)
{
    Window* w = live(window);
    QScrollBar* qbar = nullptr;
    ScrollState* s = w ? stateOf(w, bar, &qbar) : nullptr;
    if (!s)
        return 0;
    if (info.mask & SIF_RANGE) {
        s->min = info.min;
        s->max = std::max(info.min, info.max);
    }
    if (info.mask & SIF_PAGE)
        s->page = info.page;
    // The page never exceeds the range (computed wide: the range may span all of int32).
    s->page = static_cast<uint32_t>(std::min<int64_t>(s->page, int64_t(s->max) - s->min + 1));
    if (info.mask & SIF_POS) {
        s->pos = info.pos;
        // Once the drag is over, the owner's position answers the thumb.
        if (!s->tracking)
            s->thumbReported = false;
    }
    s->pos = clampPos(*s, s->pos);
    if (qbar) {
        applyScrollState(qbar, *s);
        if (redraw)
            qbar->update();
    }
    return s->pos;
}

bool getScrollInfo(Hwnd window, int32_t bar, ScrollInfo& out)
{
    Window* w = live(window);
    QScrollBar* qbar = nullptr;
    ScrollState* s = w ? stateOf(w, bar, &qbar) : nullptr;
    if (!s)
        return false;
    out.mask = SIF_ALL;
    out.min = s->min;
    out.max = s->max;
    out.page = s->page;
    out.pos = s->pos;
    // Requests are queued, so the thumb's place stays readable until the
    // owner has moved the bar after the drag, as the requests carry only
    // its low 16 bits.
    out.trackPos = s->tracking || s->thumbReported ? s->trackPos : s->pos;
    return true;
}

int32_t setScrollPos(Hwnd window, int32_t bar, int32_t pos, bool redraw)
{
    ScrollInfo info;
    if (!getScrollInfo(window, bar, info))
        return 0;
    const int32_t previous = info.pos;
    info.mask = SIF_POS;
    info.pos = pos;
    setScrollInfo(window, bar, info, redraw);
    return previous;
}

int32_t getScrollPos(Hwnd window, int32_t bar)
{
    ScrollInfo info;
    return getScrollInfo(window, bar, info) ? info.pos : 0;
}

bool setScrollRange(Hwnd window, int32_t bar, int32_t min, int32_t max, bool redraw)
{
    ScrollInfo info;
    if (!getScrollInfo(window, bar, info))
        return false;
    info.mask = SIF_RANGE;
    info.min = min;
    info.max = max;
    setScrollInfo(window, bar, info, redraw);
    return true;
}

bool showScrollBar(Hwnd window, int32_t bar, bool show)
{
    Window* w = live(window);
    QScrollBar* qbar = nullptr;
    if (!w || !stateOf(w, bar, &qbar) || !qbar)
        return false;
    qbar->setVisible(show);
    return true;
}

}  // namespace winsys
