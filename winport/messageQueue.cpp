/*
 * Runs a thread's message queue: posted messages, a pending quit, timers and the link to SDL's
 * events. retrieve looks at posted messages first, then at what SDL's events turn into, then at
 * painting and last at timers, and sleeps between rounds when asked to wait. mutex_ guards the
 * messages and the quit state, because other threads post here; timers and the manual clock have
 * no lock and belong to the queue's own thread. post wakes a sleeper through the condition
 * variable and, once attached, through an SDL event.
 */
#include "winport/detail/messageQueue.hpp"

#include <SDL.h>

#include <algorithm>

#include "winport/detail/sdlVideo.hpp"
#include "winport/detail/windowState.hpp"

namespace winport::detail {

namespace {
// Shared by the threads, so two of them do not get the same id. It is raised before use: the first
// id is 1, and 0 stays free to mean none.
std::atomic<UINT_PTR> lastThreadTimerId{0};
}

namespace {
// The thread's queue. Static objects destroyed after the thread's own may still ask for it (a
// window destroyed at process exit); they then get a fresh, empty queue.
struct QueueHolder {
    // Shared ownership: whoever still holds the queue may post to it after its thread has ended.
    std::shared_ptr<MessageQueue> queue = std::make_shared<MessageQueue>();
    ~QueueHolder() { gone = true; }
    static thread_local bool gone;
};
thread_local bool QueueHolder::gone = false;
}  // namespace

std::shared_ptr<MessageQueue> MessageQueue::current() {
    // Asked before the holder is touched, whose destructor has run by then. Each such call makes a
    // new queue, so what is put into one is not found in the next.
    if (QueueHolder::gone) return std::make_shared<MessageQueue>();
    thread_local QueueHolder holder;
    return holder.queue;
}

// A null window lets messages of every window and of the thread through. The range includes both
// ends, and 0 to 0 means no range.
bool matchesFilter(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window != nullptr && msg.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

void MessageQueue::post(const MSG& msg) {
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(msg);
    }
    posted_.notify_one();
    // A thread blocked in SDL's wait does not notice the condition variable, so it needs an event.
    // The message is already stored, so the woken thread finds it.
    if (sdlAttached_.load()) {
        SDL_Event wake{};
        wake.type = wakeEventType_;
        SDL_PushEvent(&wake);
    }
}

void MessageQueue::postQuit(int exitCode) {
    std::lock_guard lock(mutex_);
    // A flag and not a message, so matching messages posted before or after it are still delivered
    // first. A second call replaces the exit code.
    quitPending_ = true;
    quitCode_ = exitCode;
}

MessageQueue::Clock::time_point MessageQueue::now() const {
    return manualClock_ ? manualNow_ : Clock::now();
}

bool MessageQueue::takePosted(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    std::lock_guard lock(mutex_);
    for (auto it = messages_.begin(); it != messages_.end(); ++it) {
        if (!matchesFilter(*it, window, filterMin, filterMax)) continue;
        *msg = *it;
        if (remove) messages_.erase(it);
        return true;
    }
    // Reached when no message matches. The quit disregards the window and the range, and is
    // reported once if it is removed.
    if (quitPending_) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<unsigned>(quitCode_)), 0, GetTickCount(), {0, 0}};
        if (remove) quitPending_ = false;
        return true;
    }
    return false;
}

// Takes the due timer with the earliest time; among equals the one nearer the front wins. With
// remove, a timer of 50 ms due at 100 and taken at 230 is next due at 280, not 150. Without it the
// due time stays, and the same expiry is found again.
bool MessageQueue::takeTimer(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    const auto at = now();
    // The one that expired first goes first: a timer that is due again as soon as it has run
    // would otherwise keep every timer made after it from firing.
    Timer* earliest = nullptr;
    for (auto& timer : timers_) {
        if (timer.due > at || (earliest && earliest->due <= timer.due)) continue;
        const MSG candidate{timer.window, WM_TIMER, timer.id, 0, 0, {0, 0}};
        if (matchesFilter(candidate, window, filterMin, filterMax)) earliest = &timer;
    }
    if (!earliest) return false;
    *msg = MSG{earliest->window, WM_TIMER, earliest->id, reinterpret_cast<LPARAM>(earliest->proc), GetTickCount(), {0, 0}};
    // One expiry however late the timer is: the next one is a full interval from now.
    if (remove) earliest->due = at + std::chrono::milliseconds(earliest->interval);
    return true;
}

std::optional<MessageQueue::Clock::time_point> MessageQueue::nextTimerDue() const {
    // On the manual clock timers expire only when it is advanced, so there is no real time to wake
    // at.
    if (manualClock_ || timers_.empty()) return std::nullopt;
    auto due = timers_.front().due;
    for (const auto& timer : timers_) due = std::min(due, timer.due);
    return due;
}

void MessageQueue::pumpSdl() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Wake events only end a wait; the message they announce is already in messages_.
        if (event.type != wakeEventType_) translateSdlEvent(event);
    }
}

void MessageQueue::sleepUntil(std::optional<Clock::time_point> due) {
    if (sdlAttached_.load()) {
        int timeout = -1;
        if (due) {
            // Rounded up: 0.4 ms left waits 1 ms, where rounding down would give 0 and spin until
            // the timer is due. A time already past becomes 0. The upper bound keeps the value
            // within int; waking early is harmless, as the callers loop.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
        }
        SDL_Event event;
        // The wait takes the event out of SDL's queue, so it must be translated here or it is
        // lost.
        if (SDL_WaitEventTimeout(&event, timeout == -1 ? 1 << 30 : timeout) == 1 && event.type != wakeEventType_)
            translateSdlEvent(event);
        return;
    }
    std::unique_lock lock(mutex_);
    // Tested under the lock before and after each sleep, so a message posted just before the wait
    // is not missed and a spurious wakeup goes back to sleep.
    auto ready = [this] { return !messages_.empty() || quitPending_; };
    if (due)
        posted_.wait_until(lock, *due, ready);
    else
        posted_.wait(lock, ready);
}

bool MessageQueue::retrieve(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove, bool wait) {
    for (;;) {
        if (takePosted(msg, window, filterMin, filterMax, remove)) return true;
        if (sdlAttached_.load()) {
            pumpSdl();
            // Translating SDL's events may have posted messages, and these go before painting and
            // timers.
            if (takePosted(msg, window, filterMin, filterMax, remove)) return true;
        }
        if (takePaintMessage(msg, window, filterMin, filterMax)) return true;
        if (takeTimer(msg, window, filterMin, filterMax, remove)) return true;
        if (!wait) return false;
        sleepUntil(nextTimerDue());
    }
}

// Only looks, so the message stays for a later retrieval. Without a bound it returns once there is
// one; with a bound it returns false when the time passes first.
bool MessageQueue::waitForMessage(std::optional<Clock::time_point> until) {
    MSG msg;
    if (!until) return retrieve(&msg, nullptr, 0, 0, false, true);
    while (!retrieve(&msg, nullptr, 0, 0, false, false)) {
        // The bound is wall-clock time even when timers run on the manual clock.
        if (Clock::now() >= *until) return false;
        // Sleeps to the nearer of the two times: with a timer due in 40 ms and a bound in 100 ms
        // it wakes after 40 and finds the timer.
        const auto due = nextTimerDue();
        sleepUntil(due && *due < *until ? *due : *until);
    }
    return true;
}

UINT_PTR MessageQueue::setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    if (window == nullptr) {
        // A thread timer: the id given is ignored unless it names an existing thread timer.
        auto existing = std::find_if(timers_.begin(), timers_.end(),
                                     [&](const Timer& t) { return t.window == nullptr && t.id == id && id != 0; });
        if (existing == timers_.end()) {
            id = ++lastThreadTimerId;
            timers_.push_back(Timer{nullptr, id, elapse, proc, now() + std::chrono::milliseconds(elapse)});
            return id;
        }
        *existing = Timer{nullptr, id, elapse, proc, now() + std::chrono::milliseconds(elapse)};
        return id;
    }
    // Setting a window's timer again under the same id replaces its interval and procedure and
    // starts the interval anew.
    auto existing = std::find_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.window == window && t.id == id; });
    Timer timer{window, id, elapse, proc, now() + std::chrono::milliseconds(elapse)};
    if (existing == timers_.end())
        timers_.push_back(timer);
    else
        *existing = timer;
    // The timer itself keeps id 0, and killTimer needs that 0; the 1 only says that it was set.
    return id == 0 ? 1 : id;
}

bool MessageQueue::killTimer(HWND window, UINT_PTR id) {
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    return true;
}

bool MessageQueue::timerAlive(HWND window, UINT_PTR id, TIMERPROC proc) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.window == window && t.id == id && t.proc == proc; });
}

void MessageQueue::removeWindowTimers(HWND window) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
}

namespace {
// The queue whose manual clock the calling thread's tick count follows.
thread_local const MessageQueue* manualClockQueue = nullptr;
}  // namespace

void MessageQueue::useManualClock(bool manual) {
    // The manual clock starts at the real time, so due times set earlier stay comparable. Asking
    // for it again does not reset it.
    if (manual && !manualClock_) manualNow_ = Clock::now();
    manualClock_ = manual;
    manualClockQueue = manual ? this : nullptr;
}

std::optional<MessageQueue::Clock::time_point> MessageQueue::manualNowOfThisThread() {
    if (manualClockQueue == nullptr) return std::nullopt;
    return manualClockQueue->manualNow_;
}

void MessageQueue::advanceManualClock(std::chrono::milliseconds step) { manualNow_ += step; }

void MessageQueue::attachToSdl(std::uint32_t wakeEventType) {
    // Written before the atomic flag, so a posting thread that sees the flag set also sees the
    // type.
    wakeEventType_ = wakeEventType;
    sdlAttached_.store(true);
}

}  // namespace winport::detail
