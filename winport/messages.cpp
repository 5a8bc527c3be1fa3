/*
 * Offers the Windows message calls on top of MessageQueue. Retrieval, waiting and quitting use the
 * calling thread's queue, while posting to a window uses the queue kept with that window, which is
 * how messages cross threads. A loop takes a message with GetMessageW and hands it to
 * DispatchMessageW, which runs a timer's procedure or the window's, until GetMessageW returns
 * FALSE for WM_QUIT.
 */
#include "winport/messages.hpp"

#include <chrono>
#include <optional>

#include "winport/detail/externalDrop.hpp"
#include "winport/detail/messageQueue.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/detail/windowState.hpp"

using winport::detail::MessageQueue;

BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (msg == nullptr) return -1;
    if (window != nullptr && !winport::detail::findWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        // Not FALSE: a loop that tests only for nonzero goes on after this error.
        return -1;
    }
    MessageQueue::current()->retrieve(msg, window, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (msg == nullptr) return FALSE;
    // WM_QUIT counts as a message here and gives TRUE, so the caller has to look for it.
    return MessageQueue::current()->retrieve(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false)
               ? TRUE
               : FALSE;
}

BOOL WaitMessage() {
    MessageQueue::current()->waitForMessage();
    return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD milliseconds, DWORD) {
    if (count != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    std::optional<MessageQueue::Clock::time_point> until;
    // A time of 0 gives a bound that has already come: the queue is checked once, without
    // sleeping.
    if (milliseconds != INFINITE) until = MessageQueue::Clock::now() + std::chrono::milliseconds(milliseconds);
    return MessageQueue::current()->waitForMessage(until) ? WAIT_OBJECT_0 : static_cast<DWORD>(WAIT_TIMEOUT);
}

// Key messages are turned into text by the window procedure itself, so there is nothing to add.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
    if (msg == nullptr) return 0;
    // takeTimer puts the timer's procedure into lParam. It is called directly, so this also serves
    // thread timers, which have no window.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // An expiry taken from the queue before its timer was killed is dropped.
        if (!MessageQueue::current()->timerAlive(msg->hwnd, msg->wParam, proc)) return 0;
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (msg->hwnd == nullptr) return 0;
    auto data = winport::detail::findWindow(msg->hwnd);
    // The window may be gone since the message was taken, and its procedure runs only on the
    // thread that owns its queue.
    if (!data || data->queue != MessageQueue::current()) return 0;
    // A timer without a procedure is checked as well, so a WM_TIMER whose timer was killed in the
    // meantime does not reach the window.
    if (msg->message == WM_TIMER && !MessageQueue::current()->timerAlive(msg->hwnd, msg->wParam, nullptr)) return 0;
    if (winport::detail::dispatchExternalDrop(*msg)) return 0;
    winport::detail::noteDispatch(*msg);
    return data->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{window, message, wParam, lParam, GetTickCount(), {0, 0}};
    if (window == nullptr) {
        // Without a window the message goes to the calling thread's own queue, and
        // DispatchMessageW later drops it.
        MessageQueue::current()->post(msg);
        return TRUE;
    }
    auto data = winport::detail::findWindow(window);
    if (!data) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    data->queue->post(msg);
    return TRUE;
}

void PostQuitMessage(int exitCode) { MessageQueue::current()->postQuit(exitCode); }

DWORD GetTickCount() {
    using namespace std::chrono;
    // A thread on the manual timer clock sees time move as its timers do.
    if (const auto manual = MessageQueue::manualNowOfThisThread())
        return static_cast<DWORD>(duration_cast<milliseconds>(manual->time_since_epoch()).count());
    // Cut to a DWORD, so the count wraps after about 49.7 days; unsigned differences between two
    // counts stay right across the wrap.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
