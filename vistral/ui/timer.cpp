/*
 * Connects a Timer to the platform's timers, using the object's address as the key for both
 * starting and stopping. Each expiry emits the signal, provided it has slots.
 */
#include "vistral/ui/timer.hpp"

#include "vistral/ui/application.hpp"

namespace vistral::ui {

Timer::Timer(std::chrono::milliseconds interval) { setExpirationInterval(interval); }

Timer::~Timer() { stop(); }

void Timer::setExpirationInterval(std::chrono::milliseconds interval) {
    if (running_) return;
    Application::instance()->platform().startTimer(this, interval, [this] {
        if (onExpired_.hasSlots()) onExpired_.emit();
    });
    running_ = true;
}

void Timer::stop() {
    // The application may already be gone when a timer is destroyed; then there is no platform to
    // tell and just the flag is reset.
    if (Application* app = Application::instance()) app->platform().stopTimer(this);
    running_ = false;
}

}  // namespace vistral::ui
