// Throughput of the engine's batch job against vipsthumbnail, GraphicsMagick and ImageMagick on
// the same photo-like corpus, each peer run one process per core.
//
//   imageBench [--files N] [--corpus DIR] [--work DIR] [--memory-files N] [--only resize|full]
//
// The engine runs in a child process of this program so that its peak memory is measured
// the same way as the peers'.

#include <algorithm>
#include <condition_variable>
#include <fmt/format.h>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "benchCorpus.hpp"
#include "childProcess.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "trellin/async/threadPool.hpp"

#ifdef PELMOR_BENCH_HAS_CATALOGUE
namespace pelmor::image {
void registerBuiltinActions();
}
#endif

namespace {

namespace fs = std::filesystem;
using pelmor::image::ParamMap;

struct Step {
    std::string name;
    ParamMap params;
};

std::vector<Step> pipelineSteps(const std::string& pipeline) {
    const Step resize{"Resize",
                      {{"mode", std::string("fit")},
                       {"width", 1600},
                       {"height", 1600},
                       {"dimensionsUnit", std::string("Pixels")},
                       {"resampling", std::string("Lanczos3")},
                       {"preventUpscale", false}}};
    const Step sharpen{"Sharpen", {{"sigma", 1.5}, {"amountUnit", std::string("Pixels")}}};
    const Step convert{"Convert",
                       {{"format", std::string("JPEG")}, {"quality", 85}, {"lossless", false}, {"pngCompression", 6}}};
    if (pipeline == "full") {
        return {resize, sharpen, convert};
    }
    return {resize, convert};
}

unsigned cores() {
    return std::max(1U, std::thread::hardware_concurrency());
}

double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0.0;
}

// The engine's side: one Job over the files on a pool of the machine's threads.
int runWorker(const std::string& pipeline, const fs::path& outDir, const std::vector<fs::path>& inputs) {
#ifdef PELMOR_BENCH_HAS_CATALOGUE
    pelmor::image::registerBuiltinActions();
#endif
    std::vector<std::unique_ptr<pelmor::image::Action>> actions;
    for (const auto& step : pipelineSteps(pipeline)) {
        auto action = pelmor::image::createAction(step.name, step.params);
        if (!action) {
            std::cerr << "note: " << step.name << " left out of \"" << pipeline << "\": " << action.error().message()
                      << '\n';
            continue;
        }
        actions.push_back(std::move(*action));
    }
    trellin::ThreadPool pool(std::max(2U, cores()));
    std::mutex mutex;
    std::condition_variable done;
    std::optional<pelmor::image::JobSummary> summary;
    std::atomic<std::uint64_t> finished{0};
    std::string firstError;
    pelmor::image::Job job(inputs, std::move(actions), outDir, "{name}-{counter}", pelmor::image::ConflictPolicy::Overwrite,
                           pool.poolExecutor());
    job.start(
        [&](pelmor::image::JobFileResult result) {
            const std::uint64_t n = ++finished;
            if (result.error) {
                std::lock_guard lock(mutex);
                if (firstError.empty()) {
                    firstError = fmt::format("{}: {}", result.input.string(), result.error.message());
                }
            }
            if (inputs.size() >= 200 && n % 100 == 0) {
                std::cout << fmt::format("rss-sample {} {:.0f}\n", n, residentMb()) << std::flush;
            }
        },
        [&](pelmor::image::JobSummary result) {
            std::lock_guard lock(mutex);
            summary = result;
            done.notify_all();
        });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return summary.has_value(); });
    if (summary->failed > 0) {
        std::cerr << "pelmor: " << summary->failed << " files failed, first: " << firstError << '\n';
        return 1;
    }
    return 0;
}

std::vector<std::vector<fs::path>> chunks(const std::vector<fs::path>& files, unsigned parts) {
    std::vector<std::vector<fs::path>> result(std::min<std::size_t>(parts, files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        result[i % result.size()].push_back(files[i]);
    }
    return result;
}

fs::path freshFolder(const fs::path& path) {
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

struct Measured {
    std::string peer;
    bench::RunStats stats;
};

void report(const std::string& pipeline, const std::string& peer, const bench::RunStats& stats, std::size_t files) {
    std::cout << fmt::format("time {} {} {:.2f} s ({:.1f} files/s, peak rss {:.0f} MB{})\n", pipeline, peer,
                             stats.seconds, static_cast<double>(files) / stats.seconds, stats.peakRssMb,
                             stats.failedProcesses > 0 ? ", FAILED" : "")
              << std::flush;
}

bench::RunStats runPelmor(const std::string& self, const std::string& pipeline, const fs::path& outDir,
                          const std::vector<fs::path>& inputs) {
    std::vector<std::string> command{self, "--worker", pipeline, outDir.string()};
    for (const auto& input : inputs) {
        command.push_back(input.string());
    }
    return bench::runAll({bench::Command{command, {}}});
}

// One process per core, each given its share of the files by name, run inside the corpus folder
// (GraphicsMagick joins the output folder and the input path as written).
std::vector<bench::Command> peerCommands(const std::string& program, const std::vector<std::string>& head,
                                         const std::vector<fs::path>& files) {
    std::vector<bench::Command> commands;
    for (const auto& chunk : chunks(files, cores())) {
        bench::Command command{{program}, chunk.front().parent_path().string()};
        command.argv.insert(command.argv.end(), head.begin(), head.end());
        for (const auto& file : chunk) {
            command.argv.push_back(file.filename().string());
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--make-corpus" && args.size() == 3) {
        bench::ensureCorpus(args[1], std::stoi(args[2]), cores());
        return 0;
    }
    if (!args.empty() && args[0] == "--worker" && args.size() >= 3) {
        std::vector<fs::path> inputs(args.begin() + 3, args.end());
        return runWorker(args[1], args[2], inputs);
    }

    int files = 200;
    int memoryFiles = 0;
    std::string only;
    fs::path corpus = fs::temp_directory_path() / "pelmor-bench-corpus";
    fs::path work = fs::temp_directory_path() / "pelmor-bench-work";
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--files") {
            files = std::stoi(args[i + 1]);
        } else if (args[i] == "--corpus") {
            corpus = args[i + 1];
        } else if (args[i] == "--work") {
            work = args[i + 1];
        } else if (args[i] == "--memory-files") {
            memoryFiles = std::stoi(args[i + 1]);
        } else if (args[i] == "--only") {
            only = args[i + 1];
        } else {
            std::cerr << "usage: imageBench [--files N] [--corpus DIR] [--work DIR] [--memory-files N] "
                         "[--only resize|full]\n";
            return 2;
        }
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    // Made in a child, so that this process stays small: the children it starts inherit its peak.
    files = std::max(1, files);
    if (bench::runAll({bench::Command{{self, "--make-corpus", corpus.string(), std::to_string(files)}, {}}})
            .failedProcesses > 0) {
        std::cerr << "cannot make the corpus in " << corpus << '\n';
        return 1;
    }
    std::vector<fs::path> inputs;
    for (int i = 0; i < files; ++i) {
        inputs.push_back(bench::corpusFile(corpus, i));
    }
    std::cout << fmt::format("corpus {} files of 4000x3000 in {}, {} cores\n", inputs.size(), corpus.string(), cores());

    std::vector<std::string> ratios;
    std::vector<std::string> memory;

    if (only.empty() || only == "resize") {
        const auto pelmor = runPelmor(self, "resize", freshFolder(work / "pelmor-resize"), inputs);
        report("resize", "pelmor", pelmor, inputs.size());
        if (const auto vipsthumbnail = bench::findProgram("vipsthumbnail")) {
            const fs::path out = freshFolder(work / "vipsthumbnail");
            const auto stats = bench::runAll(peerCommands(
                *vipsthumbnail, {"--size", "1600x1600", "-o", (out / "%s.jpg[Q=85]").string()}, inputs));
            report("resize", "vipsthumbnail", stats, inputs.size());
            ratios.push_back(fmt::format("ratio resize vipsthumbnail {:.2f}", stats.seconds / pelmor.seconds));
            memory.push_back(fmt::format("peak-rss-mb resize pelmor {:.0f} vipsthumbnail {:.0f}", pelmor.peakRssMb,
                                         stats.peakRssMb));
        } else {
            std::cout << "vipsthumbnail not found; resize comparison skipped\n";
        }
    }

    if (only.empty() || only == "full") {
        const auto pelmor = runPelmor(self, "full", freshFolder(work / "pelmor-full"), inputs);
        report("full", "pelmor", pelmor, inputs.size());
        std::string line = fmt::format("peak-rss-mb full pelmor {:.0f}", pelmor.peakRssMb);
        const std::vector<std::string> operations{"-resize", "1600x1600", "-unsharp", "0x1.5", "-quality", "85"};
        if (const auto gm = bench::findProgram("gm")) {
            const fs::path out = freshFolder(work / "graphicsmagick");
            std::vector<std::string> head{"mogrify", "-output-directory", out.string()};
            head.insert(head.end(), operations.begin(), operations.end());
            const auto stats = bench::runAll(peerCommands(*gm, head, inputs));
            report("full", "graphicsmagick", stats, inputs.size());
            ratios.push_back(fmt::format("ratio full graphicsmagick {:.2f}", stats.seconds / pelmor.seconds));
            line += fmt::format(" graphicsmagick {:.0f}", stats.peakRssMb);
        }
        if (const auto mogrify = bench::findProgram("mogrify")) {
            const fs::path out = freshFolder(work / "imagemagick");
            std::vector<std::string> head{"-path", out.string()};
            head.insert(head.end(), operations.begin(), operations.end());
            const auto stats = bench::runAll(peerCommands(*mogrify, head, inputs));
            report("full", "imagemagick", stats, inputs.size());
            ratios.push_back(fmt::format("ratio full imagemagick {:.2f}", stats.seconds / pelmor.seconds));
            line += fmt::format(" imagemagick {:.0f}", stats.peakRssMb);
        }
        memory.push_back(line);
    }

    if (memoryFiles > 0) {
        std::vector<fs::path> many;
        for (int i = 0; i < memoryFiles; ++i) {
            many.push_back(inputs[static_cast<std::size_t>(i) % inputs.size()]);
        }
        std::cout << "memory run: " << many.size() << " files through \"resize\"\n";
        const auto stats = runPelmor(self, "resize", freshFolder(work / "pelmor-memory"), many);
        report("memory", "pelmor", stats, many.size());
    }

    for (const auto& line : ratios) {
        std::cout << line << '\n';
    }
    for (const auto& line : memory) {
        std::cout << line << '\n';
    }
    fs::remove_all(work);
    return 0;
}
