/*
 * Runs a value from one number to another over time. start() subscribes to the application's frame
 * tick, each tick turns elapsed time into progress, and apply() eases that and reports the value.
 */
#include "vistral/ui/animation.hpp"

#include <algorithm>

#include "vistral/ui/application.hpp"

namespace vistral::ui {

double ease(Animation::Easing easing, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (easing) {
        case Animation::Easing::EaseInQuad: return t * t;
        case Animation::Easing::EaseOutQuad: return (2 - t) * t;
        case Animation::Easing::EaseInOutQuad: {
            if (t < 0.5) return 2 * t * t;
            const double u = 2 - 2 * t;
            // The second half mirrors the first: t = 0.75 gives u = 0.5 and 0.875, and both halves
            // meet at 0.5.
            return 1 - u * u / 2;
        }
        case Animation::Easing::EaseInCubic: return t * t * t;
        case Animation::Easing::EaseOutCubic: {
            const double u = t - 1;
            return u * u * u + 1;
        }
        case Animation::Easing::EaseInOutCubic: {
            if (t < 0.5) return 4 * t * t * t;
            const double u = 2 - 2 * t;
            return 1 - u * u * u / 2;
        }
        case Animation::Easing::Linear:
        default: return t;
    }
}

Animation::~Animation() { connection_.disconnect(); }

void Animation::apply(double progress) {
    const double eased = easingFunction ? easingFunction(progress) : ease(easing, progress);
    value = from + (to - from) * eased;
    if (onUpdate) onUpdate(value);
}

void Animation::start() {
    elapsed = 0;
    forward = true;
    apply(0);
    Application* app = Application::instance();
    // Without an application there are no ticks, and the value stays at its start.
    if (!app) return;
    // Connect before dropping the old slot, so the frame tick never sees a moment without a listener.
    Connection next = app->onFrameTick().connect([this](double seconds) { tick(seconds); });
    connection_.disconnect();
    connection_ = std::move(next);
}

void Animation::stop() { connection_.disconnect(); }

void Animation::finish() {
    connection_.disconnect();
    // Jumps to progress 1 whichever way the animation was running.
    apply(1);
    if (onFinished) onFinished();
}

void Animation::tick(double seconds) {
    elapsed += seconds;
    const double d = static_cast<double>(duration.count()) / 1000.0;
    // With a 200 ms duration, 0.05 s gives 0.25; a zero duration completes on the first tick.
    const double progress = d > 0 ? std::min(elapsed / d, 1.0) : 1.0;
    apply(forward ? progress : 1 - progress);
    if (progress < 1) return;
    // An alternating animation turns back first, so it loops or finishes after the return leg.
    if (alternate && forward) {
        forward = false;
        elapsed = 0;
    } else if (loop) {
        elapsed = 0;
        forward = true;
    } else {
        connection_.disconnect();
        if (onFinished) onFinished();
    }
}

}  // namespace vistral::ui
