#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/tempDir.hpp"

namespace casabel::update::test {

// A stand-in for the updater program: a script that records the arguments it was started with,
// one a line, into "arguments.txt" beside itself.
class RecordingUpdater {
public:
    explicit RecordingUpdater(const std::filesystem::path& folder)
        : program_(folder / "updater"), record_(folder / "arguments.txt") {
        testsupport::writeFile(program_,
                  "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")/arguments.txt\"\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
                  "mv \"$out.part\" \"$out\"\n");
        ::chmod(program_.c_str(), 0755);
    }

    const std::filesystem::path& program() const { return program_; }

    // The started script runs on its own; this waits (at most a minute) for its record.
    std::vector<std::string> arguments() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!std::filesystem::exists(record_) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> lines;
        std::istringstream in(testsupport::readFile(record_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    bool started() const { return std::filesystem::exists(record_) || std::filesystem::exists(record_.string() + ".part"); }

private:
    std::filesystem::path program_;
    std::filesystem::path record_;
};

}  // namespace casabel::update::test
