// The status bar: parts given by their right edges, a text in each, along the
// bottom edge of the parent.
#include "platform/winsys/control_state.h"
#include "platform/winsys/fonts.h"

#include <QPainter>
#include <QStyleOptionFrame>

#include <cstring>

namespace winsys {
namespace {

// The sunken frame of a part, as drawn: from the previous part's edge to
// this one's, less the gap between parts; false when nothing of it shows.
bool partFrame(Window* w, size_t part, QRect& out)
{
    const ControlState& s = *w->control;
    if (part >= s.partEdges.size() || !w->widget)
        return false;
    const int32_t width = w->widget->width();
    // A negative edge stands for the right end of the bar, and an edge beyond the bar is cut to
    // its width. On a bar 200 wide, edges {100, 250, -1} come out as 100, 200 and 200.
    const auto edge = [&](size_t i) { return s.partEdges[i] < 0 ? width : std::min<int32_t>(s.partEdges[i], width); };
    int32_t left = 0;
    // Takes the furthest of the earlier edges, so parts do not overlap when the edges are out of
    // order. With the edges above, the third part would run from 200 to 200 and is reported as not
    // showing.
    for (size_t i = 0; i < part; ++i)
        left = std::max(left, edge(i));
    const int32_t right = edge(part);
    if (right <= left)
        return false;
    out = QRect(left, kStatusVerticalBorder, right - left - kStatusPartGap, w->widget->height() - 2 * kStatusVerticalBorder);
    return true;
}

// Paints from the ControlState of its Window and keeps no parts or texts itself, so a change to
// them shows only after an update() of the widget.
class StatusWidget : public QWidget {
public:
    explicit StatusWidget(QWidget* parent) : QWidget(parent)
    {
        setAutoFillBackground(true);
        // Clicks on the bar belong to it, not to the window beneath.
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        Window* w = windowOf(this);
        if (!w || !w->control)
            return;
        QPainter painter(this);
        const ControlState& s = *w->control;
        // The same index is used for partEdges and partTexts, so both vectors must keep the same
        // length.
        for (size_t i = 0; i < s.partEdges.size(); ++i) {
            QRect r;
            if (!partFrame(w, i, r))
                continue;
            QStyleOptionFrame frame;
            frame.initFrom(this);
            frame.rect = r;
            frame.state |= QStyle::State_Sunken;
            frame.lineWidth = 1;
            style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, this);
            // The margins must match those in statusPartTextRect, which tells textRoom how much
            // space the text has.
            painter.drawText(r.adjusted(kStatusTextMargin, 0, -kStatusTextMargin, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             fromSystem(s.partTexts[i].c_str()));
        }
    }
};

// Works from the parent's current client size and the stored height. With a height of 20 in a
// client area 300 high, the bar is placed at y = 280.
void layOut(Window* w)
{
    QWidget* bar = w->widget;
    Window* parent = w->parent;
    if (!bar || !parent || !parent->client)
        return;
    const int32_t h = w->control->height;
    bar->setGeometry(0, parent->client->height() - h, parent->client->width(), h);
}

// The part's rectangle in the bar's client coordinates.
bool partRect(Window* w, size_t part, Rect& out)
{
    // Unlike partFrame, this gives the full height of the bar, keeps the gap and does not clip
    // edges to the width. With edges {100, -1} on a bar 300 wide, part 1 runs from 100 to 300.
    const ControlState& s = *w->control;
    if (part >= s.partEdges.size())
        return false;
    int32_t left = part == 0 ? 0 : s.partEdges[part - 1];
    int32_t right = s.partEdges[part] < 0 ? w->widget->width() : s.partEdges[part];
    out = Rect{left, 0, right, w->control->height};
    return true;
}

}  // namespace

bool statusPartTextRect(Window* bar, size_t part, QRect& out)
{
    if (!bar || !bar->control || bar->control->type != ControlType::STATUSBAR)
        return false;
    QRect frame;
    if (!partFrame(bar, part, frame))
        return false;
    out = frame.adjusted(kStatusTextMargin, 0, -kStatusTextMargin, 0);
    return true;
}

Hwnd createStatusBar(uint32_t style, const char* text, Hwnd parent, int32_t id)
{
    Window* p = live(parent);
    if (!p || !p->client)
        return nullptr;
    auto* bar = new StatusWidget(p->client);
    bar->setFont(barFont());
    Window* w = adoptControl(p, STATUSBAR_CLASS, style, id, p->instance, ControlType::STATUSBAR, bar);
    ControlState& s = *w->control;
    // A single part reaching the right end, until SB_SETPARTS divides the bar.
    s.partEdges = {-1};
    s.partTexts = {text ? text : ""};
    // The height follows from the font and must be set before layOut, which positions the bar by
    // it.
    s.height = bar->fontMetrics().height() + 2 * kStatusTextMargin;
    layOut(w);
    bar->setVisible((style & WS_VISIBLE) != 0);
    return w;
}

LResult statusBarProc(Window* w, uint32_t message, WParam wParam, LParam lParam)
{
    ControlState& s = *w->control;
    switch (message) {
    case WM_SIZE:
        // The size carried by the message is not used, since layOut reads the parent's client
        // area.
        layOut(w);
        return 0;
    case SB_SETPARTS: {
        const auto* edges = reinterpret_cast<const int32_t*>(lParam);
        if (!edges || wParam == 0 || wParam > SB_MAXPARTS)
            return 0;
        // The checks above come first, so a refused call leaves the parts as they were. Resizing
        // the texts along with the edges keeps the texts of the remaining parts and gives new
        // parts empty ones.
        s.partEdges.assign(edges, edges + wParam);
        s.partTexts.resize(wParam);
        w->widget->update();
        return 1;
    }
    case SB_GETPARTS: {
        auto* out = reinterpret_cast<int32_t*>(lParam);
        // Copies at most wParam edges but returns the full count, so a null pointer can be passed
        // to ask for the count alone.
        for (size_t i = 0; out && i < s.partEdges.size() && i < wParam; ++i)
            out[i] = s.partEdges[i];
        return static_cast<LResult>(s.partEdges.size());
    }
    case SB_SETTEXT: {
        // Only the low byte selects the part: 0x0102 addresses part 2.
        const size_t part = wParam & 0xFF;
        if (part >= s.partTexts.size())
            return 0;
        const char* text = reinterpret_cast<const char*>(lParam);
        s.partTexts[part] = text ? text : "";
        w->widget->update();
        return 1;
    }
    case SB_GETTEXT: {
        const size_t part = wParam & 0xFF;
        auto* out = reinterpret_cast<char*>(lParam);
        if (part >= s.partTexts.size())
            return 0;
        const std::string& text = s.partTexts[part];
        // At most 255 bytes and a terminator are written, so the caller's buffer needs room for
        // 256. The result is the capped length, also when no buffer is given.
        const size_t n = std::min<size_t>(text.size(), 255);
        if (out) {
            std::memcpy(out, text.data(), n);
            out[n] = '\0';
        }
        return static_cast<LResult>(n);
    }
    case SB_GETBORDERS: {
        auto* out = reinterpret_cast<int32_t*>(lParam);
        if (!out)
            return 0;
        out[0] = kStatusTextMargin;
        out[1] = kStatusVerticalBorder;
        out[2] = kStatusPartGap;
        return 1;
    }
    case SB_GETRECT: {
        auto* out = reinterpret_cast<Rect*>(lParam);
        return out && partRect(w, wParam, *out) ? 1 : 0;
    }
    default:
        return 0;
    }
}

}  // namespace winsys
