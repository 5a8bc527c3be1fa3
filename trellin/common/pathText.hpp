#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trellin {

// Paths become UTF-8 text where they turn into arguments, names, labels or log lines, and back;
// the native narrow encoding of a path is not UTF-8 everywhere.
std::string pathToUtf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(std::string_view text);

}  // namespace trellin
