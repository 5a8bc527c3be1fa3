#pragma once

// The process's resident-memory high-water mark, and resetting it so that one stretch of work can be
// measured on its own (Linux: /proc/self/status VmHWM; writing 5 to clear_refs resets it).
#include <fstream>
#include <string>

namespace testsupport {

inline bool resetPeakMemory() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return static_cast<bool>(out.flush());
}

// Megabytes; 0 when the kernel does not say.
inline double peakMemoryMb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

}  // namespace testsupport
