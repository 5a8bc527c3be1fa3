#pragma once

#include <memory>
#include <string>

#include "vistral/ui/controls/label.hpp"

namespace pelmor::casabel::detail {

// The upper-case mini header over a group block, sized to its text.
std::unique_ptr<vistral::ui::Label> makeGroupHeader(const std::string& text);

// The "x" between two controls of one group's row.
std::unique_ptr<vistral::ui::Label> makeTimesSeparator();

}  // namespace pelmor::casabel::detail
