// The program's main window on a display, for photographs: starts as pelmor does, in a fresh
// application-data folder holding the colour mode given ("light" or "dark"), prints "ready" once
// the first frame is presented and quits when its standard input closes. Never installed.
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/app.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "testing/lineToScript.hpp"
#include "vistral/ui/event.hpp"
#include "vistral/ui/window.hpp"

namespace {

class DemoApp : public pelmor::casabel::App {
public:
    using App::App;

    vistral::ui::Window* createMainWindow() override {
        vistral::ui::Window* shown = App::createMainWindow();
        shown->paintRequested().connect([this](vistral::ui::PaintEvent&) {
            if (announced_) return;
            announced_ = true;
            // Runs after the paint's frame was presented.
            post([] { testsupport::tellScript("ready"); });
        });
        return shown;
    }

private:
    bool announced_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const bool dark = argc > 1 && std::string(argv[1]) == "dark";
    char pattern[] = "/tmp/pelmor-window-demo-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path home = pattern;
    setenv("APPDATA", home.c_str(), 1);
    pelmor::casabel::SettingsStore(home / "pelmor" / "pelmor.db")
        .setColorMode(dark ? vistral::ui::ColorMode::Dark : vistral::ui::ColorMode::Light);

    pelmor::image::registerBuiltinActions();
    int status = 1;
    {
        auto app = std::make_unique<DemoApp>(1, argv, nullptr);
        std::thread watcher([raw = app.get()] {
            std::string ignored;
            while (std::getline(std::cin, ignored)) {
            }
            raw->post([raw] { raw->quit(); });
        });
        const auto result = app->run();
        watcher.join();
        status = result ? *result : 1;
    }
    std::filesystem::remove_all(home);
    return status;
}
