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

    // Skips successes and files skipped because their output exists; logs every other failure
    // (the box only lists a few) and keeps its line "{file name} — {message}".
    void record(const pelmor::image::JobFileResult& result);

    std::mutex mutex;
    std::vector<std::string> lines;
    std::uint64_t failedCount = 0;
};

// The kept lines, each ended by a line break, then "…and {} more (the log file has the full list)"
// when more failed than were kept.
std::string formatFailureList(JobFailureLog& log);

}  // namespace pelmor::casabel
