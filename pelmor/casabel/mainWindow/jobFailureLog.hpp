#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "pelmor/image/job.hpp"

namespace pelmor::casabel {

// The failures of one run, shared by the workers that report files and the UI thread that shows
// them. Only the first few lines are kept; the count covers them all.
struct JobFailureLog {
    static constexpr std::size_t kKeptLines = 15;
    // How many lines of the smallest message box a shown reason may fill.
    static constexpr float kReasonLines = 3;

    // Skips successes and files skipped because their output exists, logging the note of a
    // success that has one; logs every other failure with its message, reason, output and details
    // (the box only lists a few, without the details) and keeps its line "{file name} — {message}"
    // and its reason.
    void record(const pelmor::image::JobFileResult& result);

    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> reasons;  // the engine's reason of each kept line, empty when it gave none
    std::uint64_t failedCount = 0;
};

// The kept lines, each followed by ": " and its reason when there is one, shortened to kReasonLines
// lines of the message box, and ended by a line break; then "…and {} more (the log file has the full
// list)" when more failed than were kept. UI thread: the reasons are measured in the box's font.
std::string formatFailureList(JobFailureLog& log);

}  // namespace pelmor::casabel
