#pragma once

// One whole run of a Job on a worker pool, for tests that look only at what it wrote and reported.

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pelmor/image/job.hpp"
#include "trellin/async/threadPool.hpp"

namespace pelmor::image::test {

struct JobRun {
    std::vector<JobFileResult> results;
    JobSummary summary;
};

inline JobRun runJob(std::vector<std::filesystem::path> inputs, std::vector<std::unique_ptr<Action>> actions,
                     const std::filesystem::path& outputDir, ConflictPolicy policy,
                     const std::string& pattern = "{name}", std::size_t workers = 2) {
    JobRun run;
    std::mutex mutex;
    std::promise<JobSummary> summary;
    {
        trellin::ThreadPool pool{workers};
        Job job(std::move(inputs), std::move(actions), outputDir, pattern, policy, pool.poolExecutor());
        job.start(
            [&](JobFileResult result) {
                std::lock_guard lock(mutex);
                run.results.push_back(std::move(result));
            },
            [&](JobSummary done) { summary.set_value(done); });
        run.summary = summary.get_future().get();
    }
    return run;
}

template <class... Actions>
std::vector<std::unique_ptr<Action>> actionList(std::unique_ptr<Actions>... actions) {
    std::vector<std::unique_ptr<Action>> list;
    (list.push_back(std::move(actions)), ...);
    return list;
}

}  // namespace pelmor::image::test
