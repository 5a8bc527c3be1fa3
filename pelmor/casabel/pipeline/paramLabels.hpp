#pragma once

#include <memory>
#include <string>

#include "pelmor/casabel/pipeline/paramControlRecords.hpp"
#include "vistral/ui/controls/label.hpp"

namespace pelmor::casabel::detail {

// The upper-case mini header over a group block, sized to its text; its restyling goes to the tracker.
std::unique_ptr<vistral::ui::Label> makeGroupHeader(const std::string& text, ValidityTracker& tracker);

// The "x" between two controls of one group's row; its restyling goes to the tracker.
std::unique_ptr<vistral::ui::Label> makeTimesSeparator(ValidityTracker& tracker);

}  // namespace pelmor::casabel::detail
