#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "vistral/ui/connection.hpp"

namespace vistral::ui {

// Moves one value from `from` to `to` over `duration`, driven by the application's frame tick.
// Users set the public fields, then call start().
class Animation {
public:
    enum class Easing : std::int32_t {
        Linear = 0,
        EaseInQuad = 1,
        EaseOutQuad = 2,
        EaseInOutQuad = 3,
        EaseInCubic = 4,
        EaseOutCubic = 5,
        EaseInOutCubic = 6,
    };

    Animation() = default;
    // The frame-tick slot refers to this object, so it stays where it was built.
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    ~Animation();

    // Restarts from `from` (published at once) and subscribes to the frame tick.
    void start();
    // Unsubscribes; the value stays where it is and onFinished is not called.
    void stop();
    // Unsubscribes, publishes the end value whatever the direction, calls onFinished.
    void finish();
    // Eases the progress and publishes from + (to - from) * eased.
    void apply(double progress);
    // One frame step of the given seconds.
    void tick(double seconds);

    bool isRunning() const { return connection_.connected(); }

    double from = 0.0;
    double to = 1.0;
    std::chrono::milliseconds duration{300};
    Easing easing = Easing::Linear;
    // Replaces `easing` when set; it receives the progress unclamped.
    std::function<double(double)> easingFunction;
    bool loop = false;
    bool alternate = false;
    bool forward = true;
    double elapsed = 0.0;
    double value = 0.0;
    std::function<void(double)> onUpdate;
    std::function<void()> onFinished;

private:
    Connection connection_;
};

// The built-in curves; the progress is clamped to [0, 1] first, and unknown values are linear.
double ease(Animation::Easing easing, double t);

}  // namespace vistral::ui
