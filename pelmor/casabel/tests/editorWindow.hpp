#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <string>

#include "pelmor/casabel/tests/uiTestSupport.hpp"
#include "pelmor/casabel/tests/windowTestSupport.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "testing/screenshot.hpp"
#include "testing/windowInput.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/window.hpp"
#include "winport/timers.hpp"

namespace pelmor::casabel::test {

using testsupport::pump;
using testsupport::WindowInput;

// One key press per character, each with its text.
inline void type(WindowInput& input, const std::string& text) {
    for (char c : text) {
        const char one[2] = {c, '\0'};
        input.key(static_cast<SDL_Keycode>(std::tolower(static_cast<unsigned char>(c))), one);
    }
}

// True when every colour channel is within a few steps of the expected one.
inline bool nearColour(std::uint32_t argb, std::uint32_t expected, int tolerance = 3) {
    return testsupport::near(argb, expected, tolerance);
}

// A shown window on the headless display in the front end's theme; timers follow a clock that only
// the test moves.
class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        winport::useManualTimerClock(true);
        installThemeForCurrentMode();
        window = std::make_unique<vistral::ui::Window>(vistral::ui::Rect(0, 0, 900, 700), "editor");
        input = std::make_unique<WindowInput>(*window);
        window->setVisible(true);
        pump();
    }
    void TearDown() override {
        pump();
        input.reset();
        window.reset();
        pump();
        winport::useManualTimerClock(false);
    }

    // Moves the timers' clock on and delivers whatever expired.
    void elapse(std::chrono::milliseconds step) {
        winport::advanceManualTimerClock(step);
        pump();
    }

    TestApplication app;
    std::unique_ptr<vistral::ui::Window> window;
    std::unique_ptr<WindowInput> input;
};

}  // namespace pelmor::casabel::test
