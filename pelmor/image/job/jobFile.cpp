#include "pelmor/image/job/jobFile.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <ranges>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "pelmor/image/damage/gifCheck.hpp"
#include "pelmor/image/files/formatSignature.hpp"
#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/files/savedOrientation.hpp"
#include "pelmor/image/files/separatePlanesTiff.hpp"
#include "pelmor/image/files/storableName.hpp"
#include "pelmor/image/files/svgContent.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/job/failureWords.hpp"
#include "pelmor/image/job/jobImpl.hpp"
#include "pelmor/image/job/textFieldsNote.hpp"
#include "pelmor/image/jpeg/jpegDamage.hpp"
#include "pelmor/image/jpeg/jpegJudgement.hpp"
#include "pelmor/image/libvips/computedWithin.hpp"
#include "pelmor/image/libvips/threadConcurrency.hpp"
#include "pelmor/image/outputNaming.hpp"
#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"

namespace pelmor::image {
namespace {

// libvips' JPEG reader's lines, each a message of its decoder.
constexpr std::string_view kJpegLine = "VipsJpeg: ";

bool isJpegLine(const std::string& line) { return line.starts_with(kJpegLine); }

// The text's lines after its first `since`.
std::vector<std::string> linesSince(const VipsErrorText& text, std::size_t since) {
    std::vector<std::string> lines = text.lines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(since, lines.size())));
    return lines;
}

std::vector<std::string> decoderLines(const VipsErrorText& text) {
    std::vector<std::string> lines = text.lines();
    std::erase_if(lines, [](const std::string& line) { return !isJpegLine(line); });
    return lines;
}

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
bool isOutOfOrderRead(const VipsErrorText& text) { return text.contains("out of order read"); }

constexpr std::string_view kReplacedTemporary = "the file being saved was removed or replaced under its temporary name";
constexpr std::string_view kFolderGone = "the output folder is gone: it was removed during the run";
constexpr std::string_view kNameKeptTaken = "the output name was taken again at every try to move the file in";
// Each pass after the first is one that something outside the run, or a file of the run in
// another letter case, beat to the name: never this many in a run that only the program writes.
constexpr int kMostPlacings = 64;

// libvips' SVG loader is blocked with the other loaders of untrusted formats on purpose (see
// ensureVipsStarted), and its text then tells only of the loaders that format detection asked.
constexpr std::string_view kSvgWords = "The file is an SVG drawing, which Pelmor does not read";

// The loaded image, each of whose computations that fails marks `failed`: a step or a save that
// fails while the input's pixels are computed failed on the input, whatever the format.
vips::VImage markingFailures(const vips::VImage& image, std::shared_ptr<std::atomic<bool>> failed) {
    return computedWithin(image, [failed = std::move(failed)](const std::function<int()>& compute) {
        const int result = compute();
        if (result != 0) {
            failed->store(true);
        }
        return result;
    });
}

}  // namespace

JobFile::JobFile(Job::Impl& job, const std::filesystem::path& input, std::uint64_t index)
    : job_(job), input_(input), index_(index), stop_(job.stopSource.get_token()) {}

// However the file ended, thrown out of its way too, its claim is settled: a name that holds
// nothing of it is given back.
JobFile::~JobFile() {
    if (candidate_) {
        job_.settleClaim(*candidate_, index_, written_);
    }
}

JobFileResult JobFile::run() {
    JobFileResult result{input_, {}, {}, {}};
    if (job_.outputDirError) {
        result.output = job_.outputDir / input_.filename();
        result.error = make_error_code(ErrorCode::OutputDirectoryFailed);
        // The system's cause: "Permission denied", "Not a directory", "Read-only file system", …
        result.reason = job_.outputDirError.message();
        return result;
    }
    if (!job_.nameAfterActions) {
        if (const auto refused = claim(0)) {
            result.output = std::move(output_);
            result.error = refused;
            result.reason = std::move(reason_);
            result.details = std::move(details_);
            return result;
        }
    }

    threads_ = job_.cores.take();
    const std::unique_ptr<CoreShare, std::function<void(CoreShare*)>> threadsBack(
        &job_.cores, [threads = threads_](CoreShare* share) { share->giveBack(threads); });
    // The file's pipelines are built and computed on this thread for its share of the cores.
    const ThreadConcurrency concurrency(threads_);
    {
        // What a file holds, in the order it takes them: its turn at libvips' shared text (without
        // capture), then its decoder's memory (JpegCheck::of). It never waits for one while it
        // holds the other: its turn is set aside while it waits for memory, and its memory goes
        // back before it waits to go Alone. The run's stop ends every one of these waits.
        // This file's libvips messages alone, however many files are inside libvips meanwhile.
        VipsErrorText text(stop_);
        result.error = text.stopped() ? make_error_code(ErrorCode::Stopped) : readAndSave(text);
        if (result.error && reasonFromLibvips_ && !text.ownsReasons()) {
            // Without capture libvips' text held every file's lines: the file is done again with
            // its text Alone. No turn is waited for while the file holds its decoder's memory,
            // which the files it waits for may be waiting for: that goes back first.
            jpeg_.reset();
            planesMemory_ = {};
            const VipsErrorText::Alone alone(text);
            reason_.clear();
            details_.clear();
            result.error = text.stopped() ? make_error_code(ErrorCode::Stopped) : readAndSave(text);
            // Its reads are over: the memory goes back before the turn.
            jpeg_.reset();
            planesMemory_ = {};
        }
    }
    if (result.error == ErrorCode::Stopped) {
        return result;
    }
    result.output = std::move(output_);
    if (!result.error) {
        result.note = std::move(note_);
    }
    if (result.error && (!reason_.empty() || !details_.empty())) {
        TRELLIN_LOG_ERROR << "Job::processFile: " << input_ << ": " << result.error.message() << ": " << reason_
                          << (details_.empty() ? std::string() : fmt::format(" ({})", fmt::join(details_, "; ")));
        result.reason = std::move(reason_);
        result.details = std::move(details_);
    }
    return result;
}

// The file's output name, claimed under the conflict policy; refused, output_ names the file that
// was refused and the error says why (with a reason of its own for a name too long).
std::error_code JobFile::claim(std::int32_t width) {
    const std::string name = job_.buildOutputName(input_, index_, width);
    const std::filesystem::path relative = trellin::pathFromUtf8(name);
    if (leavesFolder(relative)) {
        output_ = job_.outputDir / relative;
        return make_error_code(ErrorCode::OutputOutsideDirectory);
    }
    if (std::any_of(relative.begin(), relative.end(), [](const auto& part) { return part.native().size() > 255; })) {
        output_ = job_.outputDir / relative;
        reason_ = fmt::format("{}: {}", std::make_error_code(std::errc::filename_too_long).message(), name);
        return make_error_code(ErrorCode::SaveFailed);
    }
    if (relative.has_parent_path()) {
        job_.sweepBelow(relative.parent_path());
    }
    // A name claimed before the reads may wait for another file's; one after them holds the
    // file's memory and turns, which the other may be waiting for.
    candidate_ = job_.claimOutput(name, index_, !job_.nameAfterActions);
    if (!candidate_) {
        output_ = job_.outputDir / relative;
        return make_error_code(stop_.stop_requested() ? ErrorCode::Stopped : ErrorCode::FileSkipped);
    }
    patternName_ = relative;
    return {};
}

// The file is opened once: every read of it, in every pass and the damage read, is of the file
// that the first read judged, whatever its name leads to meanwhile. A JPEG is first judged from
// its header (see JpegCheck). A good file is decoded once. A JPEG read strictly stops at its decoder's first warning, and its verdict decides whether it
// is read again tolerating them; every further read starts from an empty text.
std::error_code JobFile::readAndSave(VipsErrorText& text) {
    text_ = &text;
    reasonFromLibvips_ = false;
    if (!file_) {
        auto file = InputFile::open(input_, reason_);
        if (!file) {
            output_ = failedOutput();
            return file.error();
        }
        file_.emplace(std::move(*file));
    }
    // While it waits for its decoder's memory the file holds no turn at libvips' text.
    aside_ = [&text](const std::function<bool()>& wait) { return text.aside(wait); };
    jpeg_ = JpegCheck::of(file_->descriptor(), DecodeBudget::process(), stop_, aside_);
    if (jpeg_ && jpeg_->stopped()) {
        return make_error_code(ErrorCode::Stopped);
    }
    if (const auto refused = holdPlanesMemory(aside_)) {
        return refused;
    }
    if (jpeg_ && !jpeg_->refusal().empty()) {
        output_ = failedOutput();
        failInWords(jpeg_->refusal());
        return make_error_code(ErrorCode::LoadFailed);
    }
    // libvips' GIF reader shows damaged data as a whole picture: its codes are walked first.
    if (!jpeg_) {
        if (std::optional<GifDamage> damage = gifDamage(file_->descriptor())) {
            output_ = failedOutput();
            reason_ = std::move(damage->words);
            details_ = {std::move(damage->detail)};
            return make_error_code(ErrorCode::LoadFailed);
        }
    }
    {
        auto saved = read(true, text);
        const std::optional<std::error_code> verdict = judgeStrictRead(saved ? std::error_code{} : saved.error(), text);
        if (verdict) {
            return *verdict ? *verdict : place(*saved);
        }
    }
    startOver(text);
    auto saved = read(false, text);
    return saved ? place(*saved) : saved.error();
}

// A TIFF in separate planes holds a strip, or a row of tiles, of each plane while it decodes:
// that memory is waited for as a JPEG decoder's is, and a picture that needs more than the whole
// budget is refused before any of it is taken.
std::error_code JobFile::holdPlanesMemory(const DecodeBudget::Aside& aside) {
    if (jpeg_ || !isTiffLoader(loaderOfSignature(file_->descriptor(), {}))) {
        return {};
    }
    const std::optional<SeparatePlanesTiff::Memory> planes = SeparatePlanesTiff::memoryOf(*file_);
    if (!planes) {
        return {};
    }
    planesMemory_ = {};
    std::optional<DecodeBudget::Reservation> memory =
        DecodeBudget::process().reserveWaiting(planes->bytes, stop_, aside);
    if (!memory) {
        return make_error_code(ErrorCode::Stopped);
    }
    if (!memory->held()) {
        output_ = failedOutput();
        reason_ = planes->refusal();
        return make_error_code(ErrorCode::LoadFailed);
    }
    planesMemory_ = std::move(*memory);
    return {};
}

// Streaming is only an optimisation: a pipeline that turns out to read a line twice fails while
// the pixels are computed, that is in the save, so that file is done again with random access.
std::expected<TemporaryFile, std::error_code> JobFile::read(bool strictJpeg, VipsErrorText& text) {
    {
        auto saved = pass(true, strictJpeg, text);
        // Such a failure comes while the pixels are computed, where a loader's failure is the input's.
        const bool computing =
            !saved && (saved.error() == ErrorCode::SaveFailed || saved.error() == ErrorCode::LoadFailed);
        if (saved || plan_.access != LoadAccess::Sequential || !computing || !isOutOfOrderRead(text)) {
            return saved;
        }
    }
    startOver(text);
    return pass(false, strictJpeg, text);
}

// libvips can finish a save although its loader failed on one of the workers (a truncated PNG, now
// and then on a busy machine), the loader's line in the file's own text the only sign of it: the
// file is read once more, which fails as it should, and fails all the same when the line comes
// again; the temporary goes either way. Without a text of its own, a loader's line reported into
// libvips' shared text while the file was read, or a shared text that cannot tell, has the file
// done again alone.
std::expected<TemporaryFile, std::error_code> JobFile::pass(bool mayStream, bool strictJpeg, VipsErrorText& text) {
    for (int read = 0;; ++read) {
        const std::size_t since = text.lines().size();
        const std::size_t sharedSince = text.ownsReasons() ? 0 : VipsErrorText::sharedEnd();
        auto saved = passOnce(mayStream, strictJpeg);
        if (!saved && !toldByRace(true, since, text)) {
            return saved;
        }
        if (!saved) {
            oneThread_ = true;
            startOver(text);
            continue;
        }
        if (!text.ownsReasons()) {
            // Where the line may be anyone's, or the text cannot tell, the file is done again
            // alone (see run). libvips' JPEG reader, which decodes a TIFF's JPEG tiles, warns there
            // too, a line that fails a TIFF once it is the file's own (judgeStrictRead). The lines
            // that the engine's own checks of a decoder report are the file's in either text.
            const std::optional<std::vector<std::string>> shared = VipsErrorText::sharedLinesSince(sharedSince);
            if (!shared || fromLoader(*shared) || fromLoader(linesSince(text, since)) ||
                (tiffInput() && std::ranges::any_of(*shared, isJpegLine))) {
                reasonFromLibvips_ = true;
                saved = std::unexpected(make_error_code(ErrorCode::LoadFailed));
            }
            return saved;
        }
        if (!fromLoader(linesSince(text, since))) {
            return saved;
        }
        saved = std::unexpected(make_error_code(ErrorCode::LoadFailed));
        if (read > 0) {
            explain(IoFailure{}, since);
            return saved;
        }
        oneThread_ = oneThread_ || toldByRace(false, since, text);
        startOver(text);
    }
}

// Which of a TIFF's damaged strips or tiles its workers meet first, and which others they decode
// beside it before the computation stops, is their race, which the load and the cores decide: the
// reason would be whichever they met. Such a file is read again by one worker, which meets the
// picture's first damage in its order, every time.
bool JobFile::toldByRace(bool failed, std::size_t since, const VipsErrorText& text) const {
    if (!computed_ || oneThread_ || threads_ <= 1 || !text.ownsReasons() || !tiffInput()) {
        return false;
    }
    return !failed || fromLoader(linesSince(text, since));
}

// Another read of the file forgets what the last one said.
void JobFile::startOver(VipsErrorText& text) {
    text.clear();
    reason_.clear();
    details_.clear();
    reasonFromLibvips_ = false;
}

// One pass over the file, from its header to its save into a temporary file.
std::expected<TemporaryFile, std::error_code> JobFile::passOnce(bool mayStream, bool strictJpeg) {
    plan_ = LoadOptions{};
    computed_ = false;
    auto decoded = decode(mayStream, strictJpeg);
    if (!decoded) {
        output_ = failedOutput();
        return std::unexpected(decoded.error());
    }
    vips::VImage& image = decoded->image;
    for (const auto& action : job_.actions) {
        const std::size_t since = text_->lines().size();
        if (const auto error = action->perform(image)) {
            output_ = failedOutput();
            return std::unexpected(stepFailed(error, since));
        }
    }
    if (!candidate_) {
        if (const auto refused = claim(image.width())) {
            return std::unexpected(refused);
        }
    }
    // The number of libvips threads that compute this image's pixels.
    vips::VImage final = image.copy();
    final.set(VIPS_META_CONCURRENCY, oneThread_ ? 1 : threads_);
    computed_ = true;
    auto saved = save(final);
    output_ = *candidate_;
    return saved;
}

// How to read the file: shrunk while decoding when the first step that does more than turn the
// image allows it, and streamed when every step reads top to bottom.
LoadOptions JobFile::planLoad(const vips::VImage& header, bool mayStream, bool strictJpeg) const {
    LoadOptions plan;
    plan.strictJpeg = strictJpeg;
    // A JPEG is read tolerating its decoder's warnings only once it was judged whole.
    plan.jpegJudgedWhole = !strictJpeg;
    ImageShape shape{header.width(), header.height(), orientationOf(header)};
    for (const auto& action : job_.actions) {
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
    for (const auto& action : job_.actions) {
        if (!streams) {
            break;
        }
        streams = action->streams(shape);
        shape = action->turnedShape(shape).value_or(shape);
    }
    plan.access = streams ? LoadAccess::Sequential : LoadAccess::Random;
    return plan;
}

// The header first, which with the actions plans the decode; reading the file again costs a
// source of its own on the descriptor. Streamed, no pixel is decoded until the save; read with
// random access, the file is decoded whole here, into memory when the budget holds it.
std::expected<JobFile::Decoded, std::error_code> JobFile::decode(bool mayStream, bool strictJpeg) {
    LoadOptions headerOnly;
    headerOnly.strictJpeg = strictJpeg;
    headerOnly.jpegJudgedWhole = !strictJpeg;
    // The plan reads the pixels in order, decoded whole or streamed: the header of a file that
    // is no JPEG is read so too, and its image is the decode's. Its loader reads the file's
    // directory once less (libvips walks every page of a TIFF on each read).
    headerOnly.access = jpeg_ ? LoadAccess::Random : LoadAccess::Sequential;
    std::size_t since = text_->lines().size();
    IoFailure failure;
    auto header = loadImage(*file_, headerOnly, failure);
    if (!header) {
        explain(failure, since);
        if (holdsSvg(file_->descriptor())) {
            reason_ = kSvgWords;
            reasonFromLibvips_ = false;
        }
        return std::unexpected(header.error());
    }
    pages_ = pageCountOf(*header);
    plan_ = planLoad(*header, mayStream, strictJpeg);
    Decoded decoded;
    // Taken before the loader's first pixel, streamed or not. Such a file holds none of the budget
    // while it waits: its loader is neither a JPEG's nor a TIFF's.
    if (const std::uint64_t held = loaderHeldBytes(*header); held > 0) {
        std::optional<DecodeBudget::Reservation> memory =
            DecodeBudget::process().reserveWaiting(held, stop_, aside_);
        if (!memory) {
            return std::unexpected(make_error_code(ErrorCode::Stopped));
        }
        if (!memory->held()) {
            reason_ = tooLargeToDecode(static_cast<std::uint64_t>(header->width()),
                                       static_cast<std::uint64_t>(vips_image_get_page_height(header->get_image())));
            reasonFromLibvips_ = false;
            return std::unexpected(make_error_code(ErrorCode::LoadFailed));
        }
        decoded.loaderMemory = std::move(*memory);
    }
    const bool streamed = plan_.access == LoadAccess::Sequential;
    if (!streamed) {
        decoded.memory = DecodeBudget::process().reserve(decodedBytes(*header, plan_.shrink));
        plan_.decodeInMemory = decoded.memory.held();
        plan_.decodeWhole = true;
    }
    // Only a JPEG's plan may read it otherwise (shrunk) than its header did. Read again, the
    // header goes first: its source shares the descriptor's offset with the next one.
    const vips::VImage loaded =
        headerOnly.access == LoadAccess::Sequential && !shrinksOnLoad(*header) ? *header : vips::VImage();
    *header = vips::VImage();
    since = text_->lines().size();
    auto image = loaded.get_image() != nullptr ? decodedAsPlanned(loaded, plan_, failure)
                                               : loadImage(*file_, plan_, failure);
    if (!image) {
        explain(failure, since);
        return std::unexpected(image.error());
    }
    pixelsFailed_ = std::make_shared<std::atomic<bool>>(false);
    decoded.image = markingFailures(*image, pixelsFailed_);
    return decoded;
}

// The image is saved to a temporary file beside the output, which moves into place only once
// the save succeeded and the verdict allows it: libvips reads lazily, so the output may be the
// very input still being read, and a failed save must neither destroy an existing file nor leave
// a half-written one behind. The temporary is written through the descriptor that created it, in
// the folder opened at the start: nothing in the output folder is opened by name after the claim.
std::expected<TemporaryFile, std::error_code> JobFile::save(const vips::VImage& image) {
    const std::string suffix = saverSuffix();
    if (!isSaverSuffix(suffix)) {
        reason_ = fmt::format("\"{}\" has no extension of a known file format",
                              trellin::pathToUtf8(candidate_->filename()));
        return std::unexpected(make_error_code(ErrorCode::SaveFailed));
    }
    std::optional<FolderDescriptor> subfolder;
    if (patternName_.has_parent_path()) {
        auto opened = job_.outputFolder->openBelow(patternName_.parent_path());
        if (!opened) {
            reason_ = opened.error().message();
            details_ = {trellin::pathToUtf8(patternName_.parent_path())};
            return std::unexpected(make_error_code(ErrorCode::SaveFailed));
        }
        subfolder = std::move(*opened);
    }
    const int folder = subfolder ? subfolder->get() : job_.outputFolder->get();
    // Only Overwrite replaces a file; a new one may take the first page alone.
    if (job_.conflictPolicy == ConflictPolicy::Overwrite) {
        if (const auto error = refuseLosingPages(pages_, file_->descriptor(), folder, candidate_->filename(), reason_)) {
            return std::unexpected(error);
        }
    }
    // Without a name while it is written, where the file system allows: someone else who may write
    // the folder has nothing to swap until the move.
    auto temporary = TemporaryFile::createUnnamed(folder, suffix);
    if (!temporary) {
        reason_ = isRemovedFolder(folder)                                      ? std::string(kFolderGone)
                  : temporary.error() == std::errc::no_such_file_or_directory ? std::string(kReplacedTemporary)
                                                                               : temporary.error().message();
        return std::unexpected(make_error_code(ErrorCode::SaveFailed));
    }
    const SaveOptions options = job_.outputFormat ? job_.outputFormat->options : SaveOptions{};
    const std::size_t since = text_->lines().size();
    IoFailure failure;
    if (const auto error = saveImage(image, temporary->descriptor(), suffix, options, failure)) {
        const std::vector<std::string> reported = explain(failure, since);
        // The pixels are computed as they are saved: a loader that fails then fails the input.
        if (failure.cause.empty() && failure.words.empty() &&
            (failedLoading(reported, text_->warnings()) || pixelsFailed())) {
            return std::unexpected(make_error_code(ErrorCode::LoadFailed));
        }
        return std::unexpected(error);
    }
    // What the output could not keep, each said once.
    const std::array notes{textFieldsNote(image, suffix), pagesNote(pages_)};
    note_ = fmt::format("{}", fmt::join(notes | std::views::filter([](const std::string& note) { return !note.empty(); }), "; "));
    return temporary;
}

// The failure's reason in the user's words: the system's cause, the program's own words, or the
// words of libvips' lines that the failed call reported (after the first `since` lines of the
// file's text), which it returns; only these last came from libvips. The details keep every line
// of the file's text for the log.
std::vector<std::string> JobFile::explain(const IoFailure& failure, std::size_t since) {
    std::vector<std::string> lines = text_->lines();
    std::vector<std::string> own(lines.begin() + static_cast<std::ptrdiff_t>(std::min(since, lines.size())),
                                 lines.end());
    const std::vector<std::string> warnings = text_->warnings();
    reasonFromLibvips_ = failure.cause.empty() && failure.words.empty();
    if (!failure.cause.empty()) {
        reason_ = failure.cause;
    } else if (!failure.words.empty()) {
        reason_ = failure.words;
    } else if (lines.empty() && !failure.libvips.empty()) {
        // Without a text of its own libvips' shared text is all there is.
        const std::string words = failureWords(splitJoined(failure.libvips), warnings);
        reason_ = words.empty() ? failure.libvips : words;
    } else {
        reason_ = failureWords(own, warnings);
    }
    details_ = failure.cause.empty() ? std::move(lines) : withSystemCause(std::move(lines), failure.cause);
    // libpng says why in a warning alone: the log keeps it beside the lines.
    for (const std::string& warning : warnings) {
        if (std::find(details_.begin(), details_.end(), warning) == details_.end()) {
            details_.push_back(warning);
        }
    }
    return own;
}

// A step's failure carries libvips' reason too; one that came as the loader computed the step's
// pixels is the input's.
std::error_code JobFile::stepFailed(std::error_code error, std::size_t since) {
    const bool loading = failedLoading(explain(IoFailure{}, since), text_->warnings()) || pixelsFailed();
    return loading && error == ErrorCode::OperationFailed ? make_error_code(ErrorCode::LoadFailed) : error;
}

// The JPEG verdict on a strict read, which ended with the error (none when it was saved): the
// file as it was read, failed with its decoder's message that lost picture data, or nothing, to
// be read again tolerating its decoder's warnings once the whole of its data lost nothing.
std::optional<std::error_code> JobFile::judgeStrictRead(std::error_code error, const VipsErrorText& text) {
    // A save that failed for a reason of its own (a write the system refused) failed the output,
    // whatever else was said: libjpeg's saver reports in the same words as its decoder.
    if (error == ErrorCode::SaveFailed && !reasonFromLibvips_) {
        return error;
    }
    const std::vector<std::string> lines = decoderLines(text);
    if (!error) {
        if (lines.empty()) {
            return error;
        }
        // libvips' strict JPEG read can finish a save although its decoder warned, as its workers
        // happen to ask for the strips: such a file is judged by its warnings, never written as is.
        reason_ = lines.front().substr(kJpegLine.size());
        details_ = text.lines();
        reasonFromLibvips_ = false;
        error = make_error_code(ErrorCode::LoadFailed);
    }
    if (error != ErrorCode::LoadFailed && error != ErrorCode::SaveFailed) {
        return error;
    }
    // One warning that lost picture data fails the file at once; only when every warning so far
    // lost nothing is the rest of its data read through, to judge every warning of the file.
    bool harmless = false;
    for (const std::string& line : lines) {
        const std::string_view message = std::string_view(line).substr(kJpegLine.size());
        const JpegMessage judged = judgeJpegMessage(message);
        if (judged == JpegMessage::Lost) {
            reason_ = jpegLossWords(message);
            reasonFromLibvips_ = false;
            return make_error_code(ErrorCode::LoadFailed);
        }
        harmless = harmless || judged == JpegMessage::Harmless;
    }
    // Whatever the decoder said, the file failed while it was read.
    const std::error_code read = lines.empty() ? error : make_error_code(ErrorCode::LoadFailed);
    // Where libjpeg may not be reached into, libvips' strict read alone judges the file.
    if (!harmless || !jpeg_ || !judgesJpegDecoders()) {
        // The decoder's line in the user's words, kept in the details, or libvips' own text's where
        // the file's text has none; a file whose header did not read has no picture begun. A
        // saver's line, of no kind the words know, stands. libvips' JPEG reader decodes a TIFF's
        // JPEG tiles too: a TIFF's lines are told in its own words (failureWords).
        const bool tiff = tiffInput();
        if (tiff && read == ErrorCode::LoadFailed && !lines.empty()) {
            reason_ = failureWords(text.lines(), text.warnings(), true);
            reasonFromLibvips_ = false;
        } else if (read == ErrorCode::LoadFailed && (!lines.empty() || jpeg_)) {
            const std::string message = lines.empty() ? reason_ : lines.front().substr(kJpegLine.size());
            if (jpegLossWords(message, jpeg_.has_value()) != message) {
                // libvips' shared text may hold another file's words: such a file is still read
                // again alone.
                const bool fromLibvips = reasonFromLibvips_;
                failInWords(message, jpeg_.has_value());
                reasonFromLibvips_ = fromLibvips && lines.empty();
            }
        }
        return read;
    }
    // Cut inside its only scan, as its decoder found where the data ended: a read of all of it
    // would tell the same end.
    const auto fileEnd = [](const std::string& line) {
        return endsTheFile(std::string_view(line).substr(kJpegLine.size()));
    };
    if (!lines.empty() && std::ranges::all_of(lines, fileEnd) && file_ && text.cutInsideScan(file_->serial())) {
        failInWords(std::string(fileEndMessage()));
        return make_error_code(ErrorCode::LoadFailed);
    }
    const JpegDamage& damage = jpeg_->damage();
    if (!damage.lost.empty()) {
        failInWords(damage.lost);
        return make_error_code(ErrorCode::LoadFailed);
    }
    for (const std::string& warning : damage.harmless) {
        TRELLIN_LOG_WARNING << "Job::processFile: " << input_ << ": " << warning;
    }
    return std::nullopt;
}

bool JobFile::pixelsFailed() const { return pixelsFailed_ && pixelsFailed_->load(); }

bool JobFile::tiffInput() const {
    return !jpeg_ && file_ && isTiffLoader(loaderOfSignature(file_->descriptor(), {}));
}

// The reason of a JPEG whose data lost part of its picture, told by the decoder's message or the
// program's verdict: in the user's words, the decoder's own line kept in the details.
void JobFile::failInWords(const std::string& lost, bool pictureBegan) {
    reason_ = jpegLossWords(lost, pictureBegan);
    reasonFromLibvips_ = false;
    if (reason_ != lost &&
        std::find(details_.begin(), details_.end(), std::string(kJpegLine) + lost) == details_.end()) {
        details_.push_back(lost);
    }
}

// Outside Overwrite the move never replaces a file that appeared after the claim: Rename takes
// the next free name, Skip reports the file skipped; output_ is the name finally written or
// refused. Overwrite too moves without replacing first, and replaces only what is not another
// file's of the run: a folder that takes two names for one (letter case folded) would otherwise
// take two outputs into one file; such a file is numbered as a second claim is. Where the folder
// moves in steps (a claim of the name, then the move over it), the looks at the name and the move
// are one step to the run's other files, which never see the name empty or holding a bare claim
// in the midst of it. The claims lock is then the only one held across the move and its flushes:
// the move waits for no other lock, turn or memory (its file locks never block), so the other
// files' claims wait only for the disk. The move flushes the file to the disk before and its
// folder after, so that a success is one the disk holds; a failed flush fails the file with the
// system's reason. A success is only ever the file written here under the output name: a
// temporary replaced before or during its move fails the file, and leaves nothing of the other
// one under the output name.
std::error_code JobFile::place(TemporaryFile& temporary) {
    const bool overwrite = job_.conflictPolicy == ConflictPolicy::Overwrite;
    // Every look at the name goes through the folder that the file moves in, wherever that
    // folder was moved since the claim.
    const int folder = temporary.folder();
    job_.holdOutput(temporary.descriptor(), *candidate_, index_, false);
    // Ends at a move that succeeded or failed for good; a pass that found the name taken, or
    // emptied, after its look is done again only so often, and the run's stop ends it too.
    for (int pass = 0;; ++pass) {
        if (pass > 0 && stop_.stop_requested()) {
            return make_error_code(ErrorCode::Stopped);
        }
        if (pass == kMostPlacings) {
            output_ = *candidate_;
            reason_ = kNameKeptTaken;
            return make_error_code(ErrorCode::SaveFailed);
        }
        std::unique_lock steps = job_.lockWhereMovesInSteps();
        const bool locked = steps.owns_lock();
        const std::filesystem::path relative = patternName_.parent_path() / candidate_->filename();
        std::error_code moveError = temporary.moveTo(candidate_->filename(), false);
        if (locked) {
            job_.learnMoves(temporary.movesInSteps());
        }
        bool renumber = false;
        if (moveError == std::errc::file_exists && overwrite) {
            switch (job_.foundAtPlace(relative, index_, folder, locked)) {
            case Job::Impl::Found::Replaceable: moveError = temporary.moveTo(candidate_->filename(), true); break;
            case Job::Impl::Found::Run: renumber = true; break;
            case Job::Impl::Found::Gone: continue;
            }
        } else if (moveError && moveError != std::errc::no_such_file_or_directory && overwrite) {
            // A folder that neither moves without replacing nor links (FAT through FUSE).
            moveError = job_.replaceUnlessRun(
                relative, index_, folder, [&] { return temporary.moveTo(candidate_->filename(), true); }, renumber,
                locked);
        }
        if (locked) {
            steps.unlock();
        }
        output_ = *candidate_;
        written_ = !moveError || landed(temporary);
        if (!moveError) {
            output_ = whereWritten(temporary);
            return {};
        }
        // A USB stick's file system refuses a name it cannot store in words of its own (exFAT's
        // is that of a file gone).
        if (const auto words = unstorableNameWords(trellin::pathToUtf8(candidate_->filename()), moveError);
            words && !temporary.folderRemoved()) {
            reason_ = *words;
            return make_error_code(ErrorCode::SaveFailed);
        }
        if (moveError == std::errc::no_such_file_or_directory) {
            reason_ = temporary.folderRemoved() ? kFolderGone : kReplacedTemporary;
            return make_error_code(ErrorCode::SaveFailed);
        }
        if (!renumber && (moveError != std::errc::file_exists || overwrite)) {
            reason_ = moveError.message();
            return make_error_code(ErrorCode::SaveFailed);
        }
        if (job_.conflictPolicy == ConflictPolicy::Skip) {
            return make_error_code(ErrorCode::FileSkipped);
        }
        // Numbered afresh from the pattern's name, not from the number that was just lost.
        job_.settleClaim(*candidate_, index_, false);
        candidate_ = job_.claimNumbered(patternName_, index_, folder);
    }
}

// Whether the name leads to the file written here, after a move that failed: the move may have
// happened before its folder's flush failed.
bool JobFile::landed(const TemporaryFile& temporary) const {
    const auto written = identityOf(temporary.descriptor());
    const auto named = identityAt(temporary.folder(), candidate_->filename());
    return written && named && written->maybeSame(*named);
}

// The output's path, where its folder is now: one moved since the claim (a sync tool, a user
// tidying up) took the file along, and a success names where the file is.
std::filesystem::path JobFile::whereWritten(const TemporaryFile& temporary) const {
    const auto written = identityOf(temporary.descriptor());
    const auto named = identityOf(*candidate_);
    if (written && named && written->maybeSame(*named)) {
        return *candidate_;
    }
    const auto folder = currentPath(temporary.folder());
    return folder ? *folder / candidate_->filename() : *candidate_;
}

// The output name's own extension chooses the saver; a name without one (".png" alone) takes the
// format's or the input's.
std::string JobFile::saverSuffix() const {
    const std::filesystem::path extension = candidate_->filename().extension();
    return extension.empty() ? outputExtension(input_, job_.outputFormat ? std::optional(job_.outputFormat->format)
                                                                         : std::nullopt)
                             : trellin::pathToUtf8(extension);
}

std::filesystem::path JobFile::failedOutput() const {
    return candidate_ ? *candidate_ : job_.outputDir / input_.filename();
}

}  // namespace pelmor::image
