// The background scan of a folder source against find(1) on the same generated tree: 1,000
// folders of 100 files each (three image names to one other), walked with subfolders.
//
//   scanBench [--tree DIR] [--runs N]
//
// Prints "ratio scan find X": find's best time over ours (above 1: ours is faster), for the whole
// scan as a folder source runs it (walk, kept paths, progress posted to a UI queue), and the same
// for the walk alone ("ratio walk find X"), which keeps nothing and posts nothing, and for a
// folder source until its card shows the total size too ("ratio card find X"), which adds a
// status query per picture.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include <re2/re2.h>

#include "casabel/application.hpp"
#include "pelmor/casabel/data/directoryScanner.hpp"
#include "pelmor/casabel/data/inputScan.hpp"
#include "pelmor/casabel/data/sources.hpp"
#include "testing/uiQueue.hpp"
#include "trellin/async/threadPool.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;

// Ten top folders of a hundred subfolders each, so the walk also descends.
fs::path ensureTree(const fs::path& root) {
    const fs::path done = root / ".complete";
    if (fs::exists(done)) {
        return root;
    }
    static constexpr const char* kExtensions[] = {".jpg", ".png", ".webp", ".txt"};
    for (int folder = 0; folder < kFolders; ++folder) {
        const fs::path dir = root / fmt::format("group{:02}", folder / 100) / fmt::format("shoot{:04}", folder);
        fs::create_directories(dir);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            std::ofstream(dir / fmt::format("IMG_{:05}{}", file, kExtensions[file % 4]));
        }
    }
    std::ofstream{done};
    return root;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double timeFind(const fs::path& root) {
    const std::string command = fmt::format("find '{}' -type f > /dev/null", root.string());
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::cerr << "find failed\n";
        std::exit(1);
    }
    return seconds(Clock::now() - start);
}

double timeScan(const fs::path& root, trellin::ThreadPool& pool, std::size_t& found) {
    // As in the program's message loop, a wake-up runs the whole pending batch.
    testsupport::UiQueue ui(testsupport::UiQueue::Turn::Batch);
    // As the window's sources list sets up a folder scan.
    pelmor::casabel::InputScanOptions options;
    options.batchSize = 12;
    options.progressInterval = pelmor::casabel::kScanProgressInterval;
    pelmor::casabel::InputScan scan(options, pool.poolExecutor(), ui.executor());
    bool finished = false;
    const auto start = Clock::now();
    scan.launch(root, {}, [&](std::size_t count) {
        found = count;
        finished = true;
    }, [](std::size_t) {});
    ui.runUntil([&] { return finished; });
    return seconds(Clock::now() - start);
}

// A folder source as the window adds it, until its card shows the count and the size.
double timeCard(const fs::path& root, trellin::ThreadPool& pool) {
    testsupport::UiQueue ui(testsupport::UiQueue::Turn::Batch);
    pelmor::casabel::Sources sources(pool.poolExecutor(), ui.executor());
    sources.scanProgressInterval = pelmor::casabel::kScanProgressInterval;
    bool sized = false;
    sources.onEntryUpdated = [&](std::size_t, pelmor::casabel::SourceUpdateKind kind) {
        sized = sized || kind == pelmor::casabel::SourceUpdateKind::Size;
    };
    const auto start = Clock::now();
    sources.addFolder(root);
    ui.runUntil([&] { return sized; });
    return seconds(Clock::now() - start);
}

// The directory scanner as the input scan sets it up, its batches dropped.
double timeWalk(const fs::path& root) {
    pelmor::casabel::DirectoryScanner::Options options;
    options.recursive = true;
    options.batchSize = 12;
    const pelmor::casabel::DirectoryScanner scanner(
        options, {std::make_shared<re2::RE2>(R"(\.(?i:jpe?g|png|gif|tiff?|webp)$)")}, {});
    const auto start = Clock::now();
    scanner.scan(root, [](const pelmor::casabel::PathList&) {}, {});
    return seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path tree = fs::temp_directory_path() / "pelmor-bench-scan-tree";
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--tree") tree = argv[i + 1];
        else if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    }
    ensureTree(tree);
    // As many workers as the program has: the size count is spread over them.
    trellin::ThreadPool pool(casabel::workerCountFor(std::thread::hardware_concurrency()));

    double bestFind = 1e9;
    double bestScan = 1e9;
    double bestWalk = 1e9;
    double bestCard = 1e9;
    std::size_t found = 0;
    timeFind(tree);  // warms the cache for both
    for (int run = 0; run < runs; ++run) {
        bestFind = std::min(bestFind, timeFind(tree));
        bestScan = std::min(bestScan, timeScan(tree, pool, found));
        bestWalk = std::min(bestWalk, timeWalk(tree));
        bestCard = std::min(bestCard, timeCard(tree, pool));
    }
    std::cout << fmt::format("tree {} folders, {} files; scan found {} images\n", kFolders,
                             kFolders * kFilesPerFolder, found);
    std::cout << fmt::format("find {:.1f} ms, scan {:.1f} ms, walk {:.1f} ms (best of {})\n", bestFind * 1e3,
                             bestScan * 1e3, bestWalk * 1e3, runs);
    std::cout << fmt::format("ratio scan find {:.2f}\n", bestFind / bestScan);
    std::cout << fmt::format("ratio walk find {:.2f}\n", bestFind / bestWalk);
    std::cout << fmt::format("card with sizes {:.1f} ms, ratio card find {:.2f}\n", bestCard * 1e3,
                             bestFind / bestCard);
    return found == static_cast<std::size_t>(kFolders * kFilesPerFolder * 3 / 4) ? 0 : 1;
}
