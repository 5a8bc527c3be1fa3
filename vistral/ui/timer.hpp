#pragma once

#include <chrono>

#include "vistral/ui/signal.hpp"

namespace vistral::ui {

// A repeating UI-thread timer: onExpired is emitted at every expiry. Subscribed to the platform's
// timers under its own address, so it is neither copied nor moved. Lives only while the
// application exists.
class Timer {
public:
    Timer() = default;
    explicit Timer(std::chrono::milliseconds interval);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts with that interval unless already running; a running timer keeps its interval.
    void setExpirationInterval(std::chrono::milliseconds interval);
    void stop();
    bool isRunning() const { return running_; }

    Signal<>& onExpired() { return onExpired_; }

private:
    Signal<> onExpired_;
    bool running_ = false;
};

}  // namespace vistral::ui
