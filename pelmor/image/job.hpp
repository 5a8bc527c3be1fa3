#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "pelmor/image/action.hpp"
#include "pelmor/image/conflictPolicy.hpp"

namespace pelmor::image {

enum class JobState : std::int32_t { Idle = 0, Running = 1, Paused = 2, Cancelled = 3, Finished = 4 };

struct JobFileResult {
    std::filesystem::path input;
    std::filesystem::path output;
    std::error_code error;  // zero on success; FileSkipped means skipped
    // Of a failure: why, in the words a user reads (one plain sentence, or the system's cause as
    // "No space left on device"), never a path nor libvips' internals; empty when nothing said why.
    std::string reason;
    std::string note{};  // of a success: what the output could not keep; empty otherwise
    // Of a failure: what only the log keeps, libvips' own lines and the paths.
    std::vector<std::string> details{};
};

struct JobSummary {
    std::uint64_t succeeded = 0;
    std::uint64_t failed = 0;
    std::uint64_t skipped = 0;
};

// Runs one pipeline over a list of files, one task per file on the given executor. The callbacks
// run on worker threads (the summary also on the thread of start or cancel) and may run after the
// job object is gone; the owner makes them safe for that.
class Job {
public:
    using FileCallback = std::function<void(JobFileResult)>;
    using SummaryCallback = std::function<void(JobSummary)>;

    Job(std::vector<std::filesystem::path> inputs, std::vector<std::unique_ptr<Action>> actions,
        std::filesystem::path outputDir, std::string namingPattern, ConflictPolicy conflictPolicy,
        boost::asio::any_io_executor executor);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    void start(FileCallback onFile, SummaryCallback onSummary);
    void pause();
    void resume();
    void cancel();

    JobState state() const;

    class Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace pelmor::image
