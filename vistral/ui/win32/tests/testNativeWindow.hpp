#pragma once

#include <string>
#include <vector>

namespace vistral::ui::testing {

// What the windows' native halves were asked to do, in order: "update <title>".
std::vector<std::string>& nativeLog();
// While set, windows get the real Win32 native half instead of the recording one.
bool& realNativeWindows();

}  // namespace vistral::ui::testing
