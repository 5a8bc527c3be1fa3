#pragma once

// One whole run of a Job on a worker pool, for tests that look only at what it wrote and reported.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "trellin/async/threadPool.hpp"

namespace pelmor::image::test {

struct JobRun {
    std::vector<JobFileResult> results;
    JobSummary summary;
};

// `beforeStart` is given the job before it starts (a test that stops it from another thread).
inline JobRun runJob(std::vector<std::filesystem::path> inputs, std::vector<std::unique_ptr<Action>> actions,
                     const std::filesystem::path& outputDir, ConflictPolicy policy,
                     const std::string& pattern = "{name}", std::size_t workers = 2,
                     const std::function<void(Job&)>& beforeStart = {}) {
    JobRun run;
    std::mutex mutex;
    std::promise<JobSummary> summary;
    {
        trellin::ThreadPool pool{workers};
        Job job(std::move(inputs), std::move(actions), outputDir, pattern, policy, pool.poolExecutor());
        if (beforeStart) beforeStart(job);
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

// The run's result of the input; a test failure where the run reported none.
inline const JobFileResult& resultOf(const JobRun& run, const std::filesystem::path& input) {
    for (const JobFileResult& result : run.results) {
        if (result.input == input) return result;
    }
    static const JobFileResult none{};
    ADD_FAILURE() << "no result for " << input;
    return none;
}

// Names the output format and leaves the picture as it is.
class FormatOnlyAction : public Action {
public:
    explicit FormatOnlyAction(OutputFormat format) : format_(format) {}
    std::error_code perform(vips::VImage&) override { return {}; }
    ActionMeta meta() override { return {"Convert", {}, "", "", ""}; }
    ParamMap params() override { return {}; }
    std::optional<OutputFormat> outputFormat() const override { return format_; }
    bool streams(const ImageShape&) const override { return true; }

private:
    OutputFormat format_;
};

// Each input's picture told by its size, of its own in the run.
using PictureSizes = std::map<std::filesystem::path, std::pair<int, int>>;

// The successes of the run whose output does not hold their own input's picture: a picture lost
// each (an input read after another's output replaced it, or two outputs in one file).
// `opens` gives the path that opens an output as its folder finds it.
inline std::vector<JobFileResult> picturesLost(
    const JobRun& run, const PictureSizes& sizes,
    const std::function<std::filesystem::path(const std::filesystem::path&)>& opens = {}) {
    std::vector<JobFileResult> lost;
    for (const JobFileResult& result : run.results) {
        if (result.error) {
            continue;
        }
        auto written = loadImage(opens ? opens(result.output) : result.output);
        if (!written || sizes.at(result.input) != std::pair(written->width(), written->height())) {
            lost.push_back(result);
        }
    }
    return lost;
}

template <class... Actions>
std::vector<std::unique_ptr<Action>> actionList(std::unique_ptr<Actions>... actions) {
    std::vector<std::unique_ptr<Action>> list;
    (list.push_back(std::move(actions)), ...);
    return list;
}

}  // namespace pelmor::image::test
