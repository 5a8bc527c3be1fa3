// The engine's reasons for damaged files of every format but JPEG, over a corpus made from a seed:
// how many failures carry no reason, a false "is not a known file format" for a file that begins
// as one, or a library's own words (a routine, chunk or box name) as the reason; and each format's
// most frequent reasons.
//
//   damagedSweep [--per-format N] [--seed S] [--workers W] [--list FILE] [--keep DIR]
//
// --list writes each file's form, damage, verdict and reason, a line each, into FILE; --keep
// writes the damaged files into DIR.
//
//   damagedSweep --judge FILE...
//
// converts the files given instead, each one's verdict, reason and details a line each.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/corpus/damagedPictures.hpp"
#include "pelmor/image/tests/corpus/pngConversion.hpp"
#include "testing/tempDir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pelmor::image;

// An empty list or keep path turns that output off.
struct Options {
    std::size_t perFormat = 1000;
    std::uint64_t seed = 1;
    std::size_t workers = 6;
    fs::path list;
    fs::path keep;
};

// Arguments are read in pairs of a flag and its value. An unknown flag prints the usage and ends
// the program with status 2.
Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--per-format") options.perFormat = std::stoul(value);
        else if (flag == "--seed") options.seed = std::stoull(value);
        else if (flag == "--workers") options.workers = std::stoul(value);
        else if (flag == "--list") options.list = value;
        else if (flag == "--keep") options.keep = value;
        else {
            std::fprintf(stderr, "usage: damagedSweep [--per-format N] [--seed S] [--workers W] [--list FILE] [--keep DIR]\n");
            std::exit(2);
        }
    }
    return options;
}

// Gives "tiff" the suffix .tif and "heif" .heic, and others their own name, as "png" gives .png.
std::string extensionOf(const std::string& format) {
    return format == "tiff" ? ".tif" : format == "heif" ? ".heic" : "." + format;
}

// The first of a library's own words in the reason: a routine (a name with "()" or "_", or a
// CamelCase one), a PNG chunk's name, a HEIF box's, or a library's; empty when there is none.
std::string libraryWords(const std::string& reason) {
    // Three shapes count as a routine: a name with "()" or an underscore, as png_read_row; two or
    // more capitals running into small letters, as TIFFReadDirectory; and small letters followed
    // by a capital, as readTile. "JPEG" or a word with just its first letter capital does not
    // match. Being static, the patterns are compiled once.
    static const std::regex kRoutine(R"([A-Za-z0-9]+(\(\)|_[A-Za-z0-9_]+)|\b[A-Z]{2,}[a-z]+[A-Za-z]*\b|\b[a-z]+[A-Z][A-Za-z]*\b)");
    // Matches whole words and minds case: "tag" is found in "bad tag" but not in "stage", and
    // "Strip" and "strip" need an entry each.
    static const std::regex kNames(
        R"(\b(IHDR|PLTE|IDAT|IEND|tRNS|gAMA|cHRM|iCCP|tEXt|zTXt|iTXt|bKGD|pHYs|sBIT|hIST|tIME|eXIf|acTL|fcTL|fdAT|)"
        R"(iloc|ftyp|meta|ipma|iprp|ipco|ispe|hvcC|av1C|pixi|mdat|iinf|infe|iref|pitm|colr|irot|imir|auxC|box|)"
        R"(libtiff|libheif|libpng|libwebp|libnsgif|nsgif|cgif|vips|plugin|scanline|ZSTD|ZLib|Strip|strip|EOI|)"
        R"(Unspecified|TIFF directory|not yet in table|tag|Predictor|offsetsize|IFD|codec)\b)");
    std::smatch match;
    // The names are tried first, so a reason holding both a name and a routine is reported by the
    // name.
    if (std::regex_search(reason, match, kNames) || std::regex_search(reason, match, kRoutine)) {
        return match.str();
    }
    return {};
}

// The counts for one format. empty, falseUnknown and library are parts of failed that do not
// overlap, as a failure goes into one of them at most. reasons counts all failures, those with an
// empty reason under the empty string.
struct Tally {
    std::size_t files = 0;
    std::size_t failed = 0;
    std::size_t empty = 0;
    std::size_t falseUnknown = 0;
    std::size_t library = 0;
    std::map<std::string, std::size_t> reasons;
    std::vector<std::string> examples;
};

}  // namespace

namespace {

// The results in the inputs' order.
std::vector<JobFileResult> convertedInOrder(const std::vector<fs::path>& inputs, const fs::path& out,
                                            std::size_t workers) {
    // The map is keyed by the input path's string, which restores the order that the map itself
    // does not keep. Inputs must be distinct, since a result is moved out when its path comes up.
    std::unordered_map<std::string, JobFileResult> byInput = corpus::convertToPng(inputs, out, workers);
    std::vector<JobFileResult> results;
    for (const fs::path& input : inputs) results.push_back(std::move(byInput[input.string()]));
    return results;
}

// Prints the verdicts and returns 0 whether the files passed or failed. The file names start after
// the program's name and the --judge flag.
int judge(int argc, char** argv) {
    std::vector<fs::path> inputs(argv + 2, argv + argc);
    for (fs::path& input : inputs) input = fs::absolute(input);
    const testsupport::TempDir dir;
    for (const JobFileResult& result : convertedInOrder(inputs, dir / "out", 2)) {
        std::printf("%s\t%s\t%s", result.input.filename().c_str(), result.error ? "failed" : "passed",
                    result.reason.c_str());
        for (const std::string& line : result.details) std::printf("\t%s", line.c_str());
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // --judge is recognised only as the first argument, and the sweep's own flags are then not
    // parsed.
    if (argc > 1 && std::string_view(argv[1]) == "--judge") {
        ensureVipsStarted();
        return judge(argc, argv);
    }
    const Options options = parse(argc, argv);
    ensureVipsStarted();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<corpus::DamagedPicture> files = corpus::damagedPictures(options.seed, options.perFormat);
    const testsupport::TempDir dir;
    fs::create_directories(dir / "in");
    std::vector<fs::path> inputs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The file is named by its position in files, so "17.tif" in the --keep folder is the one
        // that the list and the examples call 17.tif.
        inputs.push_back(dir / "in" / (std::to_string(i) + extensionOf(files[i].format)));
        // The temporary stream is closed at the end of the statement, so the bytes are written out
        // before the conversion opens the file.
        std::ofstream(inputs.back(), std::ios::binary) << files[i].bytes;
    }
    // Copied before the conversion starts, so the damaged files are there even if the run does not
    // reach its end.
    if (!options.keep.empty()) {
        fs::create_directories(options.keep);
        for (const fs::path& input : inputs) fs::copy_file(input, options.keep / input.filename(), fs::copy_options::overwrite_existing);
    }
    std::printf("made %zu files in %.1fs\n", files.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

    const auto runStart = std::chrono::steady_clock::now();
    const std::vector<JobFileResult> results = convertedInOrder(inputs, dir / "out", options.workers);
    std::printf("ran in %.1fs\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count());

    std::ofstream list;
    if (!options.list.empty()) list.open(options.list);
    std::map<std::string, Tally> tallies;
    // files, inputs and results run in step, so one index finds a file's damage and its outcome.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const corpus::DamagedPicture& file = files[i];
        const JobFileResult& result = results[i];
        Tally& tally = tallies[file.format];
        ++tally.files;
        if (list.is_open()) {
            list << i << extensionOf(file.format) << "\t" << file.form << "\t" << file.damage << "\t"
                 << (result.error ? "failed" : "passed") << "\t" << result.reason << "\t";
            for (const std::string& line : result.details) list << line << " | ";
            list << "\n";
        }
        // A file that passed is counted and listed, but has no reason to examine.
        if (!result.error) continue;
        ++tally.failed;
        // Tested on the damaged bytes: when the damage has destroyed the signature, "not a known
        // file format" is a fair answer and is not held against the engine.
        const bool known = !corpus::signatureFormat(file.bytes).empty();
        // The 12 places are shared by the three kinds of finding within a format. Once they are
        // taken the counters go on, but no more examples are kept.
        const auto example = [&](const std::string& what) {
            if (tally.examples.size() < 12) {
                tally.examples.push_back(fmt::format("{} {}{} ({}; {}): {}", what, i, extensionOf(file.format),
                                                     file.form, file.damage, result.reason));
            }
        };
        ++tally.reasons[result.reason];
        // The first test that fits decides. An unknown-format reason for a file without a
        // signature falls through to the search for library words.
        if (result.reason.empty()) {
            ++tally.empty;
            example("empty");
        } else if (known && result.reason.find("is not a known file format") != std::string::npos) {
            ++tally.falseUnknown;
            example("unknown");
        } else if (const std::string words = libraryWords(result.reason); !words.empty()) {
            ++tally.library;
            example("library \"" + words + "\"");
        }
    }
    Tally all;
    for (const auto& [format, tally] : tallies) {
        std::printf("%s: %zu files, failed %zu, empty reasons %zu, not a known format %zu, library words %zu\n",
                    format.c_str(), tally.files, tally.failed, tally.empty, tally.falseUnknown, tally.library);
        // Count comes first in the pair so that sorting goes by frequency.
        std::vector<std::pair<std::size_t, std::string>> frequent;
        for (const auto& [reason, count] : tally.reasons) frequent.emplace_back(count, reason);
        // Sorting through reverse iterators puts the largest first, and equal counts in descending
        // order of text: 3 "b", 7 "a" and 3 "c" come out as 7 "a", 3 "c", 3 "b".
        std::sort(frequent.rbegin(), frequent.rend());
        for (std::size_t n = 0; n < std::min<std::size_t>(frequent.size(), 12); ++n) {
            std::printf("    %5zu  %s\n", frequent[n].first, frequent[n].second.c_str());
        }
        for (const std::string& line : tally.examples) std::printf("  %s\n", line.c_str());
        // Only the counters are summed over the formats; reasons and examples stay with their own
        // format.
        all.files += tally.files;
        all.failed += tally.failed;
        all.empty += tally.empty;
        all.falseUnknown += tally.falseUnknown;
        all.library += tally.library;
    }
    std::printf("all: %zu files, failed %zu, empty reasons %zu, not a known format %zu, library words %zu\n",
                all.files, all.failed, all.empty, all.falseUnknown, all.library);
    return 0;
}
