#pragma once

#include <filesystem>
#include <string>

namespace casabel::update {

// Paths become UTF-8 text where they turn into arguments or log lines, and back.
inline std::string pathToUtf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace casabel::update
