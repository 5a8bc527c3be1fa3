/*
 * Runs a set of commands side by side and adds up what they cost, and looks a program up on the
 * PATH. The children are all started before the first is waited for, so they share the machine,
 * and the wall time runs from before the first start to after the last wait. A command that cannot
 * be started is counted as failed and the rest still run.
 */
#include "childProcess.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/childProcess.hpp"

namespace bench {

RunStats runAll(const std::vector<Command>& commands) {
    RunStats stats;
    const auto begin = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (const auto& command : commands) {
        const pid_t pid = testsupport::spawn(
            {.argv = command.argv, .environment = command.environment, .workingDir = command.workingDir});
        if (pid < 0) {
            std::cerr << "cannot start " << command.argv.front() << '\n';
            ++stats.failedProcesses;
            continue;
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child, where getrusage would lump the children
        // together.
        if (wait4(pid, &status, 0, &usage) < 0) {
            ++stats.failedProcesses;
            continue;
        }
        // Linux gives ru_maxrss in kilobytes: 204800 adds 200 MB.
        stats.peakRssMb += static_cast<double>(usage.ru_maxrss) / 1024.0;
        for (const timeval& time : {usage.ru_utime, usage.ru_stime}) {
            stats.cpuSeconds += static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
        }
        // Death by a signal counts as a failure as well as a nonzero exit status, and the child's
        // time and memory stay in the sums.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++stats.failedProcesses;
        }
    }
    stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return stats;
}

std::optional<std::string> findProgram(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
    std::string_view rest(path);
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace bench
