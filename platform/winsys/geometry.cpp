// Window geometry: client and outer rectangles, coordinate conversion, moving
// and sizing, and the frame's layout of menu bar, client area and scroll bars.
#include "platform/winsys/internal.h"
#include "platform/winsys/window.h"

#include <QMenuBar>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace winsys {
namespace {

QWidget* clientOrWidget(Window* w)
{
    return w->client ? static_cast<QWidget*>(w->client) : w->widget.data();
}

}  // namespace

void layoutFrame(Window* w)
{
    FrameWidget* frame = w->frame;
    if (!frame || !w->client)
        return;
    const int width = frame->width();
    const int height = frame->height();
    int top = 0;
    if (w->menuBar) {
        int menuHeight = w->menuBar->heightForWidth(width);
        if (menuHeight < 0)
            menuHeight = w->menuBar->sizeHint().height();
        w->menuBar->setGeometry(0, 0, width, menuHeight);
        top = menuHeight;
    }
    // The bars stay in place even when there is nothing to scroll (they are
    // disabled then), so the client size depends on the outer size alone.
    const int extent = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int barWidth = w->vbar ? extent : 0;
    const int barHeight = w->hbar ? extent : 0;
    const int clientWidth = std::max(0, width - barWidth);
    const int clientHeight = std::max(0, height - top - barHeight);
    w->client->setGeometry(0, top, clientWidth, clientHeight);
    if (w->vbar)
        w->vbar->setGeometry(clientWidth, top, barWidth, clientHeight);
    if (w->hbar)
        w->hbar->setGeometry(0, top + clientHeight, clientWidth, barHeight);
    notifySize(w);
}

void notifySize(Window* w)
{
    if (!w->client || !w->created)
        return;
    uint32_t type = SIZE_RESTORED;
    if (w->frame && w->frame->isMinimized())
        type = SIZE_MINIMIZED;
    else if (w->frame && w->frame->isMaximized())
        type = SIZE_MAXIMIZED;
    const QSize size = type == SIZE_MINIMIZED ? QSize(0, 0) : w->client->size();
    if (size == w->lastClientSize && type == w->lastSizeType)
        return;
    const bool resized = type != SIZE_MINIMIZED && size != w->lastClientSize;
    w->lastClientSize = size;
    w->lastSizeType = type;
    if (resized) {
        resetSurface(w);
        if (w->shownOnce)
            requestPaint(w);
    }
    sendMessage(w, WM_SIZE, type,
                static_cast<LParam>(makeLong(static_cast<uint16_t>(size.width()), static_cast<uint16_t>(size.height()))));
}

QRect clientRectOnScreen(Window* w)
{
    QWidget* widget = clientOrWidget(w);
    if (!widget)
        return QRect();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

bool isWindow(Hwnd window)
{
    return live(window) != nullptr;
}

bool getClientRect(Hwnd window, Rect& out)
{
    Window* w = live(window);
    QWidget* widget = w ? clientOrWidget(w) : nullptr;
    if (!widget)
        return false;
    out = Rect{0, 0, widget->width(), widget->height()};
    return true;
}

bool getWindowRect(Hwnd window, Rect& out)
{
    Window* w = live(window);
    if (!w || !w->widget)
        return false;
    QRect r;
    if (w->frame)
        r = w->frame->frameGeometry();
    else
        r = QRect(w->widget->mapToGlobal(QPoint(0, 0)), w->widget->size());
    out = Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    return true;
}

bool clientToScreen(Hwnd window, Point& point)
{
    Window* w = live(window);
    QWidget* widget = w ? clientOrWidget(w) : nullptr;
    if (!widget)
        return false;
    QPoint p = widget->mapToGlobal(QPoint(point.x, point.y));
    point = Point{p.x(), p.y()};
    return true;
}

bool screenToClient(Hwnd window, Point& point)
{
    Window* w = live(window);
    QWidget* widget = w ? clientOrWidget(w) : nullptr;
    if (!widget)
        return false;
    QPoint p = widget->mapFromGlobal(QPoint(point.x, point.y));
    point = Point{p.x(), p.y()};
    return true;
}

bool moveWindow(Hwnd window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint)
{
    Window* w = live(window);
    if (!w || !w->widget || width < 0 || height < 0)
        return false;
    if (w->frame) {
        // The outer rectangle includes the window manager's frame; Qt places
        // the inside, so take the frame's current extents off.
        FrameWidget* frame = w->frame;
        const QRect outer = frame->frameGeometry();
        const QRect inner = frame->geometry();
        const int left = inner.left() - outer.left();
        const int topExtent = inner.top() - outer.top();
        const int right = outer.right() - inner.right();
        const int bottom = outer.bottom() - inner.bottom();
        const int innerWidth = std::max(1, width - left - right);
        const int innerHeight = std::max(1, height - topExtent - bottom);
        if (!(w->style & WS_THICKFRAME))
            frame->setFixedSize(innerWidth, innerHeight);
        // Placed by the frame's corner: a window not yet shown has no frame
        // extents to take off, and the window manager adds them later.
        frame->resize(innerWidth, innerHeight);
        frame->move(x, y);
        layoutFrame(w);
    } else {
        w->widget->setGeometry(x, y, width, height);
        notifySize(w);
    }
    if (repaint && live(w))
        requestPaint(w);
    return true;
}

}  // namespace winsys
