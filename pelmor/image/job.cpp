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

// The first file's task clears the leftovers, off the caller's thread; every other file waits for
// the sweep before it claims a name, which a killed run's empty claim may still hold, and it is
// over before the summary.
void Job::Impl::sweepOnce() {
    std::call_once(swept, [this] {
        if (outputFolder) {
            removeLeftoverTemporaries(outputFolder->get());
        }
    });
}

void Job::Impl::sweepBelow(const std::filesystem::path& relative) {
    const std::filesystem::path folder = relative.lexically_normal();
    const std::lock_guard lock(sweptBelowMutex);
    if (!outputFolder || folder == "." || !sweptBelow.insert(folder).second) {
        return;
    }
    if (auto below = outputFolder->openBelow(folder)) {
        removeLeftoverTemporaries(below->get());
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

// Under Skip a name that another file claimed while that file is still on its way is waited for:
// the name is this file's when that one fails and leaves nothing under it. Only a file that holds
// nothing yet waits (its name comes before its reads), for a file that is reading and waits for
// nothing it holds.
std::optional<std::filesystem::path> Job::Impl::claimOutput(const std::string& name, std::uint64_t index,
                                                            bool waitForPending) {
    std::unique_lock lock(claimMutex);
    const std::filesystem::path relative = trellin::pathFromUtf8(name);
    const std::filesystem::path candidate = outputDir / relative;
    Holding holding = holderOf(relative, index);
    // Ends once the other file settles its claim, which it does however its way ends, or at the run's stop.
    while (holding.holder == Holder::RunPending && conflictPolicy == ConflictPolicy::Skip && waitForPending) {
        const bool settled = claimSettled.wait(lock, stopSource.get_token(), [&] {
            const auto claim = claimed.find(candidate);
            return claim == claimed.end() || claim->second.settled;
        });
        if (!settled) {
            return std::nullopt;
        }
        holding = holderOf(relative, index);
    }
    if (holding.holder == Holder::None) {
        claimed[candidate] = Claim{index, false};
        return candidate;
    }
    switch (conflictPolicy) {
    case ConflictPolicy::Skip: return std::nullopt;
    case ConflictPolicy::Overwrite:
        if (holding.holder == Holder::Disk) {
            // Found by its identity, whatever other name it is asked for by.
            claimed[candidate] = Claim{index, false};
            held.add(*holding.identity, candidate, index);
            return candidate;
        }
        return outputDir / uniqueOutputPath(relative, index, true);
    case ConflictPolicy::Rename:
    default: return outputDir / uniqueOutputPath(relative, index, false);
    }
}

std::filesystem::path Job::Impl::claimNumbered(const std::filesystem::path& patternName, std::uint64_t index,
                                               int folder) {
    std::lock_guard lock(claimMutex);
    return outputDir / uniqueOutputPath(patternName, index, conflictPolicy == ConflictPolicy::Overwrite, folder);
}

// The first numbered form of the name (relative to the output folder) that the run holds in no
// way, and under Overwrite that the disk may hold (so that a run again replaces what the last one
// numbered), claimed; called with claimMutex held.
std::filesystem::path Job::Impl::uniqueOutputPath(const std::filesystem::path& name, std::uint64_t index,
                                                  bool replaceOnDisk, int folder) {
    const std::string stem = trellin::pathToUtf8(name.stem());
    const std::string extension = trellin::pathToUtf8(name.extension());
    const std::filesystem::path parent = name.parent_path();
    // Ends at the first number that neither the run's claims nor the folder's names hold: both are
    // finite, and the claims lock keeps the run's from growing meanwhile.
    for (std::uint64_t n = 1;; ++n) {
        std::filesystem::path numbered = parent / trellin::pathFromUtf8(fmt::format("{} ({}){}", stem, n, extension));
        const Holding holding = holderOf(numbered, index, folder);
        if (holding.holder == Holder::None || (holding.holder == Holder::Disk && replaceOnDisk)) {
            claimed[outputDir / numbered] = Claim{index, false};
            if (holding.identity) {
                held.add(*holding.identity, outputDir / numbered, index);
            }
            return numbered;
        }
    }
}

// Called with claimMutex held. A name on the disk is the run's when what it leads to is one of
// the run's files: another file's input that may still be unread, or an output or a found file
// of another claim under a name that the folder takes for the same one. The inputs are asked for
// once, when the first name is found on the disk.
Job::Impl::Holding Job::Impl::holderOf(const std::filesystem::path& relative, std::uint64_t index, int folder) {
    if (const auto claim = claimed.find(outputDir / relative); claim != claimed.end() && claim->second.index != index) {
        return Holding{claim->second.settled ? Holder::Run : Holder::RunPending, std::nullopt};
    }
    std::optional<FileIdentity> identity =
        folder < 0 ? outputFolder->identity(relative) : identityAt(folder, relative.filename());
    if (!identity) {
        return Holding{};
    }
    // The path that opens what was found, through the folder that it was found in.
    const std::filesystem::path opens =
        folder < 0 ? outputDir / relative
                   : std::filesystem::path(fmt::format("/proc/self/fd/{}", folder)) / relative.filename();
    if (!std::exchange(inputsKnown, true)) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (const auto input = identityOf(inputs[i])) {
                held.add(*input, inputs[i], i + 1);
            }
        }
    }
    const std::optional<std::uint64_t> owner = held.owner(*identity, opens, index, [this] {
        if (!inodesTell) {
            inodesTell = namesShareInodes(outputFolder->get());
        }
        return *inodesTell;
    });
    return Holding{owner && *owner != index ? Holder::Run : Holder::Disk, identity};
}

namespace {

// The claims' lock, unless the caller holds it already.
std::unique_lock<std::mutex> lockUnlessHeld(std::mutex& mutex, bool held) {
    return held ? std::unique_lock<std::mutex>() : std::unique_lock(mutex);
}

}  // namespace

std::unique_lock<std::mutex> Job::Impl::lockWhereMovesInSteps() {
    if (moves.load(std::memory_order_acquire) == Moves::InOneStep) {
        return {};
    }
    std::unique_lock lock(claimMutex);
    if (moves.load(std::memory_order_relaxed) == Moves::InOneStep) {
        lock.unlock();
    }
    return lock;
}

void Job::Impl::learnMoves(std::optional<bool> inSteps) {
    if (inSteps && moves.load(std::memory_order_relaxed) == Moves::Unknown) {
        moves.store(*inSteps ? Moves::InSteps : Moves::InOneStep, std::memory_order_release);
    }
}

void Job::Impl::holdOutput(int fd, const std::filesystem::path& output, std::uint64_t index, bool locked) {
    if (const auto identity = identityOf(fd)) {
        const auto lock = lockUnlessHeld(claimMutex, locked);
        held.add(*identity, output, index);
    }
}

// What a move that would not replace found is taken as this file's to replace unless it is
// another file's of the run: that one then keeps the name, whatever the policy says.
Job::Impl::Found Job::Impl::foundAtPlace(const std::filesystem::path& relative, std::uint64_t index, int folder,
                                         bool locked) {
    const auto lock = lockUnlessHeld(claimMutex, locked);
    const Holding holding = holderOf(relative, index, folder);
    if (!holding.identity) {
        return Found::Gone;
    }
    if (holding.holder != Holder::Disk) {
        return Found::Run;
    }
    held.add(*holding.identity, outputDir / relative, index);
    return Found::Replaceable;
}

std::error_code Job::Impl::replaceUnlessRun(const std::filesystem::path& relative, std::uint64_t index, int folder,
                                            const std::function<std::error_code()>& move, bool& run,
                                            bool locked) {
    const auto lock = lockUnlessHeld(claimMutex, locked);
    const Holding holding = holderOf(relative, index, folder);
    run = holding.holder != Holder::Disk && holding.holder != Holder::None;
    if (run) {
        return make_error_code(std::errc::file_exists);
    }
    if (holding.identity) {
        held.add(*holding.identity, outputDir / relative, index);
    }
    return move();
}

void Job::Impl::settleClaim(const std::filesystem::path& candidate, std::uint64_t index, bool kept) {
    {
        std::lock_guard lock(claimMutex);
        const auto claim = claimed.find(candidate);
        if (claim == claimed.end() || claim->second.index != index) {
            return;
        }
        if (kept) {
            claim->second.settled = true;
        } else {
            claimed.erase(claim);
        }
    }
    claimSettled.notify_all();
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
