// The engine benchmark's 200-picture run (Resize and Convert, "{name}-{counter}", overwriting)
// twice in one program: once as the engine benchmark runs it (one Job on a pool of the machine's
// threads) and once started from the main window's Run button by a mouse click delivered through
// the window system, timed from the click to the window's "done" summary. While the window's run
// goes, the time the UI thread spends painting each frame is recorded.
//
//   guiRunBench [--files N] [--corpus DIR] [--work DIR] [--rounds N]   (rounds: 2 by default)
//
// Prints "time engine S", "time gui-run S", "ratio gui-run engine X" (engine time over window
// time; the best round of each), the same of the median rounds, "frame-ms p50 X p99 Y", and the
// whole process's peak resident memory during each kind of run ("peak-mb gui-run M").

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "benchCorpus.hpp"
#include "casabel/application.hpp"
#include "engineRun.hpp"
#include "percentile.hpp"
#include "pelmor/casabel/data/presets.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "testing/peakMemory.hpp"
#include "testing/shellApplication.hpp"
#include "testing/windowEvents.hpp"
#include "trellin/app/allocatorArenas.hpp"
#include "trellin/async/threadPool.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "winport/windows.hpp"

namespace {

namespace fs = std::filesystem;
using pelmor::casabel::test::probe;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

unsigned cores() { return std::max(1U, std::thread::hardware_concurrency()); }

fs::path freshFolder(const fs::path& path) {
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// One run from the window: click Run, deliver messages until the summary shows.
double windowRun(vistral::ui::Window& window, pelmor::casabel::MainWindow& main, const fs::path& out,
                 std::vector<double>& frameMs, std::string& summary) {
    probe(main).outputFolderField()->setText(freshFolder(out).string());
    testsupport::pump();
    const Clock::time_point start = Clock::now();
    testsupport::queueClickOn(window, *probe(main).runButton());
    MSG msg;
    bool started = false;
    while (!started || probe(main).running()) {
        started = started || probe(main).running();
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        const Clock::time_point before = Clock::now();
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (msg.message == WM_PAINT)
            frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
    const double elapsed = seconds(Clock::now() - start);
    summary = probe(main).statusLabel()->text();
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    // As the program sets its process up, before any thread starts.
    trellin::boundAllocatorArenas();
    std::vector<std::string> args(argv + 1, argv + argc);
    int files = 200;
    int rounds = 2;
    fs::path corpus = fs::temp_directory_path() / "pelmor-bench-corpus-2";
    fs::path work = fs::temp_directory_path() / "pelmor-gui-bench-work";
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--files") files = std::max(1, std::stoi(args[i + 1]));
        else if (args[i] == "--corpus") corpus = args[i + 1];
        else if (args[i] == "--work") work = args[i + 1];
        else if (args[i] == "--rounds") rounds = std::max(1, std::stoi(args[i + 1]));
        else {
            std::cerr << "usage: guiRunBench [--files N] [--corpus DIR] [--work DIR] [--rounds N]\n";
            return 2;
        }
    }
    if (args.size() % 2 != 0) {
        std::cerr << "usage: guiRunBench [--files N] [--corpus DIR] [--work DIR] [--rounds N]\n";
        return 2;
    }
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("APPDATA", freshFolder(work / "appdata").c_str(), 1);

    bench::ensureCorpus(corpus, files, cores());
    std::vector<fs::path> inputs;
    for (int i = 0; i < files; ++i) inputs.push_back(bench::corpusFile(corpus, i));
    std::cout << fmt::format("corpus {} files of 4000x3000 in {}, {} cores\n", inputs.size(), corpus.string(), cores());

    testsupport::ShellApplication app("pelmorbench", std::vector<std::string>{fs::canonical("/proc/self/exe").string()});
    pelmor::image::registerBuiltinActions();

    pelmor::casabel::SettingsStore store(work / "appdata" / "settings.sqlite");
    pelmor::casabel::MainWindow window(&store, pelmor::casabel::windowExecutors(app));
    window.setVisible(true);
    testsupport::pump();
    probe(window).sources().addFiles(inputs);
    std::vector<pelmor::casabel::PresetStep> steps;
    for (const auto& step : bench::pipelineSteps("resize")) steps.push_back({step.name, step.params, true});
    probe(window).pipelineSection()->setSteps(steps);
    probe(window).patternField()->setText("{name}-{counter}");
    probe(window).setConflictPolicy(pelmor::image::ConflictPolicy::Overwrite);  // as the engine benchmark
    // The previews of the first pictures decode on the same pool: let them finish first.
    testsupport::pumpUntil([&] { return probe(window).pendingThumbnails().empty(); });
    testsupport::pump();

    double bestEngine = 1e300;
    double bestWindow = 1e300;
    std::vector<double> engineTimes;
    std::vector<double> windowTimes;
    std::vector<double> frameMs;
    double enginePeakMb = 0;
    double windowPeakMb = 0;
    const auto engineRound = [&] {
        testsupport::resetPeakMemory();
        trellin::ThreadPool pool(std::max(2U, cores()));
        const Clock::time_point start = Clock::now();
        const auto summary = bench::runEngineJob(bench::pipelineActions("resize"), freshFolder(work / "engine"),
                                                 inputs, pool.poolExecutor());
        const double elapsed = seconds(Clock::now() - start);
        std::cout << fmt::format("time engine {:.2f} s ({} succeeded, {} failed)\n", elapsed, summary.succeeded,
                                 summary.failed)
                  << std::flush;
        bestEngine = std::min(bestEngine, elapsed);
        engineTimes.push_back(elapsed);
        enginePeakMb = std::max(enginePeakMb, testsupport::peakMemoryMb());
    };
    const auto windowRound = [&] {
        std::string summary;
        testsupport::resetPeakMemory();
        const double elapsed = windowRun(window, window, work / "window", frameMs, summary);
        std::cout << fmt::format("time gui-run {:.2f} s ({})\n", elapsed, summary) << std::flush;
        bestWindow = std::min(bestWindow, elapsed);
        windowTimes.push_back(elapsed);
        windowPeakMb = std::max(windowPeakMb, testsupport::peakMemoryMb());
    };
    // Alternating which goes first, so that neither always finds the caches warmer.
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            engineRound();
            windowRound();
        } else {
            windowRound();
            engineRound();
        }
    }
    std::cout << fmt::format("ratio gui-run engine {:.3f}\n", bestEngine / bestWindow);
    std::cout << fmt::format("ratio-median gui-run engine {:.3f}\n",
                             bench::percentile(engineTimes, 0.5) / bench::percentile(windowTimes, 0.5));
    std::cout << fmt::format("frame-ms p50 {:.2f} p99 {:.2f} ({} frames)\n", bench::percentile(frameMs, 0.5),
                             bench::percentile(frameMs, 0.99), frameMs.size());
    std::cout << fmt::format("peak-mb engine {:.0f}\npeak-mb gui-run {:.0f}\n", enginePeakMb, windowPeakMb);
    fs::remove_all(work / "engine");
    fs::remove_all(work / "window");
    return 0;
}
