/*
 * Formats a run's elapsed time and decides which files' progress is shown, without keeping any
 * state.
 */
#include "pelmor/casabel/mainWindow/runProgress.hpp"

#include <cstdint>

#include <fmt/format.h>

namespace pelmor::casabel {

std::string formatElapsed(std::chrono::nanoseconds elapsed) {
    const std::int64_t t = elapsed.count();
    if (t < 10'000'000'000) {
        return fmt::format("{:.1f}s", static_cast<double>(t / 1'000'000) / 1000.0);
    }
    const std::int64_t minutes = t / 60'000'000'000;
    // 3725 seconds are 62 minutes, leaving 3725 - 3720 = 5: "62m 05s".
    const std::int64_t seconds = t / 1'000'000'000 - 60 * minutes;
    return minutes != 0 ? fmt::format("{}m {:02}s", minutes, seconds) : fmt::format("{}s", seconds);
}

bool isProgressStep(std::size_t done, std::size_t total) {
    if (total == 0 || done == total) {
        return true;
    }
    // Of 250 files, file 3 moves 0 to 1 percent and shows; file 4 stays at 1.
    return (100 * done - 100) / total != 100 * done / total;
}

}  // namespace pelmor::casabel
