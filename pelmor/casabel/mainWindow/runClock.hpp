#pragma once

#include <chrono>
#include <functional>

namespace pelmor::casabel {

// The clock that times a run for its summary: the steady clock, unless a test put its own in.
using RunClock = std::function<std::chrono::steady_clock::time_point()>;

std::chrono::steady_clock::time_point runClockNow();
// An empty clock puts the steady clock back. UI thread only.
void setRunClock(RunClock clock);

}  // namespace pelmor::casabel
