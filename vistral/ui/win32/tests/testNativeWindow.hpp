#pragma once

#include <string>
#include <vector>

namespace vistral::ui::testing {

// What the windows' native halves were asked to do, in order: "update <title>".
std::vector<std::string>& nativeLog();

}  // namespace vistral::ui::testing
