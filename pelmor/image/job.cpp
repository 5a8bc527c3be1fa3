#include "pelmor/image/job.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>
#include <utility>

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "pelmor/image/coreShare.hpp"
#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/folderDescriptor.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/inputFile.hpp"
#include "pelmor/image/jpegDamage.hpp"
#include "pelmor/image/outputNaming.hpp"
#include "pelmor/image/temporaryFile.hpp"
#include "pelmor/image/textFieldsNote.hpp"
#include "pelmor/image/vipsErrorText.hpp"
#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"

namespace pelmor::image {
namespace {

// libvips' JPEG reader's lines, each a message of its decoder.
constexpr std::string_view kJpegLine = "VipsJpeg: ";

// A name from the pattern must stay inside the output folder: no root, and no ".." climbing
// above the folder at any point.
bool leavesFolder(const std::filesystem::path& name) {
    if (name.has_root_name() || name.has_root_directory()) {
        return true;
    }
    int depth = 0;
    for (const auto& part : name) {
        if (part == "..") {
            if (--depth < 0) {
                return true;
            }
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    return false;
}

// The one failure that streaming itself causes: a step read a line the loader had passed.
bool isOutOfOrderRead(const std::string& reason) { return reason.find("out of order read") != std::string::npos; }

int orientationOf(const vips::VImage& image) {
    if (vips_image_get_typeof(image.get_image(), VIPS_META_ORIENTATION) == 0) {
        return 1;
    }
    int orientation = 1;
    if (vips_image_get_int(image.get_image(), VIPS_META_ORIENTATION, &orientation) != 0) {
        return 1;
    }
    return orientation;
}

}  // namespace

class Job::Impl : public std::enable_shared_from_this<Job::Impl> {
public:
    struct ParkedFile {
        std::filesystem::path path;
        std::uint64_t index = 0;
    };

    Impl(std::vector<std::filesystem::path> inputsIn, std::vector<std::unique_ptr<Action>> actionsIn,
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

    void start(FileCallback fileCallback, SummaryCallback summaryCallback);
    void pause();
    void resume();
    void cancel();

    void runFile(const std::filesystem::path& path, std::uint64_t index, std::stop_token token);
    JobFileResult processFile(const std::filesystem::path& input, std::uint64_t index);
    std::optional<std::filesystem::path> claimOutput(const std::string& name);
    void sweepOnce();
    std::expected<std::filesystem::path, std::error_code> claimOutputFor(const std::filesystem::path& input,
                                                                         std::uint64_t index, std::int32_t width,
                                                                         std::filesystem::path& output,
                                                                         std::string& reason);
    std::filesystem::path uniqueOutputPath(const std::filesystem::path& name);
    void deliverResult(JobFileResult result);
    void finish();
    void postFile(std::filesystem::path path, std::uint64_t index);
    std::vector<ParkedFile> takePausedFiles();
    std::string buildOutputName(const std::filesystem::path& input, std::uint64_t index, std::int32_t width) const;

    std::error_code attemptFile(const std::filesystem::path& input, std::optional<std::filesystem::path>& candidate,
                                std::filesystem::path& output, std::uint64_t index, int threads, std::string& reason,
                                std::string& note, VipsErrorText& text);
    std::error_code processImage(const std::filesystem::path& input, bool mayStream, bool strictJpeg,
                                 const VipsErrorText& text, std::optional<std::filesystem::path>& candidate,
                                 std::filesystem::path& output, std::uint64_t index, int threads,
                                 std::string& reason, std::string& note, bool& streamed);
    LoadOptions planLoad(const vips::VImage& header, bool mayStream, bool strictJpeg) const;
    std::error_code writeInPlace(const vips::VImage& image, std::filesystem::path& target,
                                 const std::filesystem::path& input, const VipsErrorText* jpegWarnings,
                                 std::string& reason);
    std::string saverSuffix(const std::filesystem::path& input, const std::filesystem::path& target) const;

    std::vector<std::filesystem::path> inputs;
    std::vector<std::unique_ptr<Action>> actions;
    std::filesystem::path outputDir;
    std::string namingPattern;
    ConflictPolicy conflictPolicy;
    boost::asio::any_io_executor executor;
    std::optional<OutputFormat> outputFormat;
    std::string date;
    std::error_code outputDirError;
    // The output folder as it resolved at the start: every name of the run is looked up, created
    // and moved in it, wherever a link to it leads meanwhile.
    std::optional<FolderDescriptor> outputFolder;
    std::atomic<bool> swept{false};
    std::mutex claimMutex;
    // Each claimed output, with its name as the pattern gave it, relative to the output folder.
    std::map<std::filesystem::path, std::filesystem::path> patternNames;
    std::atomic<JobState> state{JobState::Idle};
    std::mutex pauseMutex;
    std::vector<ParkedFile> pausedFiles;
    std::stop_source stopSource;
    FileCallback onFile;
    SummaryCallback onSummary;
    std::atomic<std::uint64_t> remaining{0};
    std::atomic<std::uint64_t> succeeded{0};
    std::atomic<std::uint64_t> failed{0};
    std::atomic<std::uint64_t> skipped{0};
    CoreShare cores{static_cast<int>(std::thread::hardware_concurrency()), inputs.size()};
    // "{width}" is the processed image's: such names are built and claimed after the actions.
    bool nameAfterActions = false;
};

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
            deliverResult(std::move(result));
        }
    }
    if (remaining.fetch_sub(1) == 1) {
        finish();
    }
}

// The output name's own extension chooses the saver; a name without one (".png" alone) takes the
// format's or the input's.
std::string Job::Impl::saverSuffix(const std::filesystem::path& input, const std::filesystem::path& target) const {
    const std::filesystem::path extension = target.filename().extension();
    return extension.empty()
               ? outputExtension(input, outputFormat ? std::optional(outputFormat->format) : std::nullopt)
               : trellin::pathToUtf8(extension);
}

std::string Job::Impl::buildOutputName(const std::filesystem::path& input, std::uint64_t index,
                                       std::int32_t width) const {
    return outputFileName(namingPattern, input, index, width, date,
                          outputFormat ? std::optional(outputFormat->format) : std::nullopt);
}


JobFileResult Job::Impl::processFile(const std::filesystem::path& input, std::uint64_t index) {
    JobFileResult result{input, {}, {}, {}};
    if (outputDirError) {
        result.output = outputDir / input.filename();
        result.error = make_error_code(ErrorCode::OutputDirectoryFailed);
        return result;
    }
    std::optional<std::filesystem::path> candidate;
    if (!nameAfterActions) {
        auto claim = claimOutputFor(input, index, 0, result.output, result.reason);
        if (!claim) {
            result.error = claim.error();
            return result;
        }
        candidate = std::move(*claim);
    }

    const int threads = cores.take();
    const std::unique_ptr<CoreShare, std::function<void(CoreShare*)>> threadsBack(
        &cores, [threads](CoreShare* share) { share->giveBack(threads); });
    std::string reason;
    {
        // This file's libvips messages alone, however many files are inside libvips meanwhile.
        VipsErrorText text;
        result.error = attemptFile(input, candidate, result.output, index, threads, reason, result.note, text);
    }
    if (result.error && !reason.empty()) {
        TRELLIN_LOG_ERROR << "Job::processFile: " << input << ": " << result.error.message() << ": " << reason;
        result.reason = std::move(reason);
    }
    return result;
}

// One go at the file, with the attempts that its own failure calls for; the text is emptied
// before each further attempt.
std::error_code Job::Impl::attemptFile(const std::filesystem::path& input,
                                       std::optional<std::filesystem::path>& candidate, std::filesystem::path& output,
                                       std::uint64_t index, int threads, std::string& reason, std::string& note,
                                       VipsErrorText& text) {
    const auto run = [&](bool strictJpeg) {
        bool streamed = false;
        std::error_code error =
            processImage(input, true, strictJpeg, text, candidate, output, index, threads, reason, note, streamed);
        // Streaming is only an optimisation: a pipeline that turns out to read a line twice fails
        // while the pixels are computed, that is in the save, so that file is done again with
        // random access.
        if (streamed && error == ErrorCode::SaveFailed && isOutOfOrderRead(reason)) {
            text.clear();
            reason.clear();
            error =
                processImage(input, false, strictJpeg, text, candidate, output, index, threads, reason, note, streamed);
        }
        return error;
    };
    // A good file is decoded once. A JPEG read strictly stops at its decoder's first warning:
    // one that lost picture data fails the file at once; only when every warning so far lost
    // nothing is the rest of its data read through, to judge every warning of the file.
    std::error_code error = run(true);
    if (error != ErrorCode::LoadFailed && error != ErrorCode::SaveFailed) {
        return error;
    }
    bool harmless = false;
    for (const std::string& line : text.lines()) {
        if (!line.starts_with(kJpegLine)) {
            continue;
        }
        const std::string_view message = std::string_view(line).substr(kJpegLine.size());
        const JpegMessage judged = judgeJpegMessage(message);
        if (judged == JpegMessage::Lost) {
            reason = message;
            return make_error_code(ErrorCode::LoadFailed);
        }
        harmless = harmless || judged == JpegMessage::Harmless;
    }
    if (!harmless) {
        return error;
    }
    std::string openReason;
    auto file = InputFile::open(input, openReason);
    auto damage = file ? readJpegDamage(file->descriptor()) : std::nullopt;
    if (!damage) {
        return error;
    }
    if (!damage->lost.empty()) {
        reason = std::move(damage->lost);
        return make_error_code(ErrorCode::LoadFailed);
    }
    for (const std::string& warning : damage->harmless) {
        TRELLIN_LOG_WARNING << "Job::processFile: " << input << ": " << warning;
    }
    text.clear();
    reason.clear();
    return run(false);
}

// How to read the file: shrunk while decoding when the first step that does more than turn the
// image allows it, and streamed when every step reads top to bottom.
LoadOptions Job::Impl::planLoad(const vips::VImage& header, bool mayStream, bool strictJpeg) const {
    LoadOptions plan;
    plan.strictJpeg = strictJpeg;
    ImageShape shape{header.width(), header.height(), orientationOf(header)};
    for (const auto& action : actions) {
        if (auto turned = action->turnedShape(shape)) {
            shape = *turned;
            continue;
        }
        plan.shrink = action->loadShrink(shape.width, shape.height);
        break;
    }
    // Without any action the file streams straight from loader to saver.
    bool streams = mayStream;
    shape = ImageShape{header.width(), header.height(), orientationOf(header)};
    for (const auto& action : actions) {
        if (!streams) {
            break;
        }
        streams = action->streams(shape);
        shape = action->turnedShape(shape).value_or(shape);
    }
    plan.access = streams ? LoadAccess::Sequential : LoadAccess::Random;
    return plan;
}

std::error_code Job::Impl::processImage(const std::filesystem::path& input, bool mayStream, bool strictJpeg,
                                        const VipsErrorText& text, std::optional<std::filesystem::path>& candidate,
                                        std::filesystem::path& output, std::uint64_t index, int threads,
                                        std::string& reason, std::string& note, bool& streamed) {
    auto failedOutput = [&] { return candidate ? *candidate : outputDir / input.filename(); };
    // The header only: no pixel is decoded until the save, so reopening costs one more open.
    LoadOptions header;
    header.strictJpeg = strictJpeg;
    auto image = loadImage(input, header, reason);
    if (!image) {
        output = failedOutput();
        return image.error();
    }
    LoadOptions plan = planLoad(*image, mayStream, strictJpeg);
    streamed = plan.access == LoadAccess::Sequential;
    DecodeBudget::Reservation memory;
    if (!streamed) {
        memory = DecodeBudget::process().reserve(decodedBytes(*image, plan.shrink));
        plan.decodeInMemory = memory.held();
    }
    if (streamed || plan.shrink > 1 || plan.decodeInMemory) {
        image = loadImage(input, plan, reason);
        if (!image) {
            output = failedOutput();
            return image.error();
        }
    }
    for (const auto& action : actions) {
        if (const auto error = action->perform(*image)) {
            output = failedOutput();
            return error;
        }
    }
    if (!candidate) {
        auto claim = claimOutputFor(input, index, image->width(), output, reason);
        if (!claim) {
            return claim.error();
        }
        candidate = std::move(*claim);
    }
    // The number of libvips threads that compute this image's pixels.
    vips::VImage final = image->copy();
    final.set(VIPS_META_CONCURRENCY, threads);
    const std::error_code error = writeInPlace(final, *candidate, input, strictJpeg ? &text : nullptr, reason);
    output = *candidate;
    note = error ? std::string() : textFieldsNote(final, saverSuffix(input, output));
    return error;
}

// The image is saved to a temporary file beside the target and moved into place only once the
// save succeeded: libvips reads lazily, so the target may be the very input still being read, and a
// failed save must neither destroy an existing file nor leave a half-written one behind. Outside
// Overwrite the move never replaces a file that appeared after the claim: Rename takes the next
// free name, Skip reports the file skipped; target is the name finally written or refused. The
// temporary is written through the descriptor that created it, and every name is taken in the
// folder opened at the start: nothing in the output folder is opened by name after the claim.
std::error_code Job::Impl::writeInPlace(const vips::VImage& image, std::filesystem::path& target,
                                        const std::filesystem::path& input, const VipsErrorText* jpegWarnings,
                                        std::string& reason) {
    const std::string suffix = saverSuffix(input, target);
    if (!isSaverSuffix(suffix)) {
        reason = fmt::format("\"{}\" has no extension of a known file format", trellin::pathToUtf8(target.filename()));
        return make_error_code(ErrorCode::SaveFailed);
    }
    std::filesystem::path wanted;
    {
        std::lock_guard lock(claimMutex);
        wanted = patternNames.at(target);
    }
    std::optional<FolderDescriptor> subfolder;
    if (wanted.has_parent_path()) {
        auto opened = outputFolder->openBelow(wanted.parent_path());
        if (!opened) {
            reason = fmt::format("{}: {}", opened.error().message(), trellin::pathToUtf8(wanted.parent_path()));
            return make_error_code(ErrorCode::SaveFailed);
        }
        subfolder = std::move(*opened);
    }
    auto temporary = TemporaryFile::create(subfolder ? subfolder->get() : outputFolder->get(), suffix);
    if (!temporary) {
        reason = temporary.error().message();
        return make_error_code(ErrorCode::SaveFailed);
    }
    const SaveOptions options = outputFormat ? outputFormat->options : SaveOptions{};
    if (const auto error = saveImage(image, temporary->descriptor(), suffix, options, reason)) {
        // Written through its descriptor, the file goes unnamed in libvips' text.
        const std::string shown = trellin::pathToUtf8(target);
        if (reason.find(shown) == std::string::npos) {
            reason = reason.empty() ? shown : fmt::format("{}: {}", shown, reason);
        }
        return error;
    }
    // libvips' strict JPEG read can finish a save although its decoder warned, as its workers
    // happen to ask for the strips: such a file is judged by its warnings, never written as is.
    if (jpegWarnings != nullptr) {
        for (const std::string& line : jpegWarnings->lines()) {
            if (line.starts_with(kJpegLine)) {
                reason = line;
                return make_error_code(ErrorCode::SaveFailed);
            }
        }
    }
    for (;;) {
        const std::error_code moveError =
            temporary->moveTo(target.filename(), conflictPolicy == ConflictPolicy::Overwrite);
        if (!moveError) {
            return {};
        }
        if (moveError == std::errc::no_such_file_or_directory) {
            reason = "the file being saved was removed or replaced under its temporary name";
            return make_error_code(ErrorCode::SaveFailed);
        }
        if (moveError != std::errc::file_exists || conflictPolicy == ConflictPolicy::Overwrite) {
            reason = moveError.message();
            return make_error_code(ErrorCode::SaveFailed);
        }
        if (conflictPolicy == ConflictPolicy::Skip) {
            return make_error_code(ErrorCode::FileSkipped);
        }
        // Numbered afresh from the pattern's name, not from the number that was just lost.
        std::lock_guard lock(claimMutex);
        target = outputDir / uniqueOutputPath(wanted);
    }
}

// The file's output name, claimed under the conflict policy; without one, output names the file
// that was refused and the error says why (with a reason of its own for a name too long).
std::expected<std::filesystem::path, std::error_code> Job::Impl::claimOutputFor(const std::filesystem::path& input,
                                                                                std::uint64_t index,
                                                                                std::int32_t width,
                                                                                std::filesystem::path& output,
                                                                                std::string& reason) {
    const std::string name = buildOutputName(input, index, width);
    const std::filesystem::path relative = trellin::pathFromUtf8(name);
    if (leavesFolder(relative)) {
        output = outputDir / relative;
        return std::unexpected(make_error_code(ErrorCode::OutputOutsideDirectory));
    }
    if (std::any_of(relative.begin(), relative.end(), [](const auto& part) { return part.native().size() > 255; })) {
        output = outputDir / relative;
        reason = fmt::format("{}: {}", std::make_error_code(std::errc::filename_too_long).message(), name);
        return std::unexpected(make_error_code(ErrorCode::SaveFailed));
    }
    auto candidate = claimOutput(name);
    if (!candidate) {
        output = outputDir / relative;
        return std::unexpected(make_error_code(ErrorCode::FileSkipped));
    }
    return std::move(*candidate);
}

std::optional<std::filesystem::path> Job::Impl::claimOutput(const std::string& name) {
    std::lock_guard lock(claimMutex);
    const std::filesystem::path relative = trellin::pathFromUtf8(name);
    const std::filesystem::path candidate = outputDir / relative;
    const bool claimedHere = patternNames.contains(candidate);
    if (!claimedHere && !outputFolder->holds(relative)) {
        patternNames.emplace(candidate, relative);
        return candidate;
    }
    switch (conflictPolicy) {
    case ConflictPolicy::Skip: return std::nullopt;
    case ConflictPolicy::Overwrite:
        if (!claimedHere) {
            patternNames.emplace(candidate, relative);
            return candidate;
        }
        return outputDir / uniqueOutputPath(relative);
    case ConflictPolicy::Rename:
    default: return outputDir / uniqueOutputPath(relative);
    }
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
        if (!patternNames.contains(path) && !outputFolder->holds(numbered)) {
            patternNames.emplace(std::move(path), name);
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
