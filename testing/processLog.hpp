#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Reads the lines the process logged since the capture was made.
class LogCapture {
public:
    explicit LogCapture(const std::string& prefix) : file_(processLogFile(prefix)) {
        trellin::flushLogging();
        start_ = size();
    }

    std::vector<std::string> lines() const {
        trellin::flushLogging();
        std::ifstream in(file_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(start_));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    std::vector<std::string> linesContaining(const std::string& text) const {
        std::vector<std::string> out;
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos) out.push_back(line);
        return out;
    }

private:
    std::uintmax_t size() const {
        std::error_code ec;
        const auto s = std::filesystem::file_size(file_, ec);
        return ec ? 0 : s;
    }

    std::filesystem::path file_;
    std::uintmax_t start_ = 0;
};

}  // namespace testsupport
