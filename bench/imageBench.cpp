// Throughput of the engine's batch job against vipsthumbnail, GraphicsMagick and ImageMagick on
// the same photo-like corpus, each peer run one process per core.
//
//   imageBench [--files N] [--corpus DIR] [--work DIR] [--memory-files N]
//              [--only resize|full|orient|huge|damaged] [--huge-side N]
//              [--vips-cache] [--random-access] [--no-peers]
//
// The floor is the same resize and full work through libvips alone, one file per worker on every
// core: shrink-on-load to the output size, the same kernel and sharpening, the same JPEG options,
// straight into the output file. "ratio floor pelmor" is the engine's time over the floor's (and
// its CPU time over the floor's, which a busy machine sways less).
//
// "orient" is the most common real pipeline (Auto-orient, Resize, Convert) over the same corpus,
// a third of which carries an EXIF orientation; "huge" runs one huge JPEG (orientation 6)
// through it and through Resize and Convert alone. "damaged" runs the resize work over the corpus
// with damaged copies (cut short, scribbled over) making up a quarter of it, against the corpus
// alone: "ratio damaged clean" is the time per good file with the damaged ones among them over
// the clean run's, and "ratio floor pelmor damaged" the engine's time on that mixed corpus over
// libvips alone reading it strictly (fail_on=warning) and saving what it reads, the least that
// reading those files costs.
//
// --vips-cache and --random-access undo one of the engine's speed settings for the engine's run,
// to measure what each one buys: the operation cache left on, and the loader's random access
// instead of streaming. (The libvips threads of each file are the job's to share out.)
//
// The engine runs in a child process of this program so that its peak memory is measured
// the same way as the peers'.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fmt/format.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "benchCorpus.hpp"
#include "childProcess.hpp"
#include "engineRun.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "trellin/async/threadPool.hpp"


namespace {

namespace fs = std::filesystem;
using pelmor::image::ParamMap;

// Keeps the loader on random access: an action that does not say it streams is read so.
class RandomAccessMarker : public pelmor::image::Action {
public:
    std::error_code perform(vips::VImage&) override { return {}; }
    pelmor::image::ActionMeta meta() override { return {"Bench marker", {}, "", "", ""}; }
    ParamMap params() override { return {}; }
};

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
    pelmor::image::registerBuiltinActions();
    auto actions = bench::pipelineActions(pipeline);
    if (std::getenv("PELMOR_BENCH_RANDOM_ACCESS") != nullptr) {
        actions.push_back(std::make_unique<RandomAccessMarker>());
    }
    trellin::ThreadPool pool(std::max(2U, cores()));
    std::mutex mutex;
    std::atomic<std::uint64_t> finished{0};
    std::string firstError;
    if (std::getenv("PELMOR_BENCH_VIPS_CACHE") != nullptr) {
        vips_cache_set_max(100);
    }
    const pelmor::image::JobSummary summary = bench::runEngineJob(
        std::move(actions), outDir, inputs, pool.poolExecutor(), [&](const pelmor::image::JobFileResult& result) {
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
        });
    // The damaged run's damaged files fail, and only they.
    const char* damaged = std::getenv("PELMOR_BENCH_DAMAGED_FILES");
    const std::uint64_t expectedFailures = damaged != nullptr ? std::stoull(damaged) : 0;
    if (summary.failed != expectedFailures) {
        std::cerr << "pelmor: " << summary.failed << " files failed (" << expectedFailures
                  << " expected), first: " << firstError << '\n';
        return 1;
    }
    return 0;
}

// The floor's side: every core a worker that takes the next file and does it alone.
int runFloor(const std::string& pipeline, const fs::path& outDir, const std::vector<fs::path>& inputs) {
    // The damaged run's damaged files fail, and only they.
    const char* damaged = std::getenv("PELMOR_BENCH_DAMAGED_FILES");
    const int expectedFailures = damaged != nullptr ? std::stoi(damaged) : 0;
    if (VIPS_INIT("imageBench") != 0) {
        std::cerr << "floor: libvips did not start\n";
        return 1;
    }
    vips_cache_set_max(0);
    vips_concurrency_set(1);
    // Everything else as libvips starts, its vector paths on (their code is compiled and freed
    // under the engine's lock here too, as this program carries it).
    // The engine's own settings for the steps.
    double side = 0;
    std::optional<double> sigma;
    int quality = 0;
    for (const auto& step : bench::pipelineSteps(pipeline)) {
        if (step.name == "Resize") side = std::get<std::int32_t>(step.params.at("width"));
        if (step.name == "Sharpen") sigma = std::get<double>(step.params.at("sigma"));
        if (step.name == "Convert") quality = std::get<std::int32_t>(step.params.at("quality"));
    }
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < cores(); ++t) {
        workers.emplace_back([&] {
            for (std::size_t k = next++; k < inputs.size(); k = next++) {
                const std::string input = inputs[k].string();
                try {
                    const vips::VImage header = vips::VImage::new_from_file(input.c_str());
                    const double scale = side / std::max(header.width(), header.height());
                    int shrink = 1;
                    while (shrink < 8 && shrink * 2 * scale <= 1.0) {
                        shrink *= 2;
                    }
                    vips::VImage image = vips::VImage::new_from_file(
                        input.c_str(), vips::VImage::option()
                                           ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                           ->set("shrink", shrink)
                                           ->set("fail_on", VIPS_FAIL_ON_WARNING));
                    const double reduce = side / std::max(image.width(), image.height());
                    image = image.resize(reduce, vips::VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3));
                    if (sigma) {
                        image = image.sharpen(vips::VImage::option()->set("sigma", *sigma));
                    }
                    const std::string output = (outDir / inputs[k].filename()).string();
                    image.write_to_file(output.c_str(), vips::VImage::option()->set("Q", quality));
                } catch (const vips::VError& error) {
                    if (expectedFailures == 0) {
                        std::cerr << "floor: " << input << ": " << error.what() << '\n';
                    }
                    ++failures;
                }
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    if (failures != expectedFailures) {
        std::cerr << "floor: " << failures << " files failed (" << expectedFailures << " expected)\n";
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

// Damaged copies of the corpus's first files, made once: every other one cut short, the rest with
// their scan data scribbled over, as a failing disk or an interrupted copy leaves them.
std::vector<fs::path> ensureDamaged(const fs::path& corpus, const std::vector<fs::path>& inputs, std::size_t count) {
    const fs::path folder = corpus / "damaged";
    fs::create_directories(folder);
    std::vector<fs::path> damaged;
    for (std::size_t i = 0; i < count; ++i) {
        const fs::path path = folder / fmt::format("damaged-{:04}.jpg", i);
        damaged.push_back(path);
        if (fs::exists(path)) {
            continue;
        }
        std::ifstream in(inputs[i % inputs.size()], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (i % 2 == 0) {
            bytes.resize(bytes.size() * 3 / 5);
        } else {
            // Noise, as a bad sector gives: a decoder that reads it cannot miss it.
            std::uint32_t noise = static_cast<std::uint32_t>(i) * 2654435761U + 1U;
            for (std::size_t at = bytes.size() / 2; at < bytes.size() / 2 + 4096 && at < bytes.size(); ++at) {
                noise = noise * 1664525U + 1013904223U;
                bytes[at] = static_cast<char>(noise >> 24);
            }
        }
        std::ofstream(path, std::ios::binary) << bytes;
    }
    return damaged;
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
    std::cout << fmt::format("time {} {} {:.2f} s ({:.1f} files/s, cpu {:.1f} s, peak rss {:.0f} MB{})\n", pipeline,
                             peer, stats.seconds, static_cast<double>(files) / stats.seconds, stats.cpuSeconds,
                             stats.peakRssMb, stats.failedProcesses > 0 ? ", FAILED" : "")
              << std::flush;
}

bench::RunStats runPelmor(const std::string& self, const std::string& pipeline, const fs::path& outDir,
                          const std::vector<fs::path>& inputs, const std::string& mode = "--worker") {
    std::vector<std::string> command{self, mode, pipeline, outDir.string()};
    for (const auto& input : inputs) {
        command.push_back(input.string());
    }
    return bench::runAll({bench::Command{command, {}, {}}});
}

// One process per core, each given its share of the files by name, run inside the corpus folder
// (GraphicsMagick joins the output folder and the input path as written).
// Each process keeps to one thread, as the engine's images do when many run at once.
std::vector<bench::Command> peerCommands(const std::string& program, const std::vector<std::string>& head,
                                         const std::vector<fs::path>& files) {
    const std::vector<std::string> oneThread{"VIPS_CONCURRENCY=1", "OMP_NUM_THREADS=1", "MAGICK_THREAD_LIMIT=1"};
    std::vector<bench::Command> commands;
    for (const auto& chunk : chunks(files, cores())) {
        bench::Command command{{program}, chunk.front().parent_path().string(), oneThread};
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
    if (!args.empty() && args[0] == "--make-huge" && args.size() == 3) {
        bench::ensureHugeFile(args[1], std::stoi(args[2]));
        return 0;
    }
    if (!args.empty() && args[0] == "--worker" && args.size() >= 3) {
        std::vector<fs::path> inputs(args.begin() + 3, args.end());
        return runWorker(args[1], args[2], inputs);
    }
    if (!args.empty() && args[0] == "--floor" && args.size() >= 3) {
        std::vector<fs::path> inputs(args.begin() + 3, args.end());
        return runFloor(args[1], args[2], inputs);
    }

    int files = 200;
    int memoryFiles = 0;
    int hugeSide = 15000;
    std::string only;
    bool peers = true;
    // Named anew when what the corpus holds changes, so that an older one is not reused.
    fs::path corpus = fs::temp_directory_path() / "pelmor-bench-corpus-2";
    fs::path work = fs::temp_directory_path() / "pelmor-bench-work";
    const std::string usage =
        "usage: imageBench [--files N] [--corpus DIR] [--work DIR] [--memory-files N] "
        "[--only resize|full|orient|huge|damaged] [--huge-side N] [--vips-cache] [--random-access] "
        "[--no-peers]\n";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--vips-cache") {
            ::setenv("PELMOR_BENCH_VIPS_CACHE", "1", 1);
            continue;
        }
        if (option == "--random-access") {
            ::setenv("PELMOR_BENCH_RANDOM_ACCESS", "1", 1);
            continue;
        }
        if (option == "--no-peers") {
            peers = false;
            continue;
        }
        if (i + 1 >= args.size()) {
            std::cerr << usage;
            return 2;
        }
        const std::string& value = args[++i];
        if (option == "--files") {
            files = std::stoi(value);
        } else if (option == "--corpus") {
            corpus = value;
        } else if (option == "--work") {
            work = value;
        } else if (option == "--memory-files") {
            memoryFiles = std::stoi(value);
        } else if (option == "--huge-side") {
            hugeSide = std::stoi(value);
        } else if (option == "--only") {
            only = value;
        } else {
            std::cerr << usage;
            return 2;
        }
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    // Made in a child, so that this process stays small: the children it starts inherit its peak.
    files = std::max(1, files);
    if (bench::runAll({bench::Command{{self, "--make-corpus", corpus.string(), std::to_string(files)}, {}, {}}})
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
    std::optional<double> resizeSeconds;
    std::optional<double> resizePeakMb;
    const auto reportFloor = [&](const std::string& pipeline, const bench::RunStats& pelmor) {
        const auto floor = runPelmor(self, pipeline, freshFolder(work / ("floor-" + pipeline)), inputs, "--floor");
        report(pipeline, "floor", floor, inputs.size());
        ratios.push_back(fmt::format("ratio floor pelmor {} {:.2f} (cpu {:.2f})", pipeline,
                                     pelmor.seconds / floor.seconds, pelmor.cpuSeconds / floor.cpuSeconds));
    };
    const std::vector<std::string> thumbnailHead = [&] {
        return std::vector<std::string>{"--size", "1600x1600", "-o",
                                        (work / "vipsthumbnail" / "%s.jpg[Q=85]").string()};
    }();

    if (only.empty() || only == "resize") {
        const auto pelmor = runPelmor(self, "resize", freshFolder(work / "pelmor-resize"), inputs);
        resizeSeconds = pelmor.seconds;
        resizePeakMb = pelmor.peakRssMb;
        report("resize", "pelmor", pelmor, inputs.size());
        reportFloor("resize", pelmor);
        if (const auto vipsthumbnail = peers ? bench::findProgram("vipsthumbnail") : std::nullopt) {
            freshFolder(work / "vipsthumbnail");
            const auto stats = bench::runAll(peerCommands(*vipsthumbnail, thumbnailHead, inputs));
            report("resize", "vipsthumbnail", stats, inputs.size());
            ratios.push_back(fmt::format("ratio resize vipsthumbnail {:.2f}", stats.seconds / pelmor.seconds));
            memory.push_back(fmt::format("peak-rss-mb resize pelmor {:.0f} vipsthumbnail {:.0f}", pelmor.peakRssMb,
                                         stats.peakRssMb));
        } else {
            std::cout << "no vipsthumbnail run\n";
        }
    }

    if (only.empty() || only == "full") {
        const auto pelmor = runPelmor(self, "full", freshFolder(work / "pelmor-full"), inputs);
        report("full", "pelmor", pelmor, inputs.size());
        reportFloor("full", pelmor);
        std::string line = fmt::format("peak-rss-mb full pelmor {:.0f}", pelmor.peakRssMb);
        const std::vector<std::string> operations{"-resize", "1600x1600", "-unsharp", "0x1.5", "-quality", "85"};
        if (const auto gm = peers ? bench::findProgram("gm") : std::nullopt) {
            const fs::path out = freshFolder(work / "graphicsmagick");
            std::vector<std::string> head{"mogrify", "-output-directory", out.string()};
            head.insert(head.end(), operations.begin(), operations.end());
            const auto stats = bench::runAll(peerCommands(*gm, head, inputs));
            report("full", "graphicsmagick", stats, inputs.size());
            ratios.push_back(fmt::format("ratio full graphicsmagick {:.2f}", stats.seconds / pelmor.seconds));
            line += fmt::format(" graphicsmagick {:.0f}", stats.peakRssMb);
        }
        if (const auto mogrify = peers ? bench::findProgram("mogrify") : std::nullopt) {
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

    if (only.empty() || only == "orient") {
        const auto pelmor = runPelmor(self, "orient", freshFolder(work / "pelmor-orient"), inputs);
        report("orient", "pelmor", pelmor, inputs.size());
        std::string line = fmt::format("peak-rss-mb orient pelmor {:.0f}", pelmor.peakRssMb);
        // vipsthumbnail turns every picture upright by its EXIF orientation of its own accord.
        if (const auto vipsthumbnail = peers ? bench::findProgram("vipsthumbnail") : std::nullopt) {
            freshFolder(work / "vipsthumbnail");
            const auto stats = bench::runAll(peerCommands(*vipsthumbnail, thumbnailHead, inputs));
            report("orient", "vipsthumbnail", stats, inputs.size());
            ratios.push_back(fmt::format("ratio orient vipsthumbnail {:.2f}", stats.seconds / pelmor.seconds));
            line += fmt::format(" vipsthumbnail {:.0f}", stats.peakRssMb);
        }
        if (resizeSeconds) {
            ratios.push_back(fmt::format("ratio orient resize {:.2f}", pelmor.seconds / *resizeSeconds));
            ratios.push_back(fmt::format("ratio peak-rss orient resize {:.2f}", pelmor.peakRssMb / *resizePeakMb));
        }
        memory.push_back(line);
    }

    if (only.empty() || only == "huge") {
        if (bench::runAll({bench::Command{{self, "--make-huge", corpus.string(), std::to_string(hugeSide)}, {}, {}}})
                .failedProcesses > 0) {
            std::cerr << "cannot make the huge picture in " << corpus << '\n';
            return 1;
        }
        const std::vector<fs::path> huge{corpus / fmt::format("huge-{}.jpg", hugeSide)};
        std::cout << fmt::format("huge: one {}x{} JPEG with EXIF orientation 6\n", hugeSide, hugeSide);
        const auto oriented = runPelmor(self, "orient", freshFolder(work / "pelmor-huge"), huge);
        std::cout << fmt::format("time huge pelmor {:.2f} s (peak rss {:.0f} MB{})\n", oriented.seconds,
                                 oriented.peakRssMb, oriented.failedProcesses > 0 ? ", FAILED" : "");
        const auto resized = runPelmor(self, "resize", freshFolder(work / "pelmor-huge-resize"), huge);
        std::cout << fmt::format("time huge-resize pelmor {:.2f} s (peak rss {:.0f} MB{})\n", resized.seconds,
                                 resized.peakRssMb, resized.failedProcesses > 0 ? ", FAILED" : "");
        ratios.push_back(fmt::format("ratio huge orient resize {:.2f}", oriented.seconds / resized.seconds));
        memory.push_back(
            fmt::format("peak-rss-mb huge orient {:.0f} resize {:.0f}", oriented.peakRssMb, resized.peakRssMb));
    }

    if (only.empty() || only == "damaged") {
        // The corpus with damaged files making up a quarter of it, against the corpus alone.
        const auto clean = runPelmor(self, "resize", freshFolder(work / "pelmor-clean"), inputs);
        report("clean", "pelmor", clean, inputs.size());
        std::vector<fs::path> mixed;
        const std::vector<fs::path> damaged =
            ensureDamaged(corpus, inputs, std::max<std::size_t>(1, inputs.size() / 3));
        for (std::size_t i = 0, d = 0; i < inputs.size(); ++i) {
            mixed.push_back(inputs[i]);
            if (i % 3 == 2 && d < damaged.size()) {
                mixed.push_back(damaged[d++]);
            }
        }
        ::setenv("PELMOR_BENCH_DAMAGED_FILES", std::to_string(damaged.size()).c_str(), 1);
        const auto withDamaged = runPelmor(self, "resize", freshFolder(work / "pelmor-damaged"), mixed);
        const auto floor = runPelmor(self, "resize", freshFolder(work / "floor-damaged"), mixed, "--floor");
        ::unsetenv("PELMOR_BENCH_DAMAGED_FILES");
        report("damaged", "pelmor", withDamaged, mixed.size());
        report("damaged", "floor", floor, mixed.size());
        std::cout << fmt::format("damaged: {} good files and {} damaged ones\n", inputs.size(), damaged.size());
        // The time per good file, with the damaged ones among them, over the clean run's.
        ratios.push_back(fmt::format("ratio damaged clean {:.2f}", withDamaged.seconds / clean.seconds));
        ratios.push_back(fmt::format("ratio floor pelmor damaged {:.2f} (cpu {:.2f})", withDamaged.seconds / floor.seconds,
                                     withDamaged.cpuSeconds / floor.cpuSeconds));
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
