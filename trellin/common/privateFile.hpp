#pragma once

#include <filesystem>

namespace trellin {

// Creates the file empty, readable and writable by its owner only, when nothing is at its name yet;
// a file that exists is left as it is. For files that will hold the user's paths, opened afterwards
// by code that would create them with the default permissions. Failures are left to that code.
void createPrivateFile(const std::filesystem::path& file);

}  // namespace trellin
