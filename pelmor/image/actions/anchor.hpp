#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "pelmor/image/actions/enumNames.hpp"

namespace pelmor::image {

enum class Anchor : std::int32_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    CenterLeft = 3,
    Center = 4,
    CenterRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};

inline constexpr std::array<std::string_view, 9> kAnchorNames{
    "TopLeft",    "TopCenter",    "TopRight",    "CenterLeft", "Center",
    "CenterRight", "BottomLeft", "BottomCenter", "BottomRight"};

inline NameTable nameTable(Anchor) { return kAnchorNames; }

// Top-left corner of an inner rectangle placed at the anchor inside an outer one. Negative where
// the inner one is larger; centred positions halve the difference, truncating toward zero. An
// anchor outside the table gives (0, 0).
std::pair<std::int32_t, std::int32_t> anchorOffset(int outerWidth, int outerHeight, int innerWidth,
                                                   int innerHeight, Anchor anchor);

}  // namespace pelmor::image
