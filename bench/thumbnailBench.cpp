// Preview decoding as the sources strip does it (the toolkit's decoder, shrinking while decoding,
// libvips when that fails) on the worker pool, against vipsthumbnail at the same size, one
// process per core, on the engine benchmark's photo-like corpus of 4000×3000 JPEGs.
//
//   thumbnailBench [--files N] [--corpus DIR] [--work DIR]
//
// Prints "ratio thumbnails vipsthumbnail X": vipsthumbnail's time over ours (above 1: ours is
// faster). vipsthumbnail also writes each preview, in its cheapest format (.v).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "benchCorpus.hpp"
#include "childProcess.hpp"
#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"
#include "pelmor/image/imageIo.hpp"
#include "trellin/async/threadPool.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

double decodeAll(const std::vector<fs::path>& files, trellin::ThreadPool& pool, std::size_t& decoded) {
    std::atomic<std::size_t> ok{0};
    std::atomic<std::size_t> left{files.size()};
    std::promise<void> done;
    const auto start = Clock::now();
    for (const fs::path& file : files) {
        boost::asio::post(pool.poolExecutor(), [&, file] {
            if (pelmor::casabel::decodeThumbnailImage(file).isValid()) ++ok;
            if (--left == 0) done.set_value();
        });
    }
    done.get_future().wait();
    decoded = ok;
    return std::chrono::duration<double>(Clock::now() - start).count();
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

}  // namespace

int main(int argc, char** argv) {
    int count = 48;
    fs::path corpus = fs::temp_directory_path() / "pelmor-bench-corpus-2";
    fs::path work = fs::temp_directory_path() / "pelmor-bench-thumbnails";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--files") count = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--corpus") corpus = argv[i + 1];
        else if (option == "--work") work = argv[i + 1];
    }
    pelmor::image::ensureVipsStarted();
    const std::vector<fs::path> files = bench::ensureCorpus(corpus, count, cores());
    fs::remove_all(work);
    fs::create_directories(work);

    trellin::ThreadPool pool(cores());
    std::size_t decoded = 0;
    decodeAll(files, pool, decoded);  // warms the page cache and the decoders
    double ours = 1e9;
    for (int run = 0; run < 3; ++run) ours = std::min(ours, decodeAll(files, pool, decoded));

    const auto program = bench::findProgram("vipsthumbnail");
    if (!program) {
        std::cout << "no vipsthumbnail run\n";
        return 1;
    }
    double theirs = 1e9;
    for (int run = 0; run < 3; ++run) {
        const bench::RunStats stats = bench::runAll(vipsthumbnailCommands(*program, files, work));
        if (stats.failedProcesses > 0) {
            std::cerr << "vipsthumbnail failed\n";
            return 1;
        }
        theirs = std::min(theirs, stats.seconds);
    }
    const double n = static_cast<double>(files.size());
    std::cout << fmt::format("{} files of 4000x3000, previews at most {} px, {} workers; {} decoded\n", files.size(),
                             pelmor::casabel::kThumbnailMaxSide, cores(), decoded);
    std::cout << fmt::format("thumbnails/s pelmor {:.1f} vipsthumbnail {:.1f}\n", n / ours, n / theirs);
    std::cout << fmt::format("ratio thumbnails vipsthumbnail {:.2f}\n", theirs / ours);
    return decoded == files.size() ? 0 : 1;
}
