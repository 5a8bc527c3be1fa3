#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace casabel::update {

// Lower-case hexadecimal SHA-256 digests.
std::string sha256Hex(const std::uint8_t* data, std::size_t length);

// Streams the file in 64 KiB blocks; empty when it cannot be opened or read.
std::optional<std::string> sha256File(const std::filesystem::path& path);

// The expected digest may be in any letter case but is not trimmed.
bool verifySha256(const std::filesystem::path& path, std::string_view expectedHex);

}  // namespace casabel::update
