/*
 * Passes each timer call on to the calling thread's message queue and reports failures as Win32
 * error codes.
 */
#include "winport/timers.hpp"

#include "winport/detail/messageQueue.hpp"
#include "winport/detail/windowRegistry.hpp"

using winport::detail::MessageQueue;

UINT_PTR SetTimer(HWND window, UINT_PTR idEvent, UINT elapse, TIMERPROC timerProc) {
    if (window != nullptr) {
        auto data = winport::detail::findWindow(window);
        // A window's timer must be in the queue of the window's own thread, because DestroyWindow
        // clears timers from that queue alone.
        if (!data || data->queue != MessageQueue::current()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    return MessageQueue::current()->setTimer(window, idEvent, elapse, timerProc);
}

// Looks only in the calling thread's queue, so a timer set on another thread is not found.
BOOL KillTimer(HWND window, UINT_PTR idEvent) {
    if (!MessageQueue::current()->killTimer(window, idEvent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

namespace winport {

void useManualTimerClock(bool manual) { MessageQueue::current()->useManualClock(manual); }
void advanceManualTimerClock(std::chrono::milliseconds step) { MessageQueue::current()->advanceManualClock(step); }

}  // namespace winport
