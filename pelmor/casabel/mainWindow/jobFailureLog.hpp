#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "pelmor/image/job.hpp"
#include "vistral/ui/controls/messageBox.hpp"

namespace vistral::ui {
class Window;
}

namespace pelmor::casabel {

// The failures of one run, shared by the workers that report files and the UI thread that shows
// them. Only the first few are kept for the box; the count covers them all.
struct JobFailureLog {
    static constexpr std::size_t kKeptLines = 15;

    // Skips successes and files skipped because their output exists, logging the note of a
    // success that has one; logs every other failure with its message, reason, output and details
    // (the box shows only a few, without the details) and keeps the first ones as entries of the
    // box's list: "{file name} — {message}: {reason}", where the name and any of the file's paths
    // in the reason are shortened in their middle when wider than a line, and the message and the
    // reason's own words stay whole.
    void record(const pelmor::image::JobFileResult& result);

    std::mutex mutex;
    std::vector<vistral::ui::MessageBox::ListEntry> entries;
    std::uint64_t failedCount = 0;
};

// The kept entries, then "…and {} more (the log file has the full list)" for the failures the box
// does not show, those it could not fit counted with those never kept.
vistral::ui::MessageBox::List failureList(JobFailureLog& log);

// The box "{count} file(s) failed" with the list, over the owner; returns once it is answered.
void showFailureBox(vistral::ui::Window* owner, JobFailureLog& log);

}  // namespace pelmor::casabel
