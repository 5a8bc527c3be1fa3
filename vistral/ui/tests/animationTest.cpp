/*
 * Drives Animation by hand-made frame ticks and checks the values it reports, so no test waits for
 * real time. The fixture's record collects each update in values and counts the finishes; a test
 * sets duration and mode, starts the animation and emits frames of chosen length. Since start
 * itself reports the start value, the expected lists begin with it, before any frame. The easing
 * curves are checked apart, without application or ticks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "testing/toolkitApplication.hpp"
#include "vistral/ui/animation.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"

using namespace std::chrono_literals;
using vistral::ui::Animation;
using vistral::ui::ease;
using Easing = vistral::ui::Animation::Easing;

namespace {

// Frames are the test's own: it emits the application's frame tick with the seconds it chooses.
class Animations : public ::testing::Test {
protected:
    void frame(double seconds) { app.onFrameTick().emit(seconds); }

    // Declared before animation so that it is destroyed after it: a running animation leaves the
    // frame tick when it goes away, and that tick must still exist.
    testsupport::ToolkitApplication app{"test", {}, std::make_shared<vistral::ui::Theme>()};
    Animation animation;
    std::vector<double> values;
    int finished = 0;

    // Call before start, which reports the first value at once.
    void record() {
        animation.onUpdate = [this](double v) { values.push_back(v); };
        animation.onFinished = [this] { ++finished; };
    }
};

}  // namespace

TEST(Easing, CurvesAtQuarterHalfAndEnds) {
    struct Case {
        Easing easing;
        double quarter;
        double half;
    };
    const Case cases[] = {
        {Easing::Linear, 0.25, 0.5},
        {Easing::EaseInQuad, 0.0625, 0.25},
        {Easing::EaseOutQuad, 0.4375, 0.75},
        {Easing::EaseInOutQuad, 0.125, 0.5},
        {Easing::EaseInCubic, 0.015625, 0.125},
        {Easing::EaseOutCubic, 0.578125, 0.875},
        {Easing::EaseInOutCubic, 0.0625, 0.5},
        {static_cast<Easing>(42), 0.25, 0.5},  // unknown curves are linear
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.easing));
        // Every curve must meet 0 and 1 at its ends, or an animation would jump there.
        EXPECT_DOUBLE_EQ(ease(c.easing, 0.0), 0.0);
        EXPECT_DOUBLE_EQ(ease(c.easing, 0.25), c.quarter);
        EXPECT_DOUBLE_EQ(ease(c.easing, 0.5), c.half);
        EXPECT_DOUBLE_EQ(ease(c.easing, 1.0), 1.0);
        // Out-of-range progress is clamped first.
        EXPECT_DOUBLE_EQ(ease(c.easing, -0.5), 0.0);
        EXPECT_DOUBLE_EQ(ease(c.easing, 1.5), 1.0);
    }
    // The second branches of the in-out curves.
    EXPECT_DOUBLE_EQ(ease(Easing::EaseInOutQuad, 0.75), 0.875);
    // The first half mirrored: 1 - 4 * 0.25 * 0.25 * 0.25 = 0.9375, and for the quadratic curve 1
    // - 2 * 0.25 * 0.25 = 0.875.
    EXPECT_DOUBLE_EQ(ease(Easing::EaseInOutCubic, 0.75), 0.9375);
}

TEST_F(Animations, RunsFromStartToEndOnTheSummedFrameTimeThenUnsubscribes) {
    animation.from = 10;
    animation.to = 20;
    animation.duration = 100ms;
    record();
    animation.start();
    ASSERT_EQ(values, std::vector<double>{10});  // the start value at once
    frame(0.025);
    frame(0.025);
    // A late frame overshoots the duration: clamped to the end value, applied once, finished in the same tick.
    frame(0.5);
    // A quarter and a half of the way from 10 to 20, then 0.55 s over 0.1 s, cut to 1.
    EXPECT_EQ(values, (std::vector<double>{10, 12.5, 15, 20}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(animation.isRunning());
    frame(0.025);
    EXPECT_EQ(values.size(), 4u);
}

TEST_F(Animations, AlternatePlaysThereAndBackOnceThenFinishesAtTheStart) {
    animation.duration = 100ms;
    animation.alternate = true;
    record();
    animation.start();
    frame(0.05);
    frame(0.05);  // forward pass complete: turns around
    EXPECT_FALSE(animation.forward);
    frame(0.05);
    frame(0.05);  // backward pass complete: no loop, so it ends
    EXPECT_EQ(values, (std::vector<double>{0, 0.5, 1, 0.5, 0}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(animation.isRunning());
}

TEST_F(Animations, LoopRestartsFromTheStartAndAlternatingLoopBouncesUntilStopped) {
    animation.duration = 100ms;
    animation.loop = true;
    record();
    animation.start();
    for (int i = 0; i < 4; ++i) frame(0.05);
    // The third frame reports 0.5, not 0: after the end the loop wraps without a separate update
    // for the start value.
    EXPECT_EQ(values, (std::vector<double>{0, 0.5, 1, 0.5, 1}));
    EXPECT_TRUE(animation.isRunning());

    values.clear();
    animation.alternate = true;
    // Started again while still running, so it begins at 0 with the new mode.
    animation.start();
    for (int i = 0; i < 6; ++i) frame(0.05);
    EXPECT_EQ(values, (std::vector<double>{0, 0.5, 1, 0.5, 0, 0.5, 1}));
    animation.stop();
    frame(0.05);
    EXPECT_EQ(values.size(), 7u);
    EXPECT_EQ(animation.value, 1);
    EXPECT_EQ(finished, 0);  // stopping does not finish
}

TEST_F(Animations, ZeroDurationEndsOrTurnsAroundAtTheFirstFrame) {
    animation.duration = 0ms;
    record();
    animation.start();
    // No time passes, yet a duration of 0 counts as complete; the progress must not come from 0 /
    // 0.
    frame(0.0);
    EXPECT_EQ(values, (std::vector<double>{0, 1}));
    EXPECT_EQ(finished, 1);

    values.clear();
    animation.alternate = true;
    animation.start();
    frame(0.0);
    frame(0.0);
    EXPECT_EQ(values, (std::vector<double>{0, 1, 0}));
    // The counter carries over from the first run, so 2 means one finish per run.
    EXPECT_EQ(finished, 2);
}

TEST_F(Animations, FinishAppliesTheEndValueEvenWhenRunningBackwards) {
    animation.from = 2;
    animation.to = 4;
    animation.duration = 100ms;
    animation.alternate = true;
    record();
    animation.start();
    frame(0.1);
    frame(0.05);
    ASSERT_FALSE(animation.forward);
    // Halfway back from 4 to 2.
    ASSERT_EQ(animation.value, 3);
    animation.finish();
    // The value jumps to the end of the range, 4, even though this pass was heading for 2.
    EXPECT_EQ(animation.value, 4);
    EXPECT_EQ(finished, 1);
    frame(0.05);
    EXPECT_EQ(animation.value, 4);
}

TEST_F(Animations, StartingTwiceRestartsWithOneFrameSlot) {
    animation.duration = 100ms;
    record();
    animation.start();
    frame(0.05);
    animation.start();
    frame(0.025);
    // One slot: one value per frame, measured from the restart.
    EXPECT_EQ(values, (std::vector<double>{0, 0.5, 0, 0.25}));
}

TEST_F(Animations, EasingFunctionReplacesTheCurveAndMayOvershoot) {
    animation.from = 0;
    animation.to = 10;
    animation.duration = 100ms;
    animation.easing = Easing::EaseInQuad;
    std::vector<double> seen;
    animation.easingFunction = [&](double t) {
        seen.push_back(t);
        return t * 1.5;
    };
    record();
    animation.start();
    frame(0.1);
    // The function's result is used unclamped: 0 + 10 * 1.5 = 15.
    EXPECT_EQ(values, (std::vector<double>{0, 15}));
    EXPECT_EQ(seen, (std::vector<double>{0, 1}));
    // The easing table applies when no function is set, and apply clamps for it.
    animation.easingFunction = nullptr;
    animation.apply(0.5);
    // EaseInQuad again: 0.5 * 0.5 = 0.25 of 10.
    EXPECT_EQ(animation.value, 2.5);
    animation.apply(2);
    EXPECT_EQ(animation.value, 10);
}

TEST_F(Animations, DestroyingARunningAnimationLeavesTheFrameTick) {
    int updates = 0;
    {
        Animation transient;
        transient.onUpdate = [&](double) { ++updates; };
        transient.start();
    }
    frame(0.016);
    // The single update is the start value; the frame after the scope adds none.
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(app.onFrameTick().hasSlots());
}
