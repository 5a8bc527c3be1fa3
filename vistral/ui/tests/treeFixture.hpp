/*
 * Gives widget and window tests a visible window whose native side records repaint requests and
 * lets a test call the callbacks of the platform directly.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "testing/toolkitApplication.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"
#include "vistral/ui/widget.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui::testing {

// A shown 100 x 100 window over the recording native half.
class WindowFixture : public ::testing::Test {
protected:
    WindowFixture() : window(std::make_unique<Window>(Rect(0, 0, 100, 100), "test")) { window->setVisible(true); }

    RecordingImpl& native() { return recording(*window); }
    std::vector<std::optional<Rect>>& updates() { return native().updates; }

    // The parent owns the new widget; the returned pointer is good until that widget is removed.
    template <class T = Widget>
    T* add(Widget* parent, const Rect& r) {
        return parent->addChild(std::make_unique<T>(r));
    }

    // Built before the window and destroyed after it.
    testsupport::ToolkitApplication app{"test", {}, std::make_shared<Theme>()};
    std::unique_ptr<Window> window;
};

}  // namespace vistral::ui::testing
