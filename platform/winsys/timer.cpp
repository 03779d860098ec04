// Window timers over QTimer: each timeout queues one WM_TIMER for the window.
#include "platform/winsys/timer.h"

#include "platform/winsys/internal.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace winsys {
namespace {

struct TimerEntry {
    Window* window = nullptr;
    uintptr_t id = 0;
    QTimer* timer = nullptr;   // owned; deleted when the timer stops
};

std::vector<TimerEntry>& timers()
{
    static auto* list = new std::vector<TimerEntry>;   // lives to the end of the process, like the windows
    return *list;
}

bool isTimerMessage(const Msg& m, Window* w, uintptr_t id)
{
    return m.message == WM_TIMER && m.hwnd == w && m.wParam == id;
}

// Handles each expiry of the QTimer that setTimer connected. The raw window pointer is first
// looked up among the live windows, so an expiry for a destroyed window queues nothing.
void timeout(Window* w, uintptr_t id)
{
    if (!live(w))
        return;
    const auto& queue = core().queue;
    if (std::any_of(queue.begin(), queue.end(), [&](const Msg& m) { return isTimerMessage(m, w, id); }))
        return;
    postMessage(w, WM_TIMER, id, 0);
}

// Leaves the entry in the list with a null timer, so the caller must erase it straight away:
// setTimer would find it again and dereference the null pointer.
void stop(TimerEntry& entry)
{
    entry.timer->stop();
    // A timeout being delivered right now may still refer to it.
    entry.timer->deleteLater();
    entry.timer = nullptr;
    auto& queue = core().queue;
    for (auto it = queue.begin(); it != queue.end();)
        it = isTimerMessage(*it, entry.window, entry.id) ? queue.erase(it) : it + 1;
}

}  // namespace

bool setTimer(Hwnd window, uintptr_t id, uint32_t intervalMs)
{
    Window* w = live(window);
    if (!w)
        return false;
    ensureApp();
    auto& list = timers();
    auto found = std::find_if(list.begin(), list.end(), [&](const TimerEntry& e) { return e.window == w && e.id == id; });
    if (found == list.end()) {
        TimerEntry entry;
        entry.window = w;
        entry.id = id;
        entry.timer = new QTimer;
        // Window and id are captured by value. A reference to the entry would dangle as soon as
        // the vector grows or erases.
        QObject::connect(entry.timer, &QTimer::timeout, [w, id] { timeout(w, id); });
        list.push_back(entry);
        found = list.end() - 1;
    }
    // Starting a running QTimer restarts it. The upper bound keeps the value inside the int that
    // QTimer takes.
    found->timer->start(static_cast<int>(std::clamp<uint32_t>(intervalMs, 1, 0x7FFFFFFF)));
    return true;
}

bool killTimer(Hwnd window, uintptr_t id)
{
    Window* w = live(window);
    auto& list = timers();
    auto found = std::find_if(list.begin(), list.end(), [&](const TimerEntry& e) { return w && e.window == w && e.id == id; });
    if (found == list.end())
        return false;
    stop(*found);
    list.erase(found);
    return true;
}

// Takes the pointer without a live() check: destroyTree calls this after the window has left the
// live set, where killTimer would no longer find it.
void killTimersOf(Window* w)
{
    auto& list = timers();
    for (auto it = list.begin(); it != list.end();) {
        if (it->window == w) {
            stop(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace winsys
