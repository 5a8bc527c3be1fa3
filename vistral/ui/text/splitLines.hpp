#pragma once

#include <string_view>
#include <vector>

namespace vistral::ui {

// The lines of a text cut at every '\n', a '\r' before it dropped. The piece after the last '\n'
// is always a line, so an empty text is one empty line and a trailing newline adds an empty one.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace vistral::ui
