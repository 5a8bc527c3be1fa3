#pragma once

#include <string>
#include <string_view>

#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

// The text when it fits the width, else its longest code-point prefix that fits together with a
// trailing ellipsis (the prefix may be empty). Front ends that write typographic punctuation pass "…".
std::string elideText(std::string_view text, const Font& font, float maxWidth, std::string_view ellipsis = "...");

// The text when it fits the width, else its start and its end around a "…" in its middle, each of
// whole code points and about as wide as the other: a file name keeps its first words and its
// number and extension.
std::string elideTextMiddle(std::string_view text, const Font& font, float maxWidth);

}  // namespace vistral::ui
