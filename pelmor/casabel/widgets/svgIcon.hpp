#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "vistral/ui/image.hpp"

namespace pelmor::casabel {

// The icon file drawn in one colour (0xAARRGGBB; the alpha byte is ignored): every "currentColor"
// of its text becomes that colour, and it is rasterised at twice width × height, so it stays sharp
// when drawn at width × height on a display of double density. Empty when the file cannot be read,
// is not SVG, a size is not positive, or the path is relative (the assets folder was not found).
vistral::ui::Image loadSvgIcon(const std::filesystem::path& file, int width, int height, std::uint32_t color);

// The SVG text with every "currentColor" replaced by the colour as "#rrggbb" in lower case.
std::string recolourSvg(std::string_view text, std::uint32_t color);

}  // namespace pelmor::casabel
