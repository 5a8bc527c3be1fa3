#pragma once

#include <cstdint>

// The two enumerations the settings store reads and writes, declared without their enumerators so
// that the store needs neither the toolkit nor the image engine; their owners define them.
namespace vistral::ui {
enum class ColorMode : std::int32_t;  // 0 Light, 1 Dark
}

namespace pelmor::image {
enum class ConflictPolicy : std::int32_t;  // 0 Skip, 1 Overwrite, 2 Rename
}
