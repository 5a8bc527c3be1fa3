// Frame times of the main window while a folder of 1,000 photos is scanned and its previews
// decode on the worker pool: each frame is one wake-up of the UI thread, from the message that
// woke it through everything then queued, the repaints the window asked for included, on the
// stand-in layer's headless display.
//
//   frameBench [--corpus DIR] [--images N]
//
// Prints "frame-ms p50 X p99 Y", and the same for the UI thread's own CPU time per frame
// ("frame-cpu-ms"), which leaves out the waits for a core that the decoding workers cause.

#include <stdlib.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "benchCorpus.hpp"
#include "percentile.hpp"
#include "casabel/application.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/sourceCard.hpp"
#include "pelmor/casabel/mainWindow/thumbnailWidget.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/image/imageIo.hpp"
#include "testing/shellApplication.hpp"
#include "testing/windowEvents.hpp"
#include "trellin/app/allocatorArenas.hpp"
#include "vistral/ui/controls/label.hpp"
#include "winport/windows.hpp"

namespace {

namespace fs = std::filesystem;
using pelmor::casabel::test::probe;
using Clock = std::chrono::steady_clock;

// The corpus's photos hard-linked under `count` names, so that every file is a real photo.
fs::path ensureFolder(const fs::path& folder, const std::vector<fs::path>& photos, int count) {
    const fs::path done = folder / ".complete";
    if (fs::exists(done)) return folder;
    fs::remove_all(folder);
    for (int i = 0; i < count; ++i) {
        const fs::path name = folder / fmt::format("day{:02}", i / 100) / fmt::format("IMG_{:04}.jpg", i);
        fs::create_directories(name.parent_path());
        fs::create_hard_link(photos[static_cast<std::size_t>(i) % photos.size()], name);
    }
    std::ofstream{done};
    return folder;
}

// The UI thread's own CPU time: a frame's wall time less the time the thread waited for a core.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    // As the program sets its process up, before any thread starts.
    trellin::boundAllocatorArenas();
    fs::path corpus = fs::temp_directory_path() / "pelmor-bench-corpus-2";
    int images = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--corpus") corpus = argv[i + 1];
        else if (option == "--images") images = std::max(1, std::atoi(argv[i + 1]));
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    pelmor::image::ensureVipsStarted();
    const auto photos = bench::ensureCorpus(corpus, 24, 4);
    const fs::path work = fs::temp_directory_path() / "pelmor-bench-frames";
    const fs::path folder = ensureFolder(work / fmt::format("photos-{}", images), photos, images);
    const fs::path settingsFile = work / fmt::format("settings-{}.db", ::getpid());

    testsupport::ShellApplication app("frame bench", {argc, argv});
    pelmor::casabel::applyColorMode(vistral::ui::ColorMode::Light);
    std::vector<double> frames;
    std::vector<double> cpu;
    bool complete = false;
    {
        pelmor::casabel::SettingsStore settings(settingsFile);
        pelmor::casabel::MainWindow window(&settings, pelmor::casabel::windowExecutors(app));
        const auto inside = probe(window);
        window.setVisible(true);
        // The first paints load the faces and glyphs; frames are timed from then on.
        for (int i = 0; i < 2; ++i) {
            window.update();
            testsupport::pump();
        }

        const auto finished = [&] {
            if (inside.sources().isScanning() || !inside.pendingThumbnails().empty()) return false;
            if (inside.thumbnailTiles().size() != 12 || inside.sourceCards().size() != 1) return false;
            for (auto* tile : inside.thumbnailTiles())
                if (!tile->image().isValid()) return false;
            return inside.sourceCards()[0]->infoLabel()->text().find("\u00B7") != std::string::npos;
        };
        // A first small folder loads what a card and the tiles draw with (faces at their sizes,
        // icons); its frames are not counted. Printed apart: the frames of that first use.
        const fs::path warmUp = ensureFolder(work / "photos-warm-up", photos, 12);
        inside.sources().addFolder(warmUp);
        double firstUse = 0;
        while (!finished()) {
            MSG msg;
            if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
            const auto start = Clock::now();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            testsupport::pump();
            firstUse = std::max(firstUse, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::cout << fmt::format("first use of a card and tiles: longest frame {:.2f} ms\n", firstUse);
        inside.sources().clear();
        testsupport::pump();

        inside.sources().addFolder(folder);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!finished() && Clock::now() < deadline) {
            MSG msg;
            if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;  // waiting is not part of a frame
            const auto start = Clock::now();
            const double cpuStart = threadCpuMs();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            testsupport::pump();
            cpu.push_back(threadCpuMs() - cpuStart);
            frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (std::getenv("FRAME_BENCH_ALL")) {
                int shown = 0;
                for (auto* tile : inside.thumbnailTiles()) shown += tile->image().isValid() ? 1 : 0;
                std::cout << fmt::format("{:.2f} ms (cpu {:.2f} ms): msg {:#x} tiles {} previews {} card \"{}\"\n",
                                         frames.back(), cpu.back(), msg.message, inside.thumbnailTiles().size(), shown,
                                         inside.sourceCards().empty() ? "" : inside.sourceCards()[0]->infoLabel()->text());
            }
        }
        complete = finished();
        std::cout << fmt::format("{} images: {} frames until the last preview and the size; card \"{}\"\n", images,
                                 frames.size(), inside.sourceCards().empty() ? "" : inside.sourceCards()[0]->infoLabel()->text());
    }
    fs::remove(settingsFile);
    if (frames.empty()) return 1;
    std::cout << fmt::format("frame-ms max {:.2f}\n", *std::max_element(frames.begin(), frames.end()));
    std::cout << fmt::format("frame-cpu-ms p50 {:.2f} p99 {:.2f}\n", bench::percentile(cpu, 0.5), bench::percentile(cpu, 0.99));
    std::cout << fmt::format("frame-ms p50 {:.2f} p99 {:.2f}\n", bench::percentile(frames, 0.5), bench::percentile(frames, 0.99));
    return complete ? 0 : 1;
}
