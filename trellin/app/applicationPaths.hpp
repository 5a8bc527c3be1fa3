#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace trellin {

struct ApplicationPaths {
    std::filesystem::path executablePath;
    // The user's application-data root, without any folder of the application itself.
    std::filesystem::path userDataPath;
    std::filesystem::path homePath;

    // <folder above the executable's folder>/etc/<name>
    std::filesystem::path configFilePath(std::string_view name) const;
};

// Throws std::runtime_error naming the first path that cannot be determined.
ApplicationPaths applicationPaths();

std::expected<std::filesystem::path, std::error_code> executablePath();
std::expected<std::filesystem::path, std::error_code> userDataPath();
std::expected<std::filesystem::path, std::error_code> homePath();

}  // namespace trellin
