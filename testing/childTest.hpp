#pragma once

// A test program running one of its own tests in a child process, and reading what it logged.
#include <cctype>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/childProcess.hpp"

namespace testsupport {

// Runs one disabled test of a test program in a fresh process, so that process-wide state (the
// logger above all) starts empty. Extra environment entries are "NAME=value".
inline ChildOutcome runChildTest(const std::filesystem::path& program, const std::string& testName,
                                 const std::filesystem::path& folder,
                                 const std::vector<std::string>& extraEnvironment = {}) {
    return runToEnd({.argv = {program.string(), "--gtest_also_run_disabled_tests", "--gtest_filter=" + testName},
                     .environment = extraEnvironment},
                    folder, testName);
}

// What a child said on the line it began with the marker, after it; nothing when it said none.
inline std::optional<std::string> saidAfter(const std::string& out, std::string_view marker) {
    const std::size_t at = out.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + marker.size();
    return out.substr(from, out.find('\n', from) - from);
}

inline std::filesystem::path currentProgram() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

// The lines of a text that a logger wrote, each from its time stamp on. The test program's own
// output shares the stream and may come just before a log line on the same line.
inline std::vector<std::string> logLines(const std::string& text) {
    const std::string shape = "0000-00-00 00:00:00.000 [";
    auto stampAt = [&shape](const std::string& line, std::size_t at) {
        for (std::size_t k = 0; k < shape.size(); ++k) {
            const char c = line[at + k];
            if (shape[k] == '0' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[k]) return false;
        }
        return true;
    };
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        for (std::size_t at = 0; at + shape.size() <= line.size(); ++at) {
            if (stampAt(line, at)) {
                lines.push_back(line.substr(at));
                break;
            }
        }
    }
    return lines;
}

}  // namespace testsupport
