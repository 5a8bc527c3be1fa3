/*
 * Implements manual-reset and auto-reset events on a mutex and a condition variable. CreateEventW
 * registers an Event and returns its handle; SetEvent and ResetEvent turn the handle back into the
 * object and change its flag, on which wait blocks.
 */
#include "winport/events.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::atomic<bool> creationFails{false};

class Event final : public winport::KernelObject {
public:
    Event(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}

    DWORD wait(DWORD milliseconds) override {
        std::unique_lock lock(mutex_);
        // Rechecked after each wakeup, so a spurious one does not end the wait. With a timeout of
        // 0 this is a plain poll.
        auto ready = [this] { return signalled_; };
        if (milliseconds == INFINITE)
            changed_.wait(lock, ready);
        else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
            return WAIT_TIMEOUT;
        // Still under the lock, so one signal of an auto-reset event releases exactly one waiter.
        if (!manualReset_) signalled_ = false;
        return WAIT_OBJECT_0;
    }

    void set() {
        {
            std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        // A manual-reset event stays signalled and frees all waiters; otherwise only one could
        // take the signal, so waking more would be pointless.
        if (manualReset_)
            changed_.notify_all();
        else
            changed_.notify_one();
    }

    void reset() {
        std::lock_guard lock(mutex_);
        signalled_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool manualReset_;
    bool signalled_;
};

std::shared_ptr<Event> eventFor(HANDLE handle) {
    // The cast turns away handles of other kernel objects. The shared pointer keeps the event
    // alive through the call even if another thread closes the handle.
    auto event = std::dynamic_pointer_cast<Event>(winport::lookupHandle(handle));
    if (!event) SetLastError(ERROR_INVALID_HANDLE);
    return event;
}

}  // namespace

// The name is ignored: two calls with the same name create two separate events.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
    if (creationFails.load()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return winport::registerHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE handle) {
    auto event = eventFor(handle);
    if (!event) return FALSE;
    event->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    auto event = eventFor(handle);
    if (!event) return FALSE;
    event->reset();
    return TRUE;
}

namespace winport {

void failEventCreation(bool fail) { creationFails.store(fail); }

}  // namespace winport
