// The engine's verdicts on PNG, GIF and TIFF files over the generated corpus: how many whole
// files fail, and how many damaged ones pass with a wrong picture, by form; of those, how many
// an independent reader of the format (netpbm's pngtopam, giftopnm, tifftopnm, where installed)
// fails or warns of, which the format's own checks tell.
//
//   formatSweep [--whole N] [--damaged N] [--seed S] [--workers W] [--keep DIR] [--list FILE]
//
// --keep writes each whole file that fails, and each damaged one that passes visibly wrong with
// its twin beside it, into DIR. --list writes each file's verdict and reason, a line each.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/tests/corpus/formatCorpus.hpp"
#include "pelmor/image/tests/corpus/formatVerdicts.hpp"
#include "bench/sweepOptions.hpp"
#include "testing/tempDir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pelmor::image::corpus;

using Options = bench::SweepOptions;

// Does nothing when no keep folder was given, so callers need not test for it. The twin gets a
// prefix because it would otherwise share the file's name and overwrite it.
void keep(const Options& options, const CorpusFile& file, bool withTwin) {
    if (options.keep.empty()) return;
    fs::create_directories(options.keep);
    testsupport::writeFile(options.keep / file.name, file.bytes);
    if (withTwin) testsupport::writeFile(options.keep / ("twin-" + file.name), file.twin);
}

// A reason without its numbers, so that reasons of one kind count together.
std::string shapeOf(const std::string& reason) {
    std::string shape;
    for (std::size_t i = 0; i < reason.size(); ++i) {
        const bool digit = reason[i] >= '0' && reason[i] <= '9';
        // A run of digits becomes a single N, since a digit is dropped when the shape already ends
        // in one: "row 120 of 4096" gives "row N of N", and "1.25" gives "N.N". Reasons that
        // differ only in how many digits they hold therefore share a shape.
        if (!digit) shape += reason[i];
        else if (shape.empty() || shape.back() != 'N') shape += 'N';
    }
    return shape;
}

// Relies on verdicts[i] belonging to files[i]; nothing here matches them by name.
void reportWhole(const std::vector<CorpusFile>& files, const std::vector<FormatVerdict>& verdicts, const Options& options) {
    struct Count {
        std::size_t files = 0, failed = 0, unequal = 0;
        std::map<std::string, std::size_t> shapes;
    };
    std::map<std::string, Count> kinds;
    Count total;
    // Indexing creates an empty count, so a kind with no files in this run still prints its line,
    // as "failed 0 of 0".
    for (const std::string& kind : wholeFormatKinds()) kinds[kind];
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FormatVerdict& verdict = verdicts[i];
        // The same tallying runs on the file's kind and on the total, so the two cannot drift
        // apart.
        for (Count* count : {&kinds[files[i].kind], &total}) {
            ++count->files;
            if (verdict.outcome == Outcome::Failed) {
                ++count->failed;
                ++count->shapes[shapeOf(verdict.reason)];
            } else if (verdict.outcome != Outcome::PassedEqual) {
                ++count->unequal;
            }
        }
        // Passes with an unequal picture are kept as well as failures. This stands outside the
        // loop over counts so that a file is written once.
        if (verdict.outcome != Outcome::PassedEqual) keep(options, files[i], false);
    }
    for (const auto& [kind, count] : kinds) {
        fmt::print("whole {}: failed {} of {}, passed unequal to libvips' own read {}\n", kind, count.failed, count.files,
                   count.unequal);
        for (const auto& [shape, times] : count.shapes) fmt::print("    {} x {}\n", times, shape);
    }
    fmt::print("whole total: failed {} of {}\n", total.failed, total.files);
}

// Counts each file under its kind, its format and the total, then goes over the TIFF files again
// by compression. As in the whole report, files and verdicts must run in step.
void reportDamaged(const std::vector<CorpusFile>& files, const std::vector<FormatVerdict>& verdicts, const Options& options) {
    struct Count {
        std::size_t files = 0, failed = 0, equal = 0, wrong = 0, visibly = 0, visiblyTold = 0;
        std::map<std::string, std::size_t> shapes;
    };
    std::map<std::string, Count> kinds;
    std::map<std::string, Count> formats;
    Count total;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FormatVerdict& verdict = verdicts[i];
        for (Count* count : {&kinds[files[i].kind], &formats[files[i].format], &total}) {
            ++count->files;
            // Each comparison adds 0 or 1. A visibly wrong TIFF that the reader tells of adds one
            // to files, visibly and visiblyTold in all three counts, and nothing to failed, equal
            // or wrong.
            count->failed += verdict.outcome == Outcome::Failed;
            count->equal += verdict.outcome == Outcome::PassedEqual;
            count->wrong += verdict.outcome == Outcome::PassedWrong;
            count->visibly += verdict.outcome == Outcome::PassedVisiblyWrong;
            count->visiblyTold += verdict.outcome == Outcome::PassedVisiblyWrong && verdict.readerTold;
            // The shapes here come from the independent reader's words, not from the engine's
            // reason as for whole files. Empty words give an empty shape, which is printed as
            // "(reader silent)".
            if (verdict.outcome == Outcome::PassedVisiblyWrong) ++count->shapes[shapeOf(verdict.readerWords)];
        }
        if (verdict.outcome == Outcome::PassedVisiblyWrong) keep(options, files[i], true);
    }
    const auto line = [](const std::string& what, const Count& count) {
        fmt::print("damaged {}: failed {}, passed equal {}, passed wrong {}, visibly wrong {} (of {}; of the visibly wrong, "
                   "the reader tells {})\n",
                   what, count.failed, count.equal, count.wrong, count.visibly, count.files, count.visiblyTold);
    };
    // Follows the order of the kinds list, not the map's sorted order. Kinds without files are
    // skipped before the indexing below, which would otherwise add an empty count and print a line
    // of zeros.
    for (const std::string& kind : damagedFormatKinds()) {
        if (!kinds.contains(kind)) continue;
        line(kind, kinds[kind]);
        for (const auto& [shape, times] : kinds[kind].shapes) fmt::print("    {} x {}\n", times, shape.empty() ? "(reader silent)" : shape);
    }
    for (const auto& [format, count] : formats) line("format " + format, count);
    // A TIFF's data carries a check only where its compression has one.
    std::map<std::string, Count> compressions;
    // These counts leave shapes empty, as only the summary line is printed for a compression.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].format != "tiff") continue;
        Count& count = compressions[files[i].compression];
        ++count.files;
        count.failed += verdicts[i].outcome == Outcome::Failed;
        count.equal += verdicts[i].outcome == Outcome::PassedEqual;
        count.wrong += verdicts[i].outcome == Outcome::PassedWrong;
        count.visibly += verdicts[i].outcome == Outcome::PassedVisiblyWrong;
        count.visiblyTold += verdicts[i].outcome == Outcome::PassedVisiblyWrong && verdicts[i].readerTold;
    }
    for (const auto& [compression, count] : compressions) line("tiff compressed " + compression, count);
    line("total", total);
}

using Make = std::vector<CorpusFile> (*)(std::uint64_t seed, std::size_t count);
using Report = void (*)(const std::vector<CorpusFile>&, const std::vector<FormatVerdict>&, const Options&);

// Makes the files, judges them, appends to the list and reports, in that order; the maker and the
// report function are all that differ between the two sweeps.
void sweep(const char* what, Make make, std::size_t count, Report report, const Options& options) {
    // A count of zero turns the sweep off before anything is made or printed.
    if (count == 0) return;
    auto start = std::chrono::steady_clock::now();
    const std::vector<CorpusFile> files = make(options.seed, count);
    fmt::print("{} {} files made in {:.1f} s (seed {}, fingerprint {:016x})\n", files.size(), what, bench::secondsSince(start),
               options.seed, bench::fingerprint(files));
    const testsupport::TempDir folder("pelmor-format-sweep");
    // Restarted after the folder exists, so the judging time leaves out both making the files and
    // making the folder.
    start = std::chrono::steady_clock::now();
    const std::vector<FormatVerdict> verdicts = judgeFormatsByEngine(files, folder.path(), options.workers);
    fmt::print("{} files judged in {:.1f} s\n", what, bench::secondsSince(start));
    if (!options.list.empty()) {
        // Appends, because both sweeps write to the one list that main emptied. If it cannot be
        // opened, the lines are skipped and the report still runs.
        if (std::FILE* list = std::fopen(options.list.c_str(), "a")) {
            for (std::size_t i = 0; i < files.size(); ++i) {
                // Tab-separated: name, the outcome as its enum number, then the reason with its
                // own numbers intact.
                fmt::print(list, "{}\t{}\t{}\n", files[i].name, static_cast<int>(verdicts[i].outcome), verdicts[i].reason);
            }
            std::fclose(list);
        }
    }
    report(files, verdicts, options);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = bench::parseSweep(argc, argv, "formatSweep", "whole", {.whole = 1700, .damaged = 3000});
    // Empties the list once, before either sweep appends to it; without this, lines from an
    // earlier run would stay in front.
    if (!options.list.empty()) {
        if (std::FILE* list = std::fopen(options.list.c_str(), "w")) std::fclose(list);
    }
    sweep("whole", wholeFormatFiles, options.whole, reportWhole, options);
    sweep("damaged", damagedFormatFiles, options.damaged, reportDamaged, options);
    // The exit status does not depend on the verdicts: a run with failed files also ends with 0,
    // so read the printed counts.
    return 0;
}
