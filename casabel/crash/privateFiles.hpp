#pragma once

// Crash reports hold addresses, thread names, annotations and a copy of the log: their folders
// and files are the user's alone (0700 and 0600), and nothing is written or read through a
// symbolic link that someone else may have put in their place.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace casabel::crash {

// A new folder only its owner can enter; std::errc::file_exists when something is there already.
std::error_code createPrivateFolder(const std::filesystem::path& folder);

// Creates or truncates the file, readable and writable by its owner only; a link at its name is
// refused.
std::error_code writePrivateFile(const std::filesystem::path& file, std::string_view text);

// Copies a regular file to a new private file; a link, or anything but a regular file, at `from`
// is refused.
std::error_code copyToPrivateFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace casabel::crash
