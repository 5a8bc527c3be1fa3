// Frame times of the main window while a folder of 1,000 photos is scanned and its previews
// decode on the worker pool: each frame is one wake-up of the UI thread, from the message that
// woke it through everything then queued, the repaints the window asked for included, on the
// stand-in layer's headless display.
//
//   frameBench [--corpus DIR] [--images N]
//
// Prints "frame-ms p50 X p99 Y".

#include <stdlib.h>
#include <unistd.h>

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
#include "casabel/application.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/sourceCard.hpp"
#include "pelmor/casabel/mainWindow/thumbnailWidget.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/image/imageIo.hpp"
#include "vistral/ui/controls/label.hpp"
#include "winport/windows.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class BenchApplication : public casabel::Application {
public:
    BenchApplication(int argc, char** argv) : casabel::Application(argc, argv, "frame bench", nullptr) {}
    vistral::ui::Window* createMainWindow() override { return nullptr; }
};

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

void dispatchQueued() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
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

    BenchApplication app(argc, argv);
    pelmor::casabel::applyColorMode(vistral::ui::ColorMode::Light);
    std::vector<double> frames;
    bool complete = false;
    {
        pelmor::casabel::SettingsStore settings(settingsFile);
        pelmor::casabel::MainWindow window(&settings);
        window.setVisible(true);
        // The first paints load the faces and glyphs; frames are timed from then on.
        for (int i = 0; i < 2; ++i) {
            window.update();
            dispatchQueued();
        }

        const auto finished = [&] {
            if (window.sources_.isScanning() || !window.pendingThumbnails_.empty()) return false;
            if (window.thumbnailTiles_.size() != 12 || window.sourceCards_.size() != 1) return false;
            for (auto* tile : window.thumbnailTiles_)
                if (!tile->image().isValid()) return false;
            return window.sourceCards_[0]->infoLabel()->text().find("\u00B7") != std::string::npos;
        };
        // A first small folder loads what a card and the tiles draw with (faces at their sizes,
        // icons); its frames are not counted. Printed apart: the frames of that first use.
        const fs::path warmUp = ensureFolder(work / "photos-warm-up", photos, 12);
        window.sources_.addFolder(warmUp);
        double firstUse = 0;
        while (!finished()) {
            MSG msg;
            if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
            const auto start = Clock::now();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            dispatchQueued();
            firstUse = std::max(firstUse, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::cout << fmt::format("first use of a card and tiles: longest frame {:.2f} ms\n", firstUse);
        window.sources_.clear();
        dispatchQueued();

        window.sources_.addFolder(folder);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!finished() && Clock::now() < deadline) {
            MSG msg;
            if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;  // waiting is not part of a frame
            const auto start = Clock::now();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            dispatchQueued();
            frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        complete = finished();
        std::cout << fmt::format("{} images: {} frames until the last preview and the size; card \"{}\"\n", images,
                                 frames.size(), window.sourceCards_.empty() ? "" : window.sourceCards_[0]->infoLabel()->text());
    }
    fs::remove(settingsFile);
    if (frames.empty()) return 1;
    if (std::getenv("FRAME_BENCH_ALL")) for (double f : frames) std::cout << fmt::format("{:.2f} ", f);
    std::cout << "\n";
    std::cout << fmt::format("frame-ms max {:.2f}\n", *std::max_element(frames.begin(), frames.end()));
    std::cout << fmt::format("frame-ms p50 {:.2f} p99 {:.2f}\n", percentile(frames, 0.5), percentile(frames, 0.99));
    return complete ? 0 : 1;
}
