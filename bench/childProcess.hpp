#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct RunStats {
    double seconds = 0.0;
    double peakRssMb = 0.0;  // the sum of every process's own peak
    double cpuSeconds = 0.0;  // user and system time of every process, less swayed by a busy machine
    int failedProcesses = 0;
};

struct Command {
    std::vector<std::string> argv;
    std::string workingDir;               // empty: this process's
    std::vector<std::string> environment;  // "NAME=value" set on top of this process's
};

// Starts every command at once (argument vectors, no shell) and waits for all of them.
RunStats runAll(const std::vector<Command>& commands);

// The program's full path when it is on the PATH.
std::optional<std::string> findProgram(std::string_view name);

}  // namespace bench
