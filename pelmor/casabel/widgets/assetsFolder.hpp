#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

namespace pelmor::casabel {

// The assets folder for an executable path as the platform reported it: the canonical folder of the
// executable joined with "assets", or the empty path (with a warning) when the path is unknown or
// cannot be resolved. A folder that does not exist is kept, with one warning.
std::filesystem::path assetsFolderFor(const std::expected<std::filesystem::path, std::error_code>& executable);

}  // namespace pelmor::casabel
