#pragma once

#include <cstdint>

namespace pelmor::image {

// What a job does when an output file already exists.
enum class ConflictPolicy : std::int32_t { Skip = 0, Overwrite = 1, Rename = 2 };

}  // namespace pelmor::image
