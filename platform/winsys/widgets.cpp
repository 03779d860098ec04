// The Qt widgets under each window: the frame of a top-level window and the
// client area, which shows the client surface and turns Qt's input events
// into queued messages.
#include "platform/winsys/internal.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace winsys {
namespace {

// Packs x into the low and y into the high 16 bits, each in two's complement: (-5, 10) gives
// 0x000AFFFB. The upper half of the result stays zero, so a reader must sign-extend each word by
// itself.
LParam packPoint(int x, int y)
{
    return static_cast<LParam>(makeLong(static_cast<uint16_t>(static_cast<int16_t>(x)),
                                        static_cast<uint16_t>(static_cast<int16_t>(y))));
}

// Other buttons give WM_NULL, which queueMouse takes as "queue nothing".
uint32_t buttonDownMessage(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return WM_LBUTTONDOWN;
    case Qt::RightButton: return WM_RBUTTONDOWN;
    case Qt::MiddleButton: return WM_MBUTTONDOWN;
    default: return WM_NULL;
    }
}

void queueMouse(Window* w, uint32_t message, QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // As without a mouse capture: what happens outside the client area is not
    // this window's input.
    if (message != WM_NULL && w->client && w->client->rect().contains(p)) {
        uint32_t modifiers = keyStateFrom(event->modifiers());
        // Only Shift and Control go into wParam beside the mouse buttons; the full modifier state
        // travels as a separate argument.
        queueInput(w, message, buttonFlagsFrom(event->buttons()) | (modifiers & (MK_SHIFT | MK_CONTROL)),
                   packPoint(p.x(), p.y()), modifiers);
    }
    // Accepted even when nothing was queued, or Qt would offer the event to the parent widget,
    // which may be another window's client area.
    event->accept();
}

void queueKey(Window* w, QKeyEvent* event, bool down)
{
    const uint16_t vk =
        virtualKeyFor(KeyFacts{event->key(), event->modifiers(), event->nativeScanCode(), event->nativeModifiers()});
    if (vk == 0)
        return;
    // Some platforms report a held key as pairs of release and press. Dropping the repeated
    // releases leaves a run of key-downs and one final key-up.
    if (!down && event->isAutoRepeat())
        return;
    const uint32_t state = keyStateFrom(event->modifiers());
    const bool alt = (state & KS_ALT) != 0;
    uint32_t message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    // Bit 0 is a repeat count of 1, bits 16 to 23 hold the scan code, bit 29 is set with Alt and
    // bit 30 on a repeat. Scan code 0x1E pressed with Alt gives 0x201E0001.
    LParam lParam = 1 | static_cast<LParam>((event->nativeScanCode() & 0xFF) << 16);
    if (alt)
        lParam |= LParam(1) << 29;
    if (event->isAutoRepeat())
        lParam |= LParam(1) << 30;
    uint32_t character = 0;
    const QString text = event->text();
    // The character goes along with the key-down. Releases, longer texts and characters from 256
    // up leave it at 0.
    if (down && text.size() == 1 && text.at(0).unicode() < 256)
        character = text.at(0).unicode();
    queueInput(w, message, vk, lParam, state, character);
}

}  // namespace

FrameWidget::FrameWidget(Window* w) : QWidget(nullptr), win(w)
{
    // Closing must not delete the widget; destroyTree does that.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void FrameWidget::resizeEvent(QResizeEvent* event)
{
    QtEventScope scope;
    QWidget::resizeEvent(event);
    // The widget can outlive its window, as destroyTree may defer its deletion. For this reason
    // the handlers look win up before they use it.
    if (Window* w = live(win))
        layoutFrame(w);
}

void FrameWidget::changeEvent(QEvent* event)
{
    QtEventScope scope;
    QWidget::changeEvent(event);
    // Minimizing need not resize the widget, so resizeEvent alone would miss it.
    if (event->type() == QEvent::WindowStateChange)
        if (Window* w = live(win))
            notifySize(w);
}

void FrameWidget::closeEvent(QCloseEvent* event)
{
    // The close box asks; the window procedure decides (WM_CLOSE).
    event->ignore();
    if (Window* w = live(win))
        queueInput(w, WM_CLOSE, 0, 0, core().keyState);
}

// Keys reach the frame when nothing inside has the focus (a dialog whose only
// controls are disabled); they are the window's keys all the same.
void FrameWidget::keyPressEvent(QKeyEvent* event)
{
    QtEventScope scope;
    if (Window* w = live(win))
        queueKey(w, event, true);
    event->accept();
}

void FrameWidget::keyReleaseEvent(QKeyEvent* event)
{
    QtEventScope scope;
    if (Window* w = live(win))
        queueKey(w, event, false);
    event->accept();
}

bool FrameWidget::event(QEvent* event)
{
    QtEventScope scope;
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        // Sent, not queued: the window procedure runs at once and may destroy the window.
        // QWidget::event below still uses this widget, so it must not be deleted before the
        // handler returns.
        if (Window* w = live(win))
            sendMessage(w, WM_ACTIVATE, event->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0);
    }
    return QWidget::event(event);
}

ClientWidget::ClientWidget(Window* w, QWidget* parent) : QWidget(parent), win(w)
{
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the background first; paintEvent has to fill the whole exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClientWidget::paintEvent(QPaintEvent* event)
{
    QtEventScope scope;
    Window* w = live(win);
    if (!w)
        return;
    QPainter painter(this);
    const QRect area = event->rect();
    // The surface can be drawn directly only if it covers the area. With a 640 by 480 surface, an
    // area reaching to x = 700 takes the screenImage path even without a gamma ramp.
    if (gammaActive() || !w->surface.rect().contains(area)) {
        painter.drawImage(area.topLeft(), screenImage(w, area));
        return;
    }
    // Without a gamma ramp the surface is shown as it is, with no copy.
    painter.drawImage(area.topLeft(), w->surface, area);
}

void ClientWidget::mousePressEvent(QMouseEvent* event)
{
    QtEventScope scope;
    if (Window* w = live(win))
        queueMouse(w, buttonDownMessage(event->button()), event);
}

void ClientWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Windows of this system do not ask for double clicks: the second click is
    // a plain press.
    mousePressEvent(event);
}

void ClientWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QtEventScope scope;
    Window* w = live(win);
    if (!w)
        return;
    // button() names the button just released, while buttons(), which queueMouse reads, no longer
    // includes it.
    uint32_t message = WM_NULL;
    switch (event->button()) {
    case Qt::LeftButton: message = WM_LBUTTONUP; break;
    case Qt::RightButton: message = WM_RBUTTONUP; break;
    case Qt::MiddleButton: message = WM_MBUTTONUP; break;
    default: break;
    }
    queueMouse(w, message, event);
}

void ClientWidget::mouseMoveEvent(QMouseEvent* event)
{
    QtEventScope scope;
    if (Window* w = live(win))
        queueMouse(w, WM_MOUSEMOVE, event);
}

void ClientWidget::wheelEvent(QWheelEvent* event)
{
    QtEventScope scope;
    Window* w = live(win);
    const int delta = event->angleDelta().y();
    if (!w || delta == 0)
        return;
    const QPoint global = event->globalPosition().toPoint();
    const uint32_t modifiers = keyStateFrom(event->modifiers());
    const uint32_t flags = buttonFlagsFrom(event->buttons()) | (modifiers & (MK_SHIFT | MK_CONTROL));
    // The signed delta fills the high word. Casting it to 16 bits unsigned before widening keeps a
    // negative one from flooding the upper half: -120 without flags gives 0xFF880000.
    const WParam wParam = flags | (static_cast<WParam>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16);
    // Screen coordinates, unlike the other mouse messages, which carry client coordinates.
    queueInput(w, WM_MOUSEWHEEL, wParam, packPoint(global.x(), global.y()), modifiers);
    event->accept();
}

void ClientWidget::keyPressEvent(QKeyEvent* event)
{
    QtEventScope scope;
    if (Window* w = live(win))
        queueKey(w, event, true);
    // An accepted key stops here. Passed on, it would reach the parent widget, and the frame's
    // handler would queue it a second time.
    event->accept();
}

void ClientWidget::keyReleaseEvent(QKeyEvent* event)
{
    QtEventScope scope;
    if (Window* w = live(win))
        queueKey(w, event, false);
    event->accept();
}

void ClientWidget::focusInEvent(QFocusEvent* event)
{
    QtEventScope scope;
    QWidget::focusInEvent(event);
    // Sent directly, so the window procedure has run when Qt's focus change goes on. The zero
    // wParam means that the other window involved is not named.
    if (Window* w = live(win))
        sendMessage(w, WM_SETFOCUS, 0, 0);
}

void ClientWidget::focusOutEvent(QFocusEvent* event)
{
    QtEventScope scope;
    QWidget::focusOutEvent(event);
    if (Window* w = live(win))
        sendMessage(w, WM_KILLFOCUS, 0, 0);
}

}  // namespace winsys
