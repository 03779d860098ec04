// Timers: while one runs, its window gets WM_TIMER (wParam: the timer's id)
// through the queue once every interval. A timer whose WM_TIMER still waits in
// the queue queues no second one, so a slow handler is never flooded.
#pragma once

#include "platform/winsys/types.h"

#include <cstdint>

namespace winsys {

// Starts the window's timer `id` (ids are per window), or restarts it with the
// new interval; intervals below 1 ms count as 1 ms. False for no window.
bool setTimer(Hwnd window, uintptr_t id, uint32_t intervalMs);
// Stops the timer and drops its queued WM_TIMER. False when the window has no
// such timer. Destroying a window stops its timers.
bool killTimer(Hwnd window, uintptr_t id);

}  // namespace winsys
