// A theme switch restyles the whole main window: after each switch it looks exactly like a window
// started in the mode switched to. Drawn off screen on the headless display.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/pipeline/stepCard.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "mainWindowTestSupport.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "winport/timers.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
using test::probe;
namespace ui = vistral::ui;
using namespace std::chrono_literals;

// Where two pictures of one size differ by more than the screenshot tolerance.
struct Difference {
    int pixels = 0;
    ui::Rect bounds;
};

Difference compare(vistral::gfx::Surface& a, vistral::gfx::Surface& b) {
    Difference d;
    int left = a.width(), top = a.height(), right = 0, bottom = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (testsupport::near(a.pixel(x, y), b.pixel(x, y))) continue;
            ++d.pixels;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (d.pixels > 0) d.bounds = ui::Rect(left, top, right - left, bottom - top);
    return d;
}

std::string describe(const Difference& d) {
    std::ostringstream out;
    out << d.pixels << " pixels differ in (" << d.bounds.left << ", " << d.bounds.top << ")-(" << d.bounds.right
        << ", " << d.bounds.bottom << ")";
    return out.str();
}

class ThemeSwitchTest : public testing::Test {
protected:
    ThemeSwitchTest() {
        ::setenv("APPDATA", (dir / "appdata").c_str(), 1);
        test::makeImages(dir / "pictures", 3);
    }
    ~ThemeSwitchTest() override {
        loop.settle(app.threadPool);
        applyColorMode(ui::ColorMode::Light);
    }

    // A window made in the mode, as the program starts in it, with a folder of three pictures and
    // three steps: Rotate, Resize expanded (a boolean and the width x height group), and Strip
    // Metadata switched off.
    std::unique_ptr<MainWindow> open(ui::ColorMode mode) {
        applyColorMode(mode);
        auto window = std::make_unique<MainWindow>(store.get(), windowExecutors(app));
        // Tall enough for the whole pipeline.
        window->setGeometry(ui::Rect(0, 0, 960, 1000));
        window->setVisible(true);
        testsupport::pump();
        probe(*window).sources().addFolder(dir / "pictures");
        loop.until([&] { return !probe(*window).sources().isScanning(); });
        probe(*window).pipelineSection()->setSteps({PresetStep{"Rotate", {}, true}, PresetStep{"Resize", {}, true},
                                            PresetStep{"Strip Metadata", {}, false}});
        loop.settle(app.threadPool);
        StepCard* resize = probe(*window).pipelineSection()->cards().at(1);
        testsupport::WindowInput input(*window);
        test::clickOn(input, resize->chevron());
        EXPECT_TRUE(resize->isExpanded());
        // The pointer rests where nothing reacts to it, and the toggles finish their slide.
        const ui::Point status = probe(*window).statusLabel()->absoluteOrigin();
        input.move(status.x + 2, status.y + 2);
        settle();
        return window;
    }

    void settle() {
        loop.settle(app.threadPool);
        winport::advanceManualTimerClock(300ms);
        loop.settle(app.threadPool);
    }

    // The window's picture, kept as a PNG when PELMOR_THEME_SHOTS names a folder.
    std::unique_ptr<vistral::gfx::Surface> shoot(MainWindow& window, const std::string& name) {
        auto shot = test::renderWindow(window);
        if (const char* folder = std::getenv("PELMOR_THEME_SHOTS")) test::writePng(*shot, fs::path(folder) / (name + ".png"));
        return shot;
    }

    testsupport::TempDir dir{"theme-switch"};
    std::string program = "/opt/pelmor/pelmortest";
    char* argv[2] = {program.data(), nullptr};
    test::ShellApplication app{argv};
    test::ManualTimers timers;
    std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>(dir / "settings.sqlite");
    test::Loop loop{app};
};

TEST_F(ThemeSwitchTest, EverySwitchLooksLikeAWindowStartedInThatMode) {
    const auto startedLight = [&] {
        auto window = open(ui::ColorMode::Light);
        return shoot(*window, "started-light");
    }();
    const auto startedDark = [&] {
        auto window = open(ui::ColorMode::Dark);
        return shoot(*window, "started-dark");
    }();

    auto window = open(ui::ColorMode::Light);
    const ui::ColorMode modes[] = {ui::ColorMode::Dark, ui::ColorMode::Light};
    for (const ui::ColorMode mode : modes) {
        window->menuBar()->menu(2)->items()[0]->trigger();  // View, Toggle Theme
        ASSERT_EQ(ui::Application::instance()->colorMode(), mode);
        settle();
        const bool dark = mode == ui::ColorMode::Dark;
        SCOPED_TRACE(dark ? "switched to dark" : "switched back to light");
        const auto shot = shoot(*window, dark ? "switched-dark" : "switched-light");
        const Difference d = compare(*shot, dark ? *startedDark : *startedLight);
        EXPECT_EQ(d.pixels, 0) << describe(d);
    }
}

}  // namespace
}  // namespace pelmor::casabel
