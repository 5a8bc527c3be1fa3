// One whole run on the real main window, for photographs: a folder of pictures as the source, a
// pipeline, an output folder; then Run. It says "shot before", "shot during" (a third of the files
// done) and "shot summary", and waits for a line on standard input after each, while the screen
// shows that state. With the argument "dark" it runs in the dark palette.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <vips/vips8>

#include "casabel/application.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/imageIo.hpp"
#include "testing/lineToScript.hpp"
#include "testing/shellApplication.hpp"
#include "testing/tempDir.hpp"
#include "testing/windowEvents.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "winport/windows.hpp"

namespace {

namespace fs = std::filesystem;
using pelmor::casabel::test::probe;

// Paints what is pending, then holds the UI thread while the screen is photographed.
void shot(const char* name) {
    testsupport::paintPending();
    testsupport::tellScript(std::string("shot ") + name);
    std::string line;
    std::getline(std::cin, line);
}

void makePictures(const fs::path& folder, int count) {
    pelmor::image::ensureVipsStarted();
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const vips::VImage xy = vips::VImage::xyz(1600, 1200);
        const vips::VImage r = (xy[0] * (255.0 / 1600.0));
        const vips::VImage g = (xy[1] * (255.0 / 1200.0));
        const vips::VImage b = r * 0.0 + static_cast<double>((37 * i) % 256);
        const vips::VImage picture = r.bandjoin(g).bandjoin(b).cast(VIPS_FORMAT_UCHAR).copy(
            vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        picture.jpegsave((folder / ("DSC_" + std::to_string(1000 + i) + ".jpg")).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool dark = argc > 1 && std::string(argv[1]) == "dark";
    testsupport::TempDir dir("pelmor-run-demo");
    ::setenv("APPDATA", (dir / "appdata").c_str(), 1);
    makePictures(dir / "Holiday 2026", 48);

    testsupport::ShellApplication app("pelmor run demo", std::vector<std::string>{fs::canonical("/proc/self/exe").string()});
    pelmor::image::registerBuiltinActions();
    pelmor::casabel::applyColorMode(dark ? vistral::ui::ColorMode::Dark : vistral::ui::ColorMode::Light);

    pelmor::casabel::SettingsStore store(dir / "appdata" / "settings.sqlite");
    pelmor::casabel::MainWindow window(&store, pelmor::casabel::windowExecutors(app));
    window.setVisible(true);
    probe(window).sources().addFolder(dir / "Holiday 2026");
    testsupport::pumpUntil([&] { return !probe(window).sources().isScanning(); });
    probe(window).pipelineSection()->setSteps({{"Resize", {{"width", 1024}, {"height", 1024}}, true},
                                       {"Sharpen", {}, true},
                                       {"Convert", {{"format", std::string("WEBP")}}, false}});
    probe(window).outputFolderField()->setText((dir / "Holiday 2026 web").string());
    probe(window).refreshIdleState();
    testsupport::pumpUntil([&] { return probe(window).pendingThumbnails().empty(); });
    testsupport::queuePointerMove(window, 500, window.height() - 18);  // where no tooltip shows
    testsupport::pump();
    shot("before");

    testsupport::queueClickOn(window, *probe(window).runButton());
    testsupport::queuePointerMove(window, 500, window.height() - 18);  // where no tooltip shows
    testsupport::pumpUntil([&] { return probe(window).filesDone() >= 16 &&
                           probe(window).statusLabel()->text().starts_with("running — ") &&
                           probe(window).statusLabel()->text() != "running — 0 of 48 files"; });
    shot("during");

    testsupport::pumpUntil([&] { return probe(window).statusLabel()->text().starts_with("done — "); });
    testsupport::pump();
    shot("summary");
    return 0;
}
