#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "trellin/common/logging.hpp"

namespace testsupport {

// The logger is set up once per process, so a test process logs into one file at trace level;
// the file goes when the process ends.
inline const std::filesystem::path& processLogFile(const std::string& prefix) {
    struct File {
        std::filesystem::path path;
        ~File() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    static const File file{[&] {
        auto path = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + ".log");
        std::filesystem::remove(path);
        trellin::setupLogging("file", "trace", path);
        return path;
    }()};
    return file.path;
}

}  // namespace testsupport
