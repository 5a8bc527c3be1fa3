#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmor::image {

// Components on the scale 0 to 255.
struct Color {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 255.0;
};

// Accepts an optional "#" and 3, 4, 6 or 8 hex digits (RGB, RGBA, RRGGBB, RRGGBBAA).
std::optional<Color> parseColor(std::string_view text);

// "#RRGGBB", with "AA" appended only when alpha is not 255.
std::string formatColor(const Color& color);

}  // namespace pelmor::image
