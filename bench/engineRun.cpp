/*
 * Turns a pipeline's name into engine actions and runs one job over a list of files to its end.
 * The steps' settings are kept as plain data, from which the actions are created, and the job then
 * takes ownership of them. The job reports through callbacks, and the caller is held on a
 * condition variable until the summary has come.
 */
#include "engineRun.hpp"

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>

#include "pelmor/image/actionRegistry.hpp"

namespace bench {

std::vector<Step> pipelineSteps(const std::string& pipeline) {
    const Step resize{"Resize",
                      {{"mode", std::string("fit")},
                       {"width", 1600},
                       {"height", 1600},
                       {"dimensionsUnit", std::string("Pixels")},
                       {"resampling", std::string("Lanczos3")},
                       {"preventUpscale", false}}};
    const Step sharpen{"Sharpen", {{"sigma", 1.5}, {"amountUnit", std::string("Pixels")}}};
    const Step orient{"Auto-orient", {}};
    const Step convert{"Convert",
                       {{"format", std::string("JPEG")}, {"quality", 85}, {"lossless", false}, {"pngCompression", 6}}};
    if (pipeline == "full") {
        return {resize, sharpen, convert};
    }
    if (pipeline == "orient") {
        return {orient, resize, convert};
    }
    // Any name other than "full" and "orient" ends up here, not just "resize".
    return {resize, convert};
}

// The order of the steps is kept when one is left out. If the engine refuses them all, the result
// is empty.
std::vector<std::unique_ptr<pelmor::image::Action>> pipelineActions(const std::string& pipeline) {
    std::vector<std::unique_ptr<pelmor::image::Action>> actions;
    for (const auto& step : pipelineSteps(pipeline)) {
        auto action = pelmor::image::createAction(step.name, step.params);
        if (!action) {
            std::cerr << "note: " << step.name << " left out of \"" << pipeline << "\": " << action.error().message()
                      << '\n';
            continue;
        }
        actions.push_back(std::move(*action));
    }
    return actions;
}

pelmor::image::JobSummary runEngineJob(std::vector<std::unique_ptr<pelmor::image::Action>> actions,
                                       const std::filesystem::path& outDir,
                                       const std::vector<std::filesystem::path>& inputs,
                                       boost::asio::any_io_executor executor,
                                       std::function<void(const pelmor::image::JobFileResult&)> onFile) {
    // Declared before the job so that they are destroyed after it, as its callbacks refer to them.
    std::mutex mutex;
    std::condition_variable done;
    std::optional<pelmor::image::JobSummary> summary;
    pelmor::image::Job job(inputs, std::move(actions), outDir, "{name}-{counter}",
                           pelmor::image::ConflictPolicy::Overwrite, std::move(executor));
    job.start(
        [&](pelmor::image::JobFileResult result) {
            // Called without the mutex held, so an onFile that touches shared state must do its
            // own locking if the executor has several threads.
            if (onFile) onFile(result);
        },
        [&](pelmor::image::JobSummary result) {
            std::lock_guard lock(mutex);
            summary = result;
            // Notified under the lock, so the waiting thread cannot return and destroy the
            // condition variable while it is still in use here.
            done.notify_all();
        });
    std::unique_lock lock(mutex);
    // The predicate covers a summary that arrived before the wait began, as well as spurious
    // wake-ups.
    done.wait(lock, [&] { return summary.has_value(); });
    return *summary;
}

}  // namespace bench
