#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/windowInput.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/widget.hpp"
#include "winport/timers.hpp"

namespace pelmor::casabel::test {

// Clicks the middle of a widget of the input's window, as a person would, and delivers it.
inline void clickOn(testsupport::WindowInput& input, const vistral::ui::Widget* widget) {
    ASSERT_NE(widget, nullptr);
    const vistral::ui::Point origin = widget->absoluteOrigin();
    input.click(origin.x + widget->width() / 2, origin.y + widget->height() / 2);
    testsupport::pump();
}

// Every widget of the tree of the given type, depth first in child order.
template <class T>
void collect(const vistral::ui::Widget* root, std::vector<T*>& out) {
    for (const auto& child : root->children()) {
        if (auto* typed = dynamic_cast<T*>(child.get())) out.push_back(typed);
        collect(child.get(), out);
    }
}

template <class T>
std::vector<T*> all(const vistral::ui::Widget* root) {
    std::vector<T*> out;
    collect(root, out);
    return out;
}

inline vistral::ui::PushButton* buttonWithText(const vistral::ui::Widget* root, const std::string& text) {
    for (auto* button : all<vistral::ui::PushButton>(root))
        if (button->text() == text) return button;
    return nullptr;
}

inline vistral::ui::PushButton* buttonWithTooltip(const vistral::ui::Widget* root, const std::string& tooltip) {
    for (auto* button : all<vistral::ui::PushButton>(root))
        if (button->tooltip() == tooltip) return button;
    return nullptr;
}

inline std::vector<std::string> labelTexts(const vistral::ui::Widget* root) {
    std::vector<std::string> texts;
    for (auto* label : all<vistral::ui::Label>(root)) texts.push_back(label->text());
    return texts;
}

// Timers keep still while a window test runs: nothing fires that the test did not ask for.
class ManualTimers {
public:
    ManualTimers() { winport::useManualTimerClock(true); }
    ~ManualTimers() { winport::useManualTimerClock(false); }
};

}  // namespace pelmor::casabel::test
