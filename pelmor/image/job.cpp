#include "pelmor/image/job.hpp"

#include <chrono>
#include <exception>
#include <utility>

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/job/jobFile.hpp"
#include "pelmor/image/job/jobImpl.hpp"
#include "pelmor/image/outputNaming.hpp"
#include "pelmor/image/temporaryFile.hpp"
#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"

namespace pelmor::image {

Job::Impl::Impl(std::vector<std::filesystem::path> inputsIn, std::vector<std::unique_ptr<Action>> actionsIn,
                std::filesystem::path outputDirIn, std::string patternIn, ConflictPolicy policy,
                boost::asio::any_io_executor executorIn)
    : inputs(std::move(inputsIn)),
      actions(std::move(actionsIn)),
      outputDir(std::move(outputDirIn)),
      namingPattern(std::move(patternIn)),
      conflictPolicy(policy),
      executor(std::move(executorIn)) {
    nameAfterActions = namingPattern.find("{width}") != std::string::npos;
    for (const auto& action : actions) {
        if (auto format = action->outputFormat()) {
            outputFormat = *format;
        }
    }
}

void Job::Impl::start(FileCallback fileCallback, SummaryCallback summaryCallback) {
    JobState expected = JobState::Idle;
    if (!state.compare_exchange_strong(expected, JobState::Running)) {
        return;
    }
    onFile = std::move(fileCallback);
    onSummary = std::move(summaryCallback);
    remaining = inputs.size();
    if (inputs.empty()) {
        finish();
        return;
    }
    date = namingDate(std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()));
    std::filesystem::create_directories(outputDir, outputDirError);
    if (!outputDirError) {
        if (auto folder = FolderDescriptor::open(outputDir)) {
            outputFolder = std::move(*folder);
        } else {
            outputDirError = folder.error();
        }
    }

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        postFile(inputs[i], i + 1);
    }
}

void Job::Impl::pause() {
    JobState expected = JobState::Running;
    state.compare_exchange_strong(expected, JobState::Paused);
}

void Job::Impl::resume() {
    JobState expected = JobState::Paused;
    if (!state.compare_exchange_strong(expected, JobState::Running)) {
        return;
    }
    for (auto& file : takePausedFiles()) {
        postFile(std::move(file.path), file.index);
    }
}

void Job::Impl::cancel() {
    const JobState current = state.load();
    if (current == JobState::Idle || current == JobState::Finished) {
        return;
    }
    state.store(JobState::Cancelled);
    stopSource.request_stop();
    for (const auto& file : takePausedFiles()) {
        (void)file;
        if (remaining.fetch_sub(1) == 1) {
            finish();
        }
    }
}

void Job::Impl::postFile(std::filesystem::path path, std::uint64_t index) {
    boost::asio::post(executor, [self = shared_from_this(), path = std::move(path), index,
                                 token = stopSource.get_token()] { self->runFile(path, index, token); });
}

std::vector<Job::Impl::ParkedFile> Job::Impl::takePausedFiles() {
    std::lock_guard lock(pauseMutex);
    return std::exchange(pausedFiles, {});
}

// The first file's task clears the leftovers, off the caller's thread; it counts its file down
// only afterwards, so the sweep is over before the summary.
void Job::Impl::sweepOnce() {
    if (outputFolder && !swept.exchange(true)) {
        removeLeftoverTemporaries(outputFolder->get());
    }
}

void Job::Impl::runFile(const std::filesystem::path& path, std::uint64_t index, std::stop_token token) {
    if (!token.stop_requested()) {
        sweepOnce();
        {
            std::lock_guard lock(pauseMutex);
            if (state.load() == JobState::Paused) {
                pausedFiles.push_back(ParkedFile{path, index});
                return;
            }
        }
        if (!token.stop_requested()) {
            JobFileResult result;
            try {
                result = processFile(path, index);
            } catch (const std::exception& error) {
                TRELLIN_LOG_ERROR << "Job::runFile: " << path << ": " << error.what();
                result = JobFileResult{path, {}, make_error_code(ErrorCode::ProcessingThrew), {}};
            } catch (...) {
                TRELLIN_LOG_ERROR << "Job::runFile: " << path << ": unknown exception";
                result = JobFileResult{path, {}, make_error_code(ErrorCode::ProcessingThrew), {}};
            }
            // A file whose wait the stop ended counts as not begun.
            if (result.error != ErrorCode::Stopped) {
                deliverResult(std::move(result));
            }
        }
    }
    if (remaining.fetch_sub(1) == 1) {
        finish();
    }
}

std::string Job::Impl::buildOutputName(const std::filesystem::path& input, std::uint64_t index,
                                       std::int32_t width) const {
    return outputFileName(namingPattern, input, index, width, date,
                          outputFormat ? std::optional(outputFormat->format) : std::nullopt);
}

// Each file's way is its own; what it shares with the others stays here.
JobFileResult Job::Impl::processFile(const std::filesystem::path& input, std::uint64_t index) {
    return JobFile(*this, input, index).run();
}

std::optional<std::filesystem::path> Job::Impl::claimOutput(const std::string& name) {
    std::lock_guard lock(claimMutex);
    const std::filesystem::path relative = trellin::pathFromUtf8(name);
    const std::filesystem::path candidate = outputDir / relative;
    const bool claimedHere = claimed.contains(candidate);
    if (!claimedHere && !outputFolder->holds(relative)) {
        claimed.insert(candidate);
        return candidate;
    }
    switch (conflictPolicy) {
    case ConflictPolicy::Skip: return std::nullopt;
    case ConflictPolicy::Overwrite:
        if (!claimedHere) {
            claimed.insert(candidate);
            return candidate;
        }
        return outputDir / uniqueOutputPath(relative);
    case ConflictPolicy::Rename:
    default: return outputDir / uniqueOutputPath(relative);
    }
}

std::filesystem::path Job::Impl::claimNumbered(const std::filesystem::path& patternName) {
    std::lock_guard lock(claimMutex);
    return outputDir / uniqueOutputPath(patternName);
}

// The first free numbered form of the name (relative to the output folder), claimed; called with
// claimMutex held.
std::filesystem::path Job::Impl::uniqueOutputPath(const std::filesystem::path& name) {
    const std::string stem = trellin::pathToUtf8(name.stem());
    const std::string extension = trellin::pathToUtf8(name.extension());
    const std::filesystem::path folder = name.parent_path();
    for (std::uint64_t n = 1;; ++n) {
        std::filesystem::path numbered = folder / trellin::pathFromUtf8(fmt::format("{} ({}){}", stem, n, extension));
        std::filesystem::path path = outputDir / numbered;
        if (!claimed.contains(path) && !outputFolder->holds(numbered)) {
            claimed.insert(std::move(path));
            return numbered;
        }
    }
}

void Job::Impl::deliverResult(JobFileResult result) {
    if (result.error.value() == 0) {
        ++succeeded;
    } else if (result.error == ErrorCode::FileSkipped) {
        ++skipped;
    } else {
        ++failed;
    }
    if (!onFile) {
        return;
    }
    // The file is counted above whatever the callback does; a throwing callback must neither
    // report the file a second time nor end the worker thread.
    const std::filesystem::path input = result.input;
    try {
        onFile(std::move(result));
    } catch (const std::exception& error) {
        TRELLIN_LOG_ERROR << "Job::deliverResult: " << input << ": " << error.what();
    } catch (...) {
        TRELLIN_LOG_ERROR << "Job::deliverResult: " << input << ": unknown exception";
    }
}

void Job::Impl::finish() {
    JobState expected = JobState::Running;
    if (!state.compare_exchange_strong(expected, JobState::Finished)) {
        expected = JobState::Paused;
        state.compare_exchange_strong(expected, JobState::Finished);
    }
    if (!onSummary) {
        return;
    }
    try {
        onSummary(JobSummary{succeeded.load(), failed.load(), skipped.load()});
    } catch (const std::exception& error) {
        TRELLIN_LOG_ERROR << "Job::finish: " << error.what();
    } catch (...) {
        TRELLIN_LOG_ERROR << "Job::finish: unknown exception";
    }
}

Job::Job(std::vector<std::filesystem::path> inputs, std::vector<std::unique_ptr<Action>> actions,
         std::filesystem::path outputDir, std::string namingPattern, ConflictPolicy conflictPolicy,
         boost::asio::any_io_executor executor)
    : impl_(std::make_shared<Impl>(std::move(inputs), std::move(actions), std::move(outputDir),
                                   std::move(namingPattern), conflictPolicy, std::move(executor))) {}

Job::~Job() {
    impl_->cancel();
}

void Job::start(FileCallback onFile, SummaryCallback onSummary) {
    impl_->start(std::move(onFile), std::move(onSummary));
}

void Job::pause() {
    impl_->pause();
}

void Job::resume() {
    impl_->resume();
}

void Job::cancel() {
    impl_->cancel();
}

JobState Job::state() const {
    return impl_->state.load();
}

}  // namespace pelmor::image
