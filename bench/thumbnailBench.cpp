// Preview decoding as the sources strip does it, on the worker pool, against vipsthumbnail at the
// same size, one process per core, on the engine benchmark's photo-like corpus of 4000×3000 JPEGs
// and on a folder of small files holding very large pictures (benchCorpus.hpp).
//
//   thumbnailBench [--files N] [--corpus DIR] [--large DIR] [--work DIR] [--no-peers] [--each-large]
//
// Prints "ratio thumbnails vipsthumbnail X": vipsthumbnail's time over ours on the photos (above 1:
// ours is faster), the same for the large pictures, and "peak-mb thumbnails N": this process's
// peak resident memory while it decoded both sets. vipsthumbnail also writes each preview, in its
// cheapest format (.v). "cpu thumbnails" is the CPU time (user and system) of our best runs, which a
// busy machine sways less than their time; --no-peers leaves vipsthumbnail out. --each-large also
// times each large picture's preview alone ("large alone NAME"), to tell which one sets the rate.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "benchCorpus.hpp"
#include "childProcess.hpp"
#include "testing/peakMemory.hpp"
#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"
#include "pelmor/image/imageIo.hpp"
#include "trellin/app/allocatorArenas.hpp"
#include "trellin/async/threadPool.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// The process's CPU time so far, user and system.
double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timed {
    double seconds = 0;
    double cpu = 0;
};

Timed decodeAll(const std::vector<fs::path>& files, trellin::ThreadPool& pool, std::size_t& decoded) {
    std::atomic<std::size_t> ok{0};
    std::atomic<std::size_t> left{files.size()};
    std::promise<void> done;
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    for (const fs::path& file : files) {
        boost::asio::post(pool.poolExecutor(), [&, file] {
            if (pelmor::casabel::decodeThumbnailImage(file).isValid()) ++ok;
            if (--left == 0) done.set_value();
        });
    }
    done.get_future().wait();
    decoded = ok;
    return {std::chrono::duration<double>(Clock::now() - start).count(), cpuSeconds() - cpuStart};
}

std::vector<bench::Command> vipsthumbnailCommands(const std::string& program, const std::vector<fs::path>& files,
                                                  const fs::path& out) {
    std::vector<bench::Command> commands(std::min<std::size_t>(cores(), files.size()));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        commands[i] = bench::Command{{program, "--size", std::to_string(pelmor::casabel::kThumbnailMaxSide), "-o",
                                      (out / "%s.v").string()},
                                     files.front().parent_path().string(),
                                     {"VIPS_CONCURRENCY=1"}};
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        commands[i % commands.size()].argv.push_back(files[i].filename().string());
    }
    return commands;
}

// vipsthumbnail's best of three runs; empty when it failed.
std::optional<double> vipsthumbnailSeconds(const std::string& program, const std::vector<fs::path>& files,
                                           const fs::path& out) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const bench::RunStats stats = bench::runAll(vipsthumbnailCommands(program, files, out));
        if (stats.failedProcesses > 0) return std::nullopt;
        best = std::min(best, stats.seconds);
    }
    return best;
}

// Our best of three runs, by time and by CPU time, after one that warms the page cache and the
// decoders.
Timed oursBest(const std::vector<fs::path>& files, trellin::ThreadPool& pool, std::size_t& decoded) {
    decodeAll(files, pool, decoded);
    Timed best{1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
        const Timed timed = decodeAll(files, pool, decoded);
        best = {std::min(best.seconds, timed.seconds), std::min(best.cpu, timed.cpu)};
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // As the program sets its process up, before any thread starts.
    trellin::boundAllocatorArenas();
    int count = 48;
    fs::path corpus = fs::temp_directory_path() / "pelmor-bench-corpus-2";
    fs::path large = fs::temp_directory_path() / "pelmor-bench-large-pictures";
    fs::path work = fs::temp_directory_path() / "pelmor-bench-thumbnails";
    bool peers = true;
    bool eachLarge = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--no-peers") {
            peers = false;
            continue;
        }
        if (option == "--each-large") {
            eachLarge = true;
            continue;
        }
        if (i + 1 >= argc) break;
        if (option == "--files") count = std::max(1, std::atoi(argv[++i]));
        else if (option == "--corpus") corpus = argv[++i];
        else if (option == "--large") large = argv[++i];
        else if (option == "--work") work = argv[++i];
    }
    pelmor::image::ensureVipsStarted();
    const std::vector<fs::path> files = bench::ensureCorpus(corpus, count, cores());
    const std::vector<fs::path> largeFiles = bench::ensureLargePictures(large);
    fs::remove_all(work);
    fs::create_directories(work);

    trellin::ThreadPool pool(cores());
    testsupport::resetPeakMemory();
    std::size_t decoded = 0;
    const Timed ours = oursBest(files, pool, decoded);
    std::size_t largeDecoded = 0;
    const Timed oursLarge = oursBest(largeFiles, pool, largeDecoded);
    const double peakMb = testsupport::peakMemoryMb();
    const double n = static_cast<double>(files.size());
    const double nLarge = static_cast<double>(largeFiles.size());
    std::cout << fmt::format("{} files of 4000x3000, previews at most {} px, {} workers; {} decoded\n", files.size(),
                             pelmor::casabel::kThumbnailMaxSide, cores(), decoded);
    std::cout << fmt::format("{} very large pictures; {} with a preview\n", largeFiles.size(), largeDecoded);
    std::cout << fmt::format("cpu thumbnails pelmor {:.2f} s large {:.2f} s\n", ours.cpu, oursLarge.cpu);
    std::cout << fmt::format("peak-mb thumbnails {:.0f}\n", peakMb);
    for (const fs::path& file : eachLarge ? largeFiles : std::vector<fs::path>{}) {
        std::size_t one = 0;
        const Timed alone = oursBest({file}, pool, one);
        std::cout << fmt::format("large alone {} {:.3f} s cpu {:.3f} s\n", file.filename().string(), alone.seconds,
                                 alone.cpu);
    }
    if (!peers) {
        std::cout << fmt::format("thumbnails/s pelmor {:.1f}\n", n / ours.seconds);
        std::cout << fmt::format("large thumbnails/s pelmor {:.2f}\n", nLarge / oursLarge.seconds);
        return decoded == files.size() ? 0 : 1;
    }

    const auto program = bench::findProgram("vipsthumbnail");
    if (!program) {
        std::cout << "no vipsthumbnail run\n";
        return 1;
    }
    const auto theirs = vipsthumbnailSeconds(*program, files, work);
    const auto theirsLarge = vipsthumbnailSeconds(*program, largeFiles, work);
    if (!theirs || !theirsLarge) {
        std::cerr << "vipsthumbnail failed\n";
        return 1;
    }
    std::cout << fmt::format("thumbnails/s pelmor {:.1f} vipsthumbnail {:.1f}\n", n / ours.seconds, n / *theirs);
    std::cout << fmt::format("ratio thumbnails vipsthumbnail {:.2f}\n", *theirs / ours.seconds);
    std::cout << fmt::format("large thumbnails/s pelmor {:.2f} vipsthumbnail {:.2f}\n", nLarge / oursLarge.seconds,
                             nLarge / *theirsLarge);
    std::cout << fmt::format("ratio large-thumbnails vipsthumbnail {:.2f}\n", *theirsLarge / oursLarge.seconds);
    return decoded == files.size() ? 0 : 1;
}
