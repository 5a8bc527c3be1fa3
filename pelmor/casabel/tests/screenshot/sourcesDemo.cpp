// Opens the main window with two large folder sources being scanned, their first previews shown,
// and an output folder filled in; in the light palette or, with the argument "dark", the dark one.
// Says "ready" once the previews are up while both scans still run, then stops handling messages
// (the picture stays as it is) until standard input ends.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <fmt/format.h>
#include <vips/vips8>

#include "casabel/application.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/sourceCard.hpp"
#include "pelmor/casabel/mainWindow/thumbnailWidget.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/image/imageIo.hpp"
#include "testing/lineToScript.hpp"
#include "testing/shellApplication.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/win32/tests/screenshot/demoSupport.hpp"
#include "winport/windows.hpp"

namespace {

namespace fs = std::filesystem;
using pelmor::casabel::test::probe;
namespace ui = vistral::ui;

// A folder of `count` pictures: a few distinct gradients, hard-linked under many names, so that
// the walk takes a while and every file decodes. Made once and kept.
fs::path ensureFolder(const fs::path& folder, int count, double hue) {
    if (fs::exists(folder / ".complete")) return folder;
    fs::create_directories(folder / "originals");
    pelmor::image::ensureVipsStarted();
    for (int i = 0; i < 24; ++i) {
        const vips::VImage x = vips::VImage::xyz(160, 120)[0];
        const vips::VImage y = vips::VImage::xyz(160, 120)[1];
        const vips::VImage r = x * (1.0 + (i % 4) * 0.2) + hue;
        const vips::VImage g = y * 1.8 + i * 9.0;
        const vips::VImage b = (x + y) * 0.6 + (24 - i) * 7.0;
        r.bandjoin(g).bandjoin(b).cast(VIPS_FORMAT_UCHAR)
            .write_to_file((folder / "originals" / fmt::format("src{:02}.jpg", i)).string().c_str());
    }
    for (int i = 0; i < count; ++i) {
        const fs::path name = folder / fmt::format("roll{:02}", i / 1000) / fmt::format("DSC_{:05}.jpg", i);
        fs::create_directories(name.parent_path());
        std::error_code ec;
        fs::create_hard_link(folder / "originals" / fmt::format("src{:02}.jpg", i % 24), name, ec);
    }
    fs::remove_all(folder / "originals");
    std::ofstream{folder / ".complete"};
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::ShellApplication app("sources demo", {argc, argv});
    const bool dark = argc > 1 && std::string(argv[1]) == "dark";
    pelmor::casabel::applyColorMode(dark ? ui::ColorMode::Dark : ui::ColorMode::Light);

    const fs::path root = fs::temp_directory_path() / "pelmor-sources-demo";
    const fs::path holiday = ensureFolder(root / "Holiday 2026", 120000, 20);
    const fs::path studio = ensureFolder(root / "Studio shoot", 120000, 120);
    const fs::path settingsFile = root / fmt::format("settings-{}.db", ::getpid());
    int result = 1;
    {
        pelmor::casabel::SettingsStore settings(settingsFile);
        pelmor::casabel::MainWindow window(&settings, pelmor::casabel::windowExecutors(app));
        const auto inside = probe(window);
        inside.outputFolderField()->setText("/home/ana/Pictures/exports");
        window.setVisible(true);
        testsupport::pump();
        inside.sources().addFolder(holiday);
        inside.sources().addFolder(studio);

        const auto ready = [&] {
            if (inside.sourceCards().size() != 2 || inside.thumbnailTiles().size() != 12) return false;
            // Decodes queued on the workers that walk the folders arrive after the walks.
            int shown = 0;
            for (auto* tile : inside.thumbnailTiles()) shown += tile->image().isValid() ? 1 : 0;
            if (shown < 8) return false;
            for (auto* card : inside.sourceCards())
                if (card->infoLabel()->text().empty()) return false;
            return true;
        };
        testsupport::pumpUntil(ready);
        // The cards were just rebuilt: their switches finish sliding to where they stand.
        app.onFrameTick().emit(1.0);
        window.update();
        // Only the repaint: the scans' later results stay queued, so the picture shows them running.
        testsupport::paintPending(10);
        std::cerr << "cards: " << inside.sourceCards()[0]->infoLabel()->text() << " | "
                  << inside.sourceCards()[1]->infoLabel()->text() << (inside.sources().isScanning() ? " (scanning)" : "")
                  << "\n";
        testsupport::tellScript("ready");
        for (std::string line; std::getline(std::cin, line);) {
        }
        result = 0;
    }
    fs::remove(settingsFile);
    return result;
}
