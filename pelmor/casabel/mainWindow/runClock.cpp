/*
 * Keeps one replaceable clock in a function-local static, built on first use, and falls back to
 * std::chrono::steady_clock while it is empty.
 */
#include "pelmor/casabel/mainWindow/runClock.hpp"

#include <utility>

namespace pelmor::casabel {

namespace {
RunClock& installed() {
    static RunClock clock;
    return clock;
}
}  // namespace

std::chrono::steady_clock::time_point runClockNow() {
    const RunClock& clock = installed();
    return clock ? clock() : std::chrono::steady_clock::now();
}

void setRunClock(RunClock clock) { installed() = std::move(clock); }

}  // namespace pelmor::casabel
