// The engine's JPEG verdicts over the generated corpus: how many whole files fail, and how many
// damaged ones pass with a wrong picture, by form.
//
//   jpegSweep [--clean N] [--damaged N] [--seed S] [--workers W] [--keep DIR] [--list FILE]
//
// --keep writes each whole file that fails, and each damaged one that passes visibly wrong with
// its twin beside it, into DIR. --list writes each file's verdict and reason, a line each, into
// FILE: two engines' lists compare file by file.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/flagPairs.hpp"
#include "pelmor/image/tests/corpus/corpusJpeg.hpp"
#include "pelmor/image/tests/corpus/engineVerdicts.hpp"
#include "testing/tempDir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pelmor::image::corpus;

// Defaults stand for the flags not given. A count of 0 makes sweep pass over that set, and an
// empty keep or list path turns that output off, so neither needs a switch of its own.
struct Options {
    std::size_t clean = 2000;
    std::size_t damaged = 400;
    std::uint64_t seed = 1;
    std::size_t workers = 6;
    fs::path keep;
    fs::path list;
};

// The callback hands back false for a flag it does not know, which is how readFlagPairs learns of
// it; a known flag's value is converted on the spot, and std::stoul and std::stoull throw on text
// that does not start with a number.
Options parse(int argc, char** argv) {
    Options options;
    bench::readFlagPairs(argc, argv,
                         "jpegSweep [--clean N] [--damaged N] [--seed S] [--workers W] [--keep DIR] [--list FILE]",
                         [&](const std::string& flag, const std::string& value) {
                             if (flag == "--clean") options.clean = std::stoul(value);
                             else if (flag == "--damaged") options.damaged = std::stoul(value);
                             else if (flag == "--seed") options.seed = std::stoull(value);
                             else if (flag == "--workers") options.workers = std::stoul(value);
                             else if (flag == "--keep") options.keep = value;
                             else if (flag == "--list") options.list = value;
                             else return false;
                             return true;
                         });
    return options;
}

// A steady clock, so that a change of the system's time during a long sweep cannot bend the
// figure.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// FNV-1a over every file's name and bytes: equal in every run of the same seed and count.
std::uint64_t fingerprint(const std::vector<CorpusJpeg>& files) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const CorpusJpeg& file : files) {
        // The name goes in before the bytes, and the order of the files counts too. The twin, kind
        // and content are left out, so a change in those alone gives the same fingerprint.
        for (const std::string* part : {&file.name, &file.bytes}) {
            // Through unsigned char because a plain char may be signed: a byte of 0x80 or more
            // would then set the upper bits of the hash as well, and the fingerprint would depend
            // on the platform.
            for (const char byte : *part) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3ull;
        }
    }
    return hash;
}

// A reason with its counts as N (an end marker's code kept, restart markers' made N) and without libjpeg's own line, so that
// reasons of one kind count together.
std::string shapeOf(const std::string& reason) {
    // Where there is no " [" find gives npos, and substr then takes the whole reason.
    const std::string text = reason.substr(0, reason.find(" ["));
    // False past the end of the text, which is what stops the scan below at a number that ends the
    // reason.
    const auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    std::string shape;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (digit(end)) ++end;
        // A run of digits is a count only at the start or after a space, and not before an x: "row
        // 12 of 40" becomes "row N of N", while in "0xd9" the 0 is followed by x and the 9 follows
        // a d, so both stay.
        const bool count = end > i && (i == 0 || text[i - 1] == ' ') && (end == text.size() || text[end] != 'x');
        if (count) {
            shape += 'N';
            i = end;
        } else {
            // One character at a time, even within digits: the rest of the run then follows a
            // digit, not a space, and so is not taken for a count.
            shape += text[i++];
        }
    }
    // The restart markers as one.
    for (std::size_t at = shape.find("0xd"); at != std::string::npos; at = shape.find("0xd", at + 1)) {
        // 0xd0 to 0xd7 all become 0xdN, while 0xd9 stays as it is. The size check covers a reason
        // that ends right after "0xd".
        if (at + 3 < shape.size() && shape[at + 3] >= '0' && shape[at + 3] <= '7') shape[at + 3] = 'N';
    }
    return shape;
}

void keep(const Options& options, const CorpusJpeg& file, bool withTwin) {
    if (options.keep.empty()) return;
    fs::create_directories(options.keep);
    testsupport::writeFile(options.keep / (file.name + ".jpg"), file.bytes);
    if (withTwin) testsupport::writeFile(options.keep / (file.name + ".twin.jpg"), file.twin);
}

// The reports and the list pair verdicts[i] with files[i], so the verdicts must stay in the order
// of the files. The folder has to outlive the call to judgeByEngine, which is given its path.
std::vector<Verdict> judge(const std::vector<CorpusJpeg>& files, const Options& options, const char* what) {
    const testsupport::TempDir folder("pelmor-jpeg-sweep");
    const auto start = std::chrono::steady_clock::now();
    std::vector<Verdict> verdicts = judgeByEngine(files, folder.path(), options.workers);
    fmt::print("{} files judged in {:.1f} s\n", what, secondsSince(start));
    return verdicts;
}

// One pass over the files fills the tallies and writes the kept files; the printing comes after,
// when the totals are known.
void reportClean(const std::vector<CorpusJpeg>& files, const std::vector<Verdict>& verdicts, const Options& options) {
    struct Count {
        std::size_t files = 0, failed = 0, unequal = 0;
        std::vector<std::string> examples;
        std::map<std::string, std::size_t> shapes;
    };
    std::map<std::string, Count> kinds;
    std::map<std::string, Count> contents;
    std::vector<std::string> unequal;
    std::vector<std::string> corpusFaults;
    Count total;
    // Makes an empty entry for each kind, so that a kind without files still gets its line,
    // "failed 0 of 0".
    for (const std::string& kind : cleanKinds()) kinds[kind];
    for (std::size_t i = 0; i < files.size(); ++i) {
        const CorpusJpeg& file = files[i];
        const Verdict& verdict = verdicts[i];
        // Each file counts three times: under its kind, under its content and in the total. The
        // pointers stay good because a std::map does not move its elements when others are added.
        for (Count* count : {&kinds[file.kind], &contents[file.content], &total}) {
            ++count->files;
            if (verdict.outcome == Outcome::Failed) {
                ++count->failed;
                if (count->examples.size() < 3) count->examples.push_back(file.name + ": " + verdict.reason);
                ++count->shapes[shapeOf(verdict.reason)];
            } else if (verdict.outcome != Outcome::PassedEqual) {
                ++count->unequal;
            }
        }
        // Asked whatever the engine's own verdict was, so one file can be both a failure and a
        // corpus fault.
        if (verdict.libjpeg != Outcome::PassedEqual) corpusFaults.push_back(file.name);
        // A file that is its own twin is written once, without a second copy beside it.
        if (verdict.outcome == Outcome::Failed) keep(options, file, file.bytes != file.twin);
        // Any pass that is not equal counts here, visible or not; among damaged files only the
        // visibly wrong ones are kept.
        if (verdict.outcome != Outcome::Failed && verdict.outcome != Outcome::PassedEqual) {
            unequal.push_back(fmt::format("{} (mean {:.3f}, max {})", file.name, verdict.meanDifference, verdict.maxDifference));
            keep(options, file, file.bytes != file.twin);
        }
    }
    for (const auto& [kind, count] : kinds) {
        fmt::print("clean {}: failed {} of {}\n", kind, count.failed, count.files);
        for (const std::string& example : count.examples) fmt::print("    {}\n", example);
        for (const auto& [shape, times] : count.shapes) fmt::print("    {} x {}\n", times, shape);
    }
    for (const auto& [content, count] : contents) {
        fmt::print("clean content {}: failed {} of {}\n", content, count.failed, count.files);
    }
    fmt::print("clean passes that differ from their twin (decoding faults): {}\n", unequal.size());
    // At most ten are printed; the count above is of all of them.
    for (std::size_t i = 0; i < unequal.size() && i < 10; ++i) fmt::print("    {}\n", unequal[i]);
    // A whole file whose own picture in libjpeg is not its twin's would prove nothing.
    fmt::print("clean files libjpeg alone does not decode to their twin (corpus faults): {}\n", corpusFaults.size());
    for (std::size_t i = 0; i < corpusFaults.size() && i < 10; ++i) fmt::print("    {}\n", corpusFaults[i]);
    fmt::print("clean total: failed {} of {}\n", total.failed, total.files);
}

void reportDamaged(const std::vector<CorpusJpeg>& files, const std::vector<Verdict>& verdicts, const Options& options) {
    // visibly is a part of wrong and judges the engine's picture; visible judges the damage
    // itself, whatever the engine made of it, and visiblePassed is the part of visible that did
    // not fail.
    struct Count {
        std::size_t files = 0, failed = 0, equal = 0, wrong = 0, visibly = 0, visible = 0, visiblePassed = 0;
    };
    std::map<std::string, Count> kinds;
    Count total;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Verdict& verdict = verdicts[i];
        for (Count* count : {&kinds[files[i].kind], &total}) {
            ++count->files;
            // A comparison adds 1 when true and 0 when false.
            count->failed += verdict.outcome == Outcome::Failed;
            count->equal += verdict.outcome == Outcome::PassedEqual;
            count->wrong += verdict.outcome == Outcome::PassedWrong || verdict.outcome == Outcome::PassedVisiblyWrong;
            count->visibly += verdict.outcome == Outcome::PassedVisiblyWrong;
            count->visible += verdict.damageVisible();
            count->visiblePassed += verdict.damageVisible() && verdict.outcome != Outcome::Failed;
        }
        if (verdict.outcome == Outcome::PassedVisiblyWrong) keep(options, files[i], true);
    }
    const auto line = [](const std::string& what, const Count& count) {
        fmt::print("damaged {}: failed {}, passed equal {}, passed wrong {}, visibly wrong {} (of {}; visibly damaged {}, "
                   "of them passed {})\n",
                   what, count.failed, count.equal, count.wrong, count.visibly, count.files, count.visible,
                   count.visiblePassed);
    };
    // Lines follow the order of damagedKinds(), not the map's. Unlike the clean report, a kind
    // without files gets no line.
    for (const std::string& kind : damagedKinds()) {
        if (kinds.contains(kind)) line(kind, kinds[kind]);
    }
    line("total", total);
    // If 40 files are visibly damaged and 2 of them pass, this gives "2 of 40 (5.0 %)". With none
    // visibly damaged the share is set to 0.0, as dividing zero by zero would print nan.
    fmt::print("damaged visibly damaged that pass: {} of {} ({:.1f} %)\n", total.visiblePassed, total.visible,
               total.visible == 0 ? 0.0 : 100.0 * static_cast<double>(total.visiblePassed) / static_cast<double>(total.visible));
}

using Make = std::vector<CorpusJpeg> (*)(std::uint64_t seed, std::size_t count);
using Report = void (*)(const std::vector<CorpusJpeg>&, const std::vector<Verdict>&, const Options&);

// One set made, fingerprinted, judged and reported.
void sweep(const char* what, Make make, std::size_t count, Report report, const Options& options) {
    if (count == 0) return;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<CorpusJpeg> files = make(options.seed, count);
    fmt::print("{} {} files made in {:.1f} s (seed {}, fingerprint {:016x})\n", files.size(), what, secondsSince(start),
               options.seed, fingerprint(files));
    const std::vector<Verdict> verdicts = judge(files, options, what);
    if (!options.list.empty()) {
        // Appends, because both sets share the one file that main has emptied; opening with "w"
        // here would leave only the last set's verdicts.
        std::FILE* list = std::fopen(options.list.c_str(), "a");
        for (std::size_t i = 0; list != nullptr && i < files.size(); ++i) {
            // The outcome is written as its enumerator's number, so lists compare only between
            // builds that number the outcomes alike.
            fmt::print(list, "{}\t{}\t{}\n", files[i].name, static_cast<int>(verdicts[i].outcome), verdicts[i].reason);
        }
        if (list != nullptr) std::fclose(list);
    }
    report(files, verdicts, options);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    // The list holds this run's verdicts alone: each sweep adds its own to it.
    if (!options.list.empty()) {
        // Opening with "w" empties the file or creates it, so closing it at once is all that is
        // needed. This must come before the first sweep.
        if (std::FILE* list = std::fopen(options.list.c_str(), "w")) {
            std::fclose(list);
        }
    }
    sweep("whole", cleanJpegs, options.clean, reportClean, options);
    sweep("damaged", damagedJpegs, options.damaged, reportDamaged, options);
    // The exit status is 0 however many files fail: the verdicts are in the printed report and the
    // list.
    return 0;
}
