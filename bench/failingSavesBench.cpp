// How long a run of small files takes when most of their saves fail: 140 files, 80 of which the
// disk refuses (a limit on the size of a file stands for a full disk: "File too large"), or, with
// --libvips-words, that libvips' JPEG saver refuses in its own words (wider than 65500 pixels).
// One Job on a pool of the machine's threads, as the program runs it; each run into a fresh folder,
// after one run that is not counted.
//
//   failingSavesBench [--runs N] [--work DIR] [--libvips-words]
//
// Run with LD_LIBRARY_PATH at a copy of libvips marked DF_SYMBOLIC (the test build's
// symbolicVips folder) for the path where libvips calls itself and its messages are not captured.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <fmt/format.h>
#include <vips/vips8>

#include "percentile.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "trellin/async/threadPool.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 140;
constexpr int kFailing = 80;
// Each good file's output fits under it; no failing one's does.
constexpr rlim_t kFileSizeLimit = 48u << 10;

vips::VImage gradient(int width, int height) {
    const vips::VImage xy = vips::VImage::xyz(width, height);
    return (xy[0] * (255.0 / width))
        .bandjoin(xy[1] * (255.0 / height))
        .bandjoin_const({90.0})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Noise, which does not compress: its PNG is about as large as its pixels.
vips::VImage noise(int side) {
    return vips::VImage::gaussnoise(side, side)
        .bandjoin({vips::VImage::gaussnoise(side, side), vips::VImage::gaussnoise(side, side)})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Good JPEGs and failing PNGs interleaved, as a folder of a full disk's run holds them.
std::vector<fs::path> makeInputs(const fs::path& folder, bool libvipsWords) {
    fs::create_directories(folder);
    const vips::VImage good = gradient(320, 240);
    const vips::VImage failing = libvipsWords ? gradient(70000, 4) : noise(200);
    std::vector<fs::path> inputs;
    for (int i = 0; i < kFiles; ++i) {
        const bool fails = i * kFailing / kFiles != (i + 1) * kFailing / kFiles;
        inputs.push_back(folder / fmt::format("{:03}{}", i, fails ? "-fails.png" : ".jpg"));
        (fails ? failing : good).write_to_file(inputs.back().c_str());
    }
    return inputs;
}

// To JPEG for the saves that libvips refuses; as they are otherwise.
std::vector<std::unique_ptr<pelmor::image::Action>> pipeline(bool toJpeg) {
    std::vector<std::unique_ptr<pelmor::image::Action>> actions;
    if (toJpeg) {
        auto convert = pelmor::image::createAction(
            "Convert", {{"format", std::string("JPEG")}, {"quality", 85}, {"lossless", false}, {"pngCompression", 6}});
        if (convert) {
            actions.push_back(std::move(*convert));
        }
    }
    return actions;
}

pelmor::image::JobSummary runOnce(const std::vector<fs::path>& inputs, const fs::path& out,
                                  trellin::ThreadPool& pool, bool toJpeg, std::string& firstFailure) {
    fs::remove_all(out);
    std::mutex mutex;
    std::condition_variable done;
    std::optional<pelmor::image::JobSummary> summary;
    pelmor::image::Job job(inputs, pipeline(toJpeg), out, "{name}", pelmor::image::ConflictPolicy::Overwrite,
                           pool.poolExecutor());
    job.start(
        [&](pelmor::image::JobFileResult result) {
            const std::lock_guard lock(mutex);
            if (result.error && firstFailure.empty()) {
                firstFailure = result.input.filename().string() + ": " + result.error.message() + ": " + result.reason;
            }
        },
              [&](pelmor::image::JobSummary result) {
                  const std::lock_guard lock(mutex);
                  summary = result;
                  done.notify_all();
              });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return summary.has_value(); });
    return *summary;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    bool libvipsWords = false;
    fs::path work = fs::temp_directory_path() / "pelmor-failing-saves";
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--libvips-words") {
            libvipsWords = true;
        } else if (args[i] == "--runs" && i + 1 < args.size()) {
            runs = std::max(1, std::stoi(args[++i]));
        } else if (args[i] == "--work" && i + 1 < args.size()) {
            work = args[++i];
        } else {
            std::cerr << "usage: failingSavesBench [--runs N] [--work DIR] [--libvips-words]\n";
            return 2;
        }
    }
    pelmor::image::ensureVipsStarted();
    pelmor::image::registerBuiltinActions();
    const std::vector<fs::path> inputs = makeInputs(work / (libvipsWords ? "in-words" : "in-cause"), libvipsWords);
    if (!libvipsWords) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kFileSizeLimit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    trellin::ThreadPool pool(std::max(2U, std::thread::hardware_concurrency()));
    std::cout << fmt::format("{} files, {} failing ({}), libvips messages {}\n", kFiles, kFailing,
                             libvipsWords ? "libvips' words" : "the system's cause",
                             pelmor::image::capturesLibvipsMessages() ? "captured" : "not captured");
    std::vector<double> seconds;
    for (int run = 0; run <= runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::string firstFailure;
        const pelmor::image::JobSummary summary = runOnce(inputs, work / "out", pool, libvipsWords, firstFailure);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (summary.failed != kFailing || summary.succeeded != kFiles - kFailing) {
            std::cerr << fmt::format("{} succeeded, {} failed: not the run measured; first {}\n", summary.succeeded,
                                     summary.failed, firstFailure);
            return 1;
        }
        if (run > 0) {
            seconds.push_back(took);
            std::cout << fmt::format("run {} {:.3f} s\n", run, took);
        }
    }
    std::cout << fmt::format("failing-saves median {:.3f} s (min {:.3f}, max {:.3f})\n", bench::percentile(seconds, 0.5),
                             *std::min_element(seconds.begin(), seconds.end()),
                             *std::max_element(seconds.begin(), seconds.end()));
    return 0;
}
