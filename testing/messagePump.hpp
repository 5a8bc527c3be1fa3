#pragma once

// The calling thread's message queue of the stand-in layer, driven by tests, demos and benchmarks
// alike (no test framework needed).
#include <chrono>
#include <limits>

#include "testing/hang.hpp"
#include "winport/windows.hpp"

namespace testsupport {

// Sees each message after its dispatch (a WM_QUIT is seen and dispatched to no one).
struct IgnoreMessages {
    void operator()(const MSG&) const {}
};

// Delivers the queued window-system messages, painting included, until the queue is empty; at
// most `most` of them for a program that animates and never runs dry. Returns how many it delivered.
template <class EachMessage = IgnoreMessages>
int pump(EachMessage&& each = {}, int most = std::numeric_limits<int>::max()) {
    int delivered = 0;
    MSG msg;
    while (delivered < most && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        each(msg);
        ++delivered;
    }
    return delivered;
}

inline int pumpAtMost(int most) { return pump(IgnoreMessages{}, most); }

// Delivers only the pending paints (at most `most`), leaving every other message queued.
inline void paintPending(int most = std::numeric_limits<int>::max()) {
    MSG msg;
    for (int i = 0; i < most && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) DispatchMessageW(&msg);
}

// Blocks until a message is there; throws a Hang naming the wait when none comes in time.
inline void waitForMessage(std::chrono::steady_clock::time_point deadline, const Awaited& awaited) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 ||
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT) != WAIT_OBJECT_0)
        throw Hang(awaited);
}

// When pumpUntil asks its condition: after every message, or only once the queue has run dry.
enum class Check { EachMessage, WhenIdle };

// Delivers messages, waiting for more whenever the queue is empty, until `done` holds. A wait that
// lasts past the hang limit throws a Hang that names `awaited` (by default the caller's line).
template <class Done, class EachMessage = IgnoreMessages>
void pumpUntil(Done&& done, Awaited awaited = {}, EachMessage&& each = {}, Check check = Check::EachMessage) {
    const auto deadline = std::chrono::steady_clock::now() + hangLimit();
    MSG msg;
    if (check == Check::WhenIdle) pump(each);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) throw Hang(awaited);
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            each(msg);
            if (check == Check::WhenIdle) pump(each);
        } else {
            waitForMessage(deadline, awaited);
        }
    }
}

}  // namespace testsupport
