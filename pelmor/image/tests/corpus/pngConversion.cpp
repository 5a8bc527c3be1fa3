/*
 * Runs a Job over a list of files on a thread pool and waits for it, turning its callbacks into
 * one map of results. convertToPng() builds the single Convert action and leaves the rest to
 * runJob().
 */
#include "pelmor/image/tests/corpus/pngConversion.hpp"

#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "pelmor/image/actions/convertAction.hpp"
#include "trellin/async/threadPool.hpp"

namespace pelmor::image::corpus {

namespace fs = std::filesystem;

std::unordered_map<std::string, JobFileResult> convertToPng(const std::vector<fs::path>& inputs, const fs::path& out,
                                                            std::size_t workers) {
    auto convert = ConvertAction::create(
        {{"format", std::string("PNG")}, {"quality", 85}, {"lossless", false}, {"pngCompression", 1}});
    if (!convert) throw std::runtime_error("the Convert action is refused: " + convert.error().message());
    std::vector<std::unique_ptr<Action>> actions;
    // Pushed rather than listed in braces, since an initializer list would have to copy the
    // unique_ptr.
    actions.push_back(std::move(*convert));
    return runJob(inputs, std::move(actions), out, workers);
}

std::unordered_map<std::string, JobFileResult> runJob(const std::vector<fs::path>& inputs,
                                                      std::vector<std::unique_ptr<Action>> actions, const fs::path& out,
                                                      std::size_t workers) {
    // These three stand outside the block so that they outlive the pool and the job, whose
    // callbacks refer to them.
    std::unordered_map<std::string, JobFileResult> results;
    std::mutex mutex;
    std::promise<void> done;
    {
        trellin::ThreadPool pool{workers};
        Job job(inputs, std::move(actions), out, "{name}", ConflictPolicy::Overwrite, pool.poolExecutor());
        job.start(
            [&](JobFileResult result) {
                std::lock_guard lock(mutex);
                // The key is built before emplace moves the result. For an input listed twice, the
                // first result stays.
                results.emplace(result.input.string(), std::move(result));
            },
            [&](JobSummary) { done.set_value(); });
        done.get_future().wait();
    }
    return results;
}

}  // namespace pelmor::image::corpus
