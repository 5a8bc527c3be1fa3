#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vistral/ui/controls/checkBox.hpp"

namespace vistral::ui {
class ToggleSwitchStyle;
}

namespace pelmor::casabel {

// A check box drawn as a small switch. The callback, when given, hears every flip by the user with
// the new state; the initial state is not reported.
std::unique_ptr<vistral::ui::CheckBox> makeTogglePill(bool on, std::string label, std::function<void(bool)> onChange);

// The pill's look in the current palette; owners set a fresh one after a colour-mode switch.
std::shared_ptr<vistral::ui::ToggleSwitchStyle> togglePillStyle();

}  // namespace pelmor::casabel
