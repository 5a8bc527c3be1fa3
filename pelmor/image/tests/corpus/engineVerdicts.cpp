/*
 * Converts a set of JPEGs to PNG with the engine in one batch, then marks each output against the
 * twin file's picture as libjpeg decodes it. judgeByEngine writes the inputs, runs the conversion
 * and fills one verdict per file in parallel, in the order of the files given. Beside the engine's
 * verdict it records how libjpeg's own picture of the same bytes compares with the twin's, so the
 * two decoders can be held against each other.
 */
#include "pelmor/image/tests/corpus/engineVerdicts.hpp"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include <vips/vips8>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/tests/corpus/pngConversion.hpp"
#include "pelmor/image/tests/corpus/libjpegDecode.hpp"
#include "pelmor/image/tests/corpus/parallelFor.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image::corpus {
namespace {

namespace fs = std::filesystem;

Picture pngPicture(const fs::path& file) {
    return pictureFromImage(
        vips::VImage::new_from_file(file.c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)));
}

// Both limits are exclusive: a mean of exactly 0.5 with a largest difference of 32 is not yet
// visible.
bool visiblyWrong(double meanDifference, int maxDifference) { return meanDifference > 0.5 || maxDifference > 32; }

// The shape is checked first because the loop indexes both pictures by the twin's sample count.
// The outcome then follows from the largest and the mean difference: one sample off by 3 among 100
// gives a mean of 0.03 and PassedWrong, among 4 it gives 0.75 and PassedVisiblyWrong.
Verdict compare(const Picture& written, const Picture& twin) {
    Verdict verdict;
    if (written.width != twin.width || written.height != twin.height || written.bands != twin.bands) {
        verdict.outcome = Outcome::PassedVisiblyWrong;
        verdict.reason = "the output's size or bands differ from the twin's";
        verdict.maxDifference = 255;
        verdict.meanDifference = 255.0;
        return verdict;
    }
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < twin.samples.size(); ++i) {
        const int difference = std::abs(int{written.samples[i]} - int{twin.samples[i]});
        sum += static_cast<std::uint64_t>(difference);
        verdict.maxDifference = std::max(verdict.maxDifference, difference);
    }
    verdict.meanDifference = twin.samples.empty() ? 0.0 : static_cast<double>(sum) / static_cast<double>(twin.samples.size());
    verdict.outcome = verdict.maxDifference == 0 ? Outcome::PassedEqual
                      : visiblyWrong(verdict.meanDifference, verdict.maxDifference) ? Outcome::PassedVisiblyWrong
                                                                                    : Outcome::PassedWrong;
    return verdict;
}

// Only std::runtime_error means no picture; another exception goes on to the caller.
std::optional<Picture> libjpegPicture(const std::string& jpeg) {
    try {
        return decodeWithLibjpeg(jpeg);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// A whole file is decoded too, as its own twin: libjpeg alone reads every one, whatever the
// engine says.
Outcome libjpegOutcome(const CorpusJpeg& file, const std::optional<Picture>& twin) {
    if (file.bytes == file.twin) return twin ? Outcome::PassedEqual : Outcome::Failed;
    const std::optional<Picture> own = libjpegPicture(file.bytes);
    return own && twin ? compare(*own, *twin).outcome : Outcome::Failed;
}

}  // namespace

std::vector<Verdict> judgeByEngine(const std::vector<CorpusJpeg>& files, const fs::path& folder, std::size_t workers) {
    ensureVipsStarted();
    const fs::path in = folder / "in";
    const fs::path out = folder / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    std::vector<fs::path> inputs;
    for (const CorpusJpeg& file : files) {
        // inputs[i] stays in step with files[i], and its path string is the key the result is
        // looked up by.
        inputs.push_back(testsupport::writeFile(in / (file.name + ".jpg"), file.bytes));
    }
    const std::unordered_map<std::string, JobFileResult> results = convertToPng(inputs, out, workers);
    std::vector<Verdict> verdicts(files.size());
    parallelFor(files.size(), [&](std::size_t i) {
        const auto found = results.find(inputs[i].string());
        Verdict& verdict = verdicts[i];
        // A new Verdict is Failed, so the early returns set only the reason.
        if (found == results.end()) {
            verdict.reason = "the Job gave no result";
            return;
        }
        const JobFileResult& result = found->second;
        const std::optional<Picture> twin = libjpegPicture(files[i].twin);
        const Outcome libjpeg = libjpegOutcome(files[i], twin);
        // Set before the engine's error is looked at, so a file the engine refuses still carries
        // libjpeg's outcome.
        verdict.libjpeg = libjpeg;
        if (result.error) {
            verdict.reason = result.reason.empty() ? result.error.message() : result.reason;
            if (!result.details.empty()) verdict.reason += " [" + result.details.front() + "]";
            return;
        }
        // A twin libjpeg gives no picture of proves nothing: it stops the run.
        if (!twin) throw std::runtime_error("libjpeg gives no picture of the twin of " + files[i].name);
        verdict = compare(pngPicture(result.output), *twin);
        // compare returns a fresh Verdict with libjpeg at its default, so the value is put back.
        verdict.libjpeg = libjpeg;
        std::error_code ignored;
        fs::remove(result.output, ignored);
    });
    return verdicts;
}

}  // namespace pelmor::image::corpus
