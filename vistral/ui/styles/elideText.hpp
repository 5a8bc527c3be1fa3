#pragma once

#include <string>
#include <string_view>

#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

// The text when it fits the width, else its longest code-point prefix that fits together with a
// trailing "..." (the prefix may be empty).
std::string elideText(std::string_view text, const Font& font, float maxWidth);

// The text when it fits the width, else its start and its end around a "…" in its middle, each of
// whole code points and about as wide as the other: a file name keeps its first words and its
// number and extension.
std::string elideTextMiddle(std::string_view text, const Font& font, float maxWidth);

}  // namespace vistral::ui
