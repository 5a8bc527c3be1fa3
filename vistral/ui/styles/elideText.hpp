#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

// Where each code point of a text starts and how wide the toolkit draws it, fallback faces
// included: a line's advance is the sum of its code points' advances. A partial code point at the
// end counts as one.
struct TextCodePoint {
    std::size_t at;
    float width;
};
std::vector<TextCodePoint> textCodePoints(std::string_view text, const Font& font);

// The text when it fits the width, else its longest code-point prefix that fits together with a
// trailing ellipsis (the prefix may be empty). Front ends that write typographic punctuation pass "…".
std::string elideText(std::string_view text, const Font& font, float maxWidth, std::string_view ellipsis = "...");

// The text when it fits the width, else its start and its end around a "…" in its middle, each of
// whole code points and about as wide as the other: a file name keeps its first words and its
// number and extension.
std::string elideTextMiddle(std::string_view text, const Font& font, float maxWidth);

}  // namespace vistral::ui
