#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vistral/ui/widget.hpp"

namespace pelmor::casabel {

// A small switchable chip with a monospaced label, 24 high. A mouse release or Space flips it;
// each flip by the user is reported to the callback with the new state, never the initial one.
std::unique_ptr<vistral::ui::Control> makeTokenChip(std::string label, bool active, std::function<void(bool)> onToggle);

}  // namespace pelmor::casabel
