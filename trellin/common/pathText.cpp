/*
 * Converts paths to UTF-8 bytes and back by way of std::u8string, which the library reads as UTF-8
 * whatever the narrow encoding.
 */
#include "trellin/common/pathText.hpp"

namespace trellin {

std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace trellin
