#pragma once
// The message queue of one thread. Internal to the stand-in.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "winport/messages.hpp"
#include "winport/timers.hpp"

namespace winport::detail {

class MessageQueue {
public:
    using Clock = std::chrono::steady_clock;

    // The queue of the calling thread, created on first use.
    static std::shared_ptr<MessageQueue> current();
    // The manual clock's time when the calling thread's timers follow one; no queue is made.
    static std::optional<Clock::time_point> manualNowOfThisThread();

    // Any thread: appends a posted message and wakes a waiting retrieval.
    void post(const MSG& msg);

    // Owner thread only from here on.
    void postQuit(int exitCode);
    // Retrieves the next message in Win32 order: posted messages, the quit request, window-system
    // input, then due timers. With wait set, blocks until one is there.
    bool retrieve(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove, bool wait);
    // Blocks until a message is there or the time, when given, has come; says whether one is there.
    bool waitForMessage(std::optional<Clock::time_point> until = std::nullopt);

    UINT_PTR setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
    bool killTimer(HWND window, UINT_PTR id);
    bool timerAlive(HWND window, UINT_PTR id, TIMERPROC proc) const;
    void removeWindowTimers(HWND window);

    void useManualClock(bool manual);
    void advanceManualClock(std::chrono::milliseconds step);

    // Set once the thread drives SDL windows: waiting then goes through SDL's event wait and a post
    // from another thread pushes an SDL wake-up event.
    void attachToSdl(std::uint32_t wakeEventType);
    bool sdlAttached() const { return sdlAttached_.load(); }

private:
    struct Timer {
        HWND window;
        UINT_PTR id;
        UINT interval;
        TIMERPROC proc;
        Clock::time_point due;
    };

    Clock::time_point now() const;
    bool takePosted(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
    bool takeTimer(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
    std::optional<Clock::time_point> nextTimerDue() const;
    void pumpSdl();
    void sleepUntil(std::optional<Clock::time_point> due);

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<MSG> messages_;
    bool quitPending_ = false;
    int quitCode_ = 0;

    std::vector<Timer> timers_;
    bool manualClock_ = false;
    Clock::time_point manualNow_{};

    std::atomic<bool> sdlAttached_{false};
    std::uint32_t wakeEventType_ = 0;
};

bool matchesFilter(const MSG& msg, HWND window, UINT filterMin, UINT filterMax);

}  // namespace winport::detail
