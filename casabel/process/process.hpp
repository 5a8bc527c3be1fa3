#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace casabel {

std::int64_t currentProcessId();

// The folder of the system's own programs (System32 on Windows). Programs of the system are named
// by their full path in it, and every program started here runs with it as its current folder, so
// that nothing lying in a folder the caller happened to be started from is run in their place.
std::filesystem::path systemDirectory();

// Returns once the process has ended; an id of 0 or below, one beyond the system's 32 bits, or a
// process that cannot be opened (already ended, unknown, not accessible), returns at once.
void waitForProcessExit(std::int64_t processId);

// The program's exit code; -1 when it cannot be started or its exit code cannot be read.
std::int32_t runAndWait(const std::string& program, const std::vector<std::string>& arguments);

// Starts the program on its own, without the caller's console, and does not wait; the system
// error of a failed start.
std::error_code startDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace casabel
