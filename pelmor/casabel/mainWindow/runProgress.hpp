#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace pelmor::casabel {

// The run time of the summary: "9.9s" below ten seconds, then "59s", "1m 00s", "62m 05s".
std::string formatElapsed(std::chrono::nanoseconds elapsed);

// Whether the report of file `done` of `total` shows on screen: the last file and every file that
// moves the whole percentage, so a run of any size repaints about a hundred times at most.
bool isProgressStep(std::size_t done, std::size_t total);

}  // namespace pelmor::casabel
