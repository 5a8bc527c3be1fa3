#pragma once

#include <cstdint>
#include <optional>

namespace pelmor::casabel {

// A regular file's size, following links; none for anything else or a file whose status cannot
// be read.
std::optional<std::uint64_t> regularFileSize(const char* path);

}  // namespace pelmor::casabel
