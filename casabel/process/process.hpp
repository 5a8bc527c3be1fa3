#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace casabel {

std::int64_t currentProcessId();

// Returns once the process has ended; an id of 0 or below, or a process that cannot be opened
// (already ended, unknown, not accessible), returns at once.
void waitForProcessExit(std::int64_t processId);

// The program's exit code; -1 when it cannot be started or its exit code cannot be read.
std::int32_t runAndWait(const std::string& program, const std::vector<std::string>& arguments);

// Starts the program on its own, without the caller's console, and does not wait; the system
// error of a failed start.
std::error_code startDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace casabel
