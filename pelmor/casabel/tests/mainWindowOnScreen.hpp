#pragma once

// The main window shown on an X server of the test's own, with its application, settings and
// message loop. For a fresh process (a child test's), since the stand-in picks its video driver
// once, with the application.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/windowExecutors.hpp"
#include "mainWindowTestSupport.hpp"
#include "ownDesktop.hpp"
#include "testing/messagePump.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::casabel::test {

class MainWindowOnScreen : public testing::Test {
protected:
    // Without the desktop asked for there is no window; desktop.failure() says why.
    explicit MainWindowOnScreen(const std::string& name, OwnDesktop::Manager manager = OwnDesktop::Manager::None)
        : desktop(manager), dir(name) {
        ::setenv("APPDATA", (dir / "appdata").c_str(), 1);
        if (!desktop.failure().empty()) return;
        window = std::make_unique<MainWindow>(store.get(), windowExecutors(app));
        window->setVisible(true);
        testsupport::pumpUntil([] { return xPlaceOf("Pelmor").width > 0; }, "the main window on the screen");
    }
    ~MainWindowOnScreen() override {
        window.reset();
        loop.settle(app.threadPool);
    }

    // The X server of its own comes first.
    OwnDesktop desktop;
    testsupport::TempDir dir;
    std::string program = "/opt/pelmor/pelmortest";
    char* argv[2] = {program.data(), nullptr};
    ShellApplication app{argv};
    std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>(dir / "settings.sqlite");
    std::unique_ptr<MainWindow> window;
    Loop loop{app};
};

}  // namespace pelmor::casabel::test
