// The thread's message queue: posted and input messages in arrival order,
// merged system paint requests behind them, and the modal-loop helper.
#include "platform/winsys/dialog.h"
#include "platform/winsys/internal.h"
#include "platform/winsys/message_box.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>

#include <cstdio>
#include <exception>
#include <new>

namespace winsys {
namespace {

void wake()
{
    // The dispatcher is null when this thread has none yet, and then nothing is waiting. Otherwise
    // this ends the blocking processEvents in getMessage, which looks at the queue again.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

// Window procedures (and the dialog procedures and timers behind them) are
// the program's code. Whatever one throws ends here: the message gives 0
// and the user is told, so one failed action does not end the program.
LResult callProc(Window* w, uint32_t message, WParam wParam, LParam lParam)
{
    // This text stays for exceptions of unknown type, which carry no message.
    char what[512] = "The last action failed.";
    try {
        return w->proc(w, message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        std::snprintf(what, sizeof what, "There was not enough memory to finish the last action.");
    } catch (const std::exception& e) {
        std::snprintf(what, sizeof what, "The last action failed: %s", e.what());
    } catch (...) {
    }
    // One box at a time: a failure while it is up is not told again.
    static bool telling = false;
    // The box runs runModalLoop, which dispatches messages, so this function can be entered again
    // while the box is open. Such a nested failure just returns 0.
    if (!telling) {
        telling = true;
        // Showing the box can itself throw. That is swallowed so that the flag is reset and later
        // failures are told again.
        try {
            messageBox(nullptr, what, "Error", MB_OK | MB_ICONSTOP);
        } catch (...) {
        }
        telling = false;
    }
    return 0;
}

bool isInput(uint32_t message)
{
    // Relies on the key numbers (0x0100 to 0x0105) and the mouse numbers (0x0200 to 0x0207) each
    // being one unbroken range.
    return (message >= WM_KEYDOWN && message <= WM_SYSCHAR) ||
           (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL);
}

bool matches(const Msg& m, Window* filter)
{
    // WM_QUIT passes every filter, so a loop that reads for one window still ends.
    if (!filter || m.message == WM_QUIT)
        return true;
    for (Window* w = live(m.hwnd); w; w = w->parent)
        if (w == filter)
            return true;
    return false;
}

// Looks through the whole queue first and at paint requests only when nothing there matches.
// Messages the filter rejects keep their place.
bool takeNext(Msg& out, Window* filter, bool remove)
{
    Core& c = core();
    for (auto it = c.queue.begin(); it != c.queue.end();) {
        if (it->hwnd && !live(it->hwnd)) {   // its window is gone
            it = c.queue.erase(it);
            continue;
        }
        if (matches(*it, filter)) {
            out = *it;
            if (remove)
                c.queue.erase(it);
            // The key state follows messages as they are taken, not as they arrive, so
            // currentKeyState fits the input being handled. Peeking leaves it alone.
            if (remove && isInput(out.message))
                c.keyState = out.keyState;
            return true;
        }
        ++it;
    }
    for (auto it = c.paintOrder.begin(); it != c.paintOrder.end();) {
        Window* w = live(*it);
        // A request for a hidden window is dropped, not kept for later. Clearing the flag lets
        // requestPaint queue the window again.
        if (!w || !w->paintPending || !w->widget || !w->widget->isVisible()) {
            if (w)
                w->paintPending = false;
            it = c.paintOrder.erase(it);
            continue;
        }
        Msg probe;
        probe.hwnd = w;
        probe.message = WM_PAINT;
        if (matches(probe, filter)) {
            out = Msg{};
            out.hwnd = w;
            out.message = WM_PAINT;
            out.time = nowMs();
            // Handed out once: a procedure that never validates is not
            // flooded with repeats.
            if (remove) {
                // Flag and list entry go together, before the procedure runs, so a request made
                // during painting gives a new WM_PAINT.
                w->paintPending = false;
                c.paintOrder.erase(it);
            }
            return true;
        }
        ++it;
    }
    return false;
}

Msg makeMsg(Window* w, uint32_t message, WParam wParam, LParam lParam)
{
    Msg m;
    m.hwnd = w;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = nowMs();
    // QCursor needs the application object; without one the position keeps its default.
    if (QCoreApplication::instance()) {
        QPoint p = QCursor::pos();
        m.pt = Point{p.x(), p.y()};
    }
    m.keyState = core().keyState;
    return m;
}

}  // namespace

void processQtEvents(bool wait)
{
    ensureApp();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    // Deferred deletes are sent by hand because the loops here call processEvents instead of exec.
    // A nonzero depth postpones them to a later call.
    if (core().qtEventDepth == 0)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void queueInput(Window* w, uint32_t message, WParam wParam, LParam lParam, uint32_t keyState,
                uint32_t character)
{
    Msg m = makeMsg(w, message, wParam, lParam);
    // Replaces the state makeMsg copied from the last taken input with the one that belongs to
    // this event.
    m.keyState = keyState;
    m.character = character;
    core().queue.push_back(m);
    wake();
}

void requestPaint(Window* w)
{
    // The flag keeps a window in paintOrder at most once, so ten requests before the next paint
    // give one WM_PAINT.
    if (!w || w->paintPending)
        return;
    w->paintPending = true;
    core().paintOrder.push_back(w);
    wake();
}

void dropMessagesFor(Window* w)
{
    Core& c = core();
    // Only messages addressed to this very window go; those of its children stay. The window must
    // not be null.
    for (auto it = c.queue.begin(); it != c.queue.end();)
        it = it->hwnd == w ? c.queue.erase(it) : it + 1;
    w->paintPending = false;
    std::erase(c.paintOrder, w);
}

bool postMessage(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    Window* w = nullptr;
    if (window && !(w = live(window)))
        return false;
    core().queue.push_back(makeMsg(w, message, wParam, lParam));
    wake();
    return true;
}

LResult sendMessage(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    Window* w = live(window);
    if (!w || !w->proc)
        return 0;
    return callProc(w, message, wParam, lParam);
}

void postQuitMessage(int32_t exitCode)
{
    // Going through uint32_t keeps a negative code in 32 bits: -1 is stored as 0xFFFFFFFF, and the
    // cast in runModalLoop gives -1 again.
    core().queue.push_back(makeMsg(nullptr, WM_QUIT, static_cast<WParam>(static_cast<uint32_t>(exitCode)), 0));
    wake();
}

bool getMessage(Msg& out, Hwnd filter)
{
    Window* f = filter ? live(filter) : nullptr;
    // Qt's pending events are handled first, so input it already holds is queued before the first
    // look. Only then does the loop block.
    processQtEvents(false);
    while (!takeNext(out, f, true))
        processQtEvents(true);
    return out.message != WM_QUIT;
}

bool peekMessage(Msg& out, Hwnd filter, bool remove)
{
    Window* f = filter ? live(filter) : nullptr;
    processQtEvents(false);
    return takeNext(out, f, remove);
}

bool translateMessage(const Msg& msg)
{
    if ((msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) || msg.character == 0)
        return false;
    Msg ch = msg;
    ch.message = msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    ch.wParam = msg.character;
    // At the front, the character is read before anything that arrived after its key: a queue
    // holding WM_KEYUP becomes WM_CHAR, WM_KEYUP.
    core().queue.push_front(ch);
    return true;
}

LResult dispatchMessage(const Msg& msg)
{
    Window* w = live(msg.hwnd);
    if (!w || !w->proc)
        return 0;
    return callProc(w, msg.message, msg.wParam, msg.lParam);
}

uint32_t currentKeyState()
{
    return core().keyState;
}

bool runModalLoop(const std::function<bool()>& done, Window* dialog)
{
    Msg msg;
    // The condition is tested only between messages, and getMessage blocks. Whoever makes it true
    // outside a message must also post one, as the message box does with WM_NULL.
    while (!done()) {
        if (!getMessage(msg)) {
            // Queued again so that the enclosing loop sees it too; nested modal loops end one
            // after another with the same exit code.
            postQuitMessage(static_cast<int32_t>(msg.wParam));
            return false;
        }
        // A message can destroy the dialog, so it is checked each round. What the dialog or an
        // accelerator handles is neither translated nor dispatched.
        if (dialog && live(dialog) && isDialogMessage(dialog, msg))
            continue;
        if (translateDialogAccelerator(msg))
            continue;
        translateMessage(msg);
        dispatchMessage(msg);
    }
    return true;
}

}  // namespace winsys
