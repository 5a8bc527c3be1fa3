#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vistral/ui/text/font.hpp"

namespace pelmor::casabel {

// What ends or cuts a text that was shortened to fit.
inline constexpr std::string_view kEllipsis = "\u2026";

// One line of text shortened to a width in a font; each gives the text whole when it fits.

// The items joined by ", "; else the most leading whole items that fit with "…" right after the
// last of them; else, when not even the first does, the text's longest prefix of whole letters
// that fits with "…", spaces and commas before it dropped.
std::string fitItems(const std::vector<std::string>& items, const vistral::ui::Font& font, float width);

// The path; else its start and its last component (with the separator before it) with "…" between
// them, as much of the start as fits; else, when the last component leaves no room, the path's
// longest prefix of whole letters that fits with "…".
std::string fitPath(std::string_view path, const vistral::ui::Font& font, float width);

// The text; else its longest prefix of whole letters that fits with "…".
std::string fitLetters(std::string_view text, const vistral::ui::Font& font, float width);

}  // namespace pelmor::casabel
