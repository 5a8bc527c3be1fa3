/*
 * Turns corpus files into verdicts by way of the disk: the files and the twins that differ from
 * them are written out, each set is converted to PNG in a run of its own, and the outputs are then
 * compared in parallel. A damaged file is also shown to netpbm's reader, whose answer is kept
 * beside the engine's and does not change the outcome. Both conversions must end before the
 * comparison starts, as it looks up their results by input path.
 */
#include "pelmor/image/tests/corpus/formatVerdicts.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

#include <vips/vips8>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/tests/corpus/parallelFor.hpp"
#include "pelmor/image/tests/corpus/pngConversion.hpp"
#include "testing/childProcess.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image::corpus {
namespace {

namespace fs = std::filesystem;

// One Job's results, its outputs in a folder made for them.
std::unordered_map<std::string, JobFileResult> convertedToPng(const std::vector<fs::path>& inputs, const fs::path& out,
                                                              std::size_t workers) {
    fs::create_directories(out);
    return convertToPng(inputs, out, workers);
}

// The picture's samples on an 8-bit scale, as doubles.
vips::VImage eightBit(const vips::VImage& image) {
    // Dividing by 257 maps the 16-bit range onto the 8-bit one, as 65535 / 257 = 255. Working in
    // doubles keeps fractions and lets a later subtraction go below zero.
    const bool wide = image.format() == VIPS_FORMAT_USHORT || image.format() == VIPS_FORMAT_SHORT;
    return wide ? image.cast(VIPS_FORMAT_DOUBLE) / 257.0 : image.cast(VIPS_FORMAT_DOUBLE);
}

// Either limit is enough: the mean catches a slight change all over, the maximum a strong one in a
// few samples that hardly moves the mean.
bool visiblyWrong(double meanDifference, double maxDifference) { return meanDifference > 0.5 || maxDifference > 32; }

void compare(FormatVerdict& verdict, const fs::path& written, const fs::path& twin) {
    const vips::VImage a = eightBit(vips::VImage::new_from_file(written.c_str()));
    const vips::VImage b = eightBit(vips::VImage::new_from_file(twin.c_str()));
    // Pictures of different shape have no matching samples, so both differences are set to the
    // full 8-bit range. A band gained or lost, such as transparency, counts here too.
    if (a.width() != b.width() || a.height() != b.height() || a.bands() != b.bands()) {
        verdict.outcome = Outcome::PassedVisiblyWrong;
        verdict.meanDifference = verdict.maxDifference = 255.0;
        return;
    }
    const vips::VImage difference = (a - b).abs();
    verdict.maxDifference = difference.max();
    verdict.meanDifference = difference.avg();
    // Equal means no sample differs at all; even a fraction of an 8-bit step makes it at least
    // PassedWrong.
    verdict.outcome = verdict.maxDifference == 0.0 ? Outcome::PassedEqual
                      : visiblyWrong(verdict.meanDifference, verdict.maxDifference) ? Outcome::PassedVisiblyWrong
                                                                                    : Outcome::PassedWrong;
}

std::string readerOf(const std::string& format) {
    return format == "png" ? "pngtopam" : format == "gif" ? "giftopnm" : "tifftopnm";
}

bool installed(const std::string& program) {
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        if (fs::exists(std::string(folder) + program)) return true;
    }
    return false;
}

// netpbm's reader of the format on the file: its failure or warnings, if any.
void askReader(FormatVerdict& verdict, const std::string& format, const fs::path& file, const fs::path& scratch,
               const std::string& stem) {
    const std::string reader = readerOf(format);
    // Looked up once per process and for all three readers together: where one is missing, no
    // format is asked about and readerTold stays false.
    static const bool present = installed("pngtopam") && installed("giftopnm") && installed("tifftopnm");
    if (!present) return;
    const testsupport::ChildOutcome outcome = testsupport::runToEnd({.argv = {reader, file.string()}}, scratch, stem);
    std::error_code ignored;
    for (const char* end : {".out", ".err"}) fs::remove(scratch / (stem + end), ignored);
    // The readers tell of what they write too ("tifftopnm: writing PGM file"): only a warning or
    // an error tells of the file.
    std::string said;
    for (std::size_t start = 0; start < outcome.err.size();) {
        // The min turns npos into the end of the text, so a last line without a newline is still
        // read.
        const std::size_t end = std::min(outcome.err.find('\n', start), outcome.err.size());
        std::string line = outcome.err.substr(start, end - start);
        std::string lower = line;
        // The unsigned char matters: std::tolower is undefined for negative values other than EOF,
        // which bytes of 0x80 or more can become.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Only the first line that matches is kept, in its original case; the lowered copy serves
        // the search alone.
        if (said.empty() && (lower.find("warning") != std::string::npos || lower.find("error") != std::string::npos ||
                             lower.find("bad") != std::string::npos || lower.find("premature") != std::string::npos ||
                             lower.find("corrupt") != std::string::npos)) {
            said = std::move(line);
        }
        start = end + 1;
    }
    verdict.readerTold = outcome.exitCode != 0 || !said.empty();
    // Without a matching line this is the first line of the error output, even when the reader had
    // no complaint, so readerTold must be checked before these words are taken as a warning.
    verdict.readerWords = !said.empty() ? said : outcome.err.substr(0, outcome.err.find('\n'));
}

}  // namespace

std::vector<FormatVerdict> judgeFormatsByEngine(const std::vector<CorpusFile>& files, const fs::path& folder,
                                                std::size_t workers) {
    // Comes first because compare uses libvips directly, from the threads of parallelFor.
    ensureVipsStarted();
    const fs::path in = folder / "in";
    const fs::path twins = folder / "twins";
    const fs::path scratch = folder / "scratch";
    for (const fs::path& made : {in, twins, scratch}) fs::create_directories(made);
    std::vector<fs::path> inputs;
    std::vector<fs::path> twinInputs;
    for (const CorpusFile& file : files) {
        inputs.push_back(testsupport::writeFile(in / file.name, file.bytes));
        // A whole file gets its own input path as its twin's path, and that equality is what marks
        // it as whole further down. Twins take the damaged file's name, so names must be unique
        // within `files`.
        twinInputs.push_back(file.bytes == file.twin ? inputs.back() : testsupport::writeFile(twins / file.name, file.twin));
    }
    const auto results = convertedToPng(inputs, folder / "out", workers);
    std::vector<fs::path> distinctTwins;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // One entry for each damaged file: two files damaged from the same original each have
        // their own copy converted.
        if (twinInputs[i] != inputs[i]) distinctTwins.push_back(twinInputs[i]);
    }
    // The outputs need a second folder because a twin has the same file name as its damaged file.
    const auto twinResults = convertedToPng(distinctTwins, folder / "twinsOut", workers);
    // Sized before the threads start, so each call writes only its own element and verdicts[i]
    // belongs to files[i].
    std::vector<FormatVerdict> verdicts(files.size());
    parallelFor(files.size(), [&](std::size_t i) {
        FormatVerdict& verdict = verdicts[i];
        const bool whole = twinInputs[i] == inputs[i];
        if (!whole) {
            // A reader that cannot read the whole twin either tells nothing of the damage.
            FormatVerdict twin;
            askReader(twin, files[i].format, twinInputs[i], scratch, "twin-reader-" + std::to_string(i));
            if (!twin.readerTold) askReader(verdict, files[i].format, inputs[i], scratch, "reader-" + std::to_string(i));
        }
        const auto found = results.find(inputs[i].string());
        // Returning early here, or on an error below, leaves the outcome at its default, Failed,
        // with only the reason filled in.
        if (found == results.end()) {
            verdict.reason = "the Job gave no result";
            return;
        }
        const JobFileResult& result = found->second;
        if (result.error) {
            verdict.reason = result.reason.empty() ? result.error.message() : result.reason;
            if (!result.details.empty()) verdict.reason += " [" + result.details.front() + "]";
            return;
        }
        if (whole) {
            // A whole file has no separate twin output, so the engine's PNG is held against
            // libvips' read of the input itself.
            compare(verdict, result.output, inputs[i]);
        } else {
            const auto twin = twinResults.find(twinInputs[i].string());
            // Without the twin's output there is nothing to judge by, so this throws instead of
            // blaming the damaged file. It is reached only when the damaged file itself converted.
            if (twin == twinResults.end() || twin->second.error) {
                throw std::runtime_error("the twin of " + files[i].name + " fails: " +
                                         (twin == twinResults.end() ? std::string("no result") : twin->second.reason));
            }
            compare(verdict, result.output, twin->second.output);
        }
    });
    return verdicts;
}

}  // namespace pelmor::image::corpus
