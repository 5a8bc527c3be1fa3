/*
 * Defines the resize modes and kernels together with their texts. Each name table is indexed by
 * enumerator value, so a new enumerator needs its name at the same position.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pelmor/image/actions/enumNames.hpp"

namespace pelmor::image {

enum class ResizeMode : std::int32_t { Fit = 0, Fill = 1, Stretch = 2 };

inline constexpr std::array<std::string_view, 3> kResizeModeNames{"fit", "fill", "stretch"};

inline NameTable nameTable(ResizeMode) { return kResizeModeNames; }

// The numbers are passed on to toVipsKernel as plain integers, so both must change together.
enum class ResizeKernel : std::int32_t {
    Nearest = 0,
    Linear = 1,
    Cubic = 2,
    Mitchell = 3,
    Lanczos2 = 4,
    Lanczos3 = 5,
};

inline constexpr std::array<std::string_view, 6> kResizeKernelNames{
    "Nearest", "Linear", "Cubic", "Mitchell", "Lanczos2", "Lanczos3"};

inline NameTable nameTable(ResizeKernel) { return kResizeKernelNames; }

}  // namespace pelmor::image
