#pragma once

#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/tempDir.hpp"

extern char** environ;

namespace trellin::test {

struct ChildResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs one disabled test of a test program in a fresh process, so that process-wide state (the
// logger above all) starts empty. Extra environment entries are "NAME=value".
inline ChildResult runChildTest(const std::filesystem::path& program, const std::string& testName,
                                const std::filesystem::path& folder,
                                const std::vector<std::string>& extraEnvironment = {}) {
    const std::string outPath = (folder / (testName + ".out")).string();
    const std::string errPath = (folder / (testName + ".err")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> args = {program.string(), "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=" + testName};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env(extraEnvironment);
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    ChildResult result;
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = testsupport::readFile(outPath);
    result.err = testsupport::readFile(errPath);
    return result;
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

}  // namespace trellin::test
