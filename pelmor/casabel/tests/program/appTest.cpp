// The application object through the shell's whole run: the stored colour mode across two starts,
// the application folder with its log, an unreadable settings file, and no update check. The
// platform's task queue closes for good when a run ends, so each test makes one run (CTest gives
// every test a process of its own).
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/app.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/tests/appTestSupport.hpp"
#include "pelmor/casabel/tests/storeFaults.hpp"
#include "testing/tempDir.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/event.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
using test::probe;
namespace ui = vistral::ui;
using ::testing::HasSubstr;
using testsupport::readFile;

class AppRun : public ::testing::Test {
protected:
    // One start of the program: the window is built, then `inLoop` runs inside the message loop,
    // then Ctrl+Q ends it as a person would end it.
    std::expected<int, std::error_code> start(const std::function<void(App&)>& inLoop) {
        auto app = std::make_unique<App>(args.count(), args.data(), nullptr);
        App* raw = app.get();
        app->post([raw, inLoop] {
            seenMode = ui::Application::instance()->colorMode();
            seenPanel = currentPalette().panel;
            if (inLoop) inLoop(*raw);
            ui::KeyPressEvent quit(raw->window.get(), ui::Key::Character, ui::KeyModifier::Ctrl, "q");
            raw->window->keyPressDefault(quit);
        });
        return app->run();
    }

    fs::path folder() const { return home / "pelmor"; }
    enum class Unreadable { NoDatabase, Folder, DamagedPages };
    void startOverUnreadableSettings(Unreadable kind);

    static inline ui::ColorMode seenMode = ui::ColorMode::Light;
    static inline std::uint32_t seenPanel = 0;
    test::FreshAppData home{"pelmor-app"};
    test::ProgramArguments args;
};

TEST_F(AppRun, TheNextStartOpensInTheModeLastToggled) {
    // First start: the system's mode (light here), and nothing stored for it.
    auto first = start([](App& app) {
        EXPECT_EQ(app.settings->colorMode(), std::nullopt);
        EXPECT_EQ(app.threadPool.size(), ::casabel::workerCountFor(std::thread::hardware_concurrency()));
        app.window->menuBar()->menu(2)->items()[0]->trigger();  // View, Toggle Theme
    });
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, 0);
    EXPECT_EQ(seenMode, ui::ColorMode::Light);

    // The settings, the log and the crash database share the application folder.
    EXPECT_TRUE(fs::exists(folder() / "pelmor.db"));
    EXPECT_TRUE(fs::exists(folder() / "pelmor.log"));
    EXPECT_THAT(readFile(folder() / "pelmor.log"), HasSubstr("Log level: info"));
    // Both hold the user's paths.
    for (const char* name : {"pelmor.db", "pelmor.log"})
        EXPECT_EQ(fs::status(folder() / name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << name;

    // Second start: dark before the window exists, so it is dark from its first paint.
    App second(args.count(), args.data(), nullptr);
    EXPECT_EQ(second.settings->colorMode(), ui::ColorMode::Dark);
    second.createMainWindow();
    EXPECT_EQ(ui::Application::instance()->colorMode(), ui::ColorMode::Dark);
    EXPECT_EQ(currentPalette().panel, darkPalette().panel);
    EXPECT_EQ(probe(*second.window).themeButton()->text(), "Light");
}

TEST_F(AppRun, TheProgramRunsNoUpdateCheck) {
    auto result = start([](App& app) { EXPECT_FALSE(app.updateOptions().has_value()); });
    ASSERT_TRUE(result.has_value());
    // Nothing was downloaded: the update machinery's folder never appears.
    EXPECT_FALSE(fs::exists(folder() / "updates"));
}

// A settings file that SQLite cannot open or read: the run starts with defaults, says so on standard
// error and in its log, and leaves the file as it was.
void AppRun::startOverUnreadableSettings(Unreadable kind) {
    fs::create_directories(folder());
    const fs::path file = folder() / "pelmor.db";
    const bool isFolder = kind == Unreadable::Folder;
    if (isFolder) {
        fs::create_directories(file / "inside");
    } else if (kind == Unreadable::NoDatabase) {
        testsupport::writeFile(file, std::string(4096, 'x'));
    } else {
        {
            SettingsStore earlier(file);
            earlier.setColorMode(ui::ColorMode::Light);
            for (int i = 0; i < 200; ++i) earlier.setString("key" + std::to_string(i), std::string(300, 'k'));
        }
        test::zeroPages(file, 6, 10);
    }
    const std::string before = isFolder ? std::string() : readFile(file);

    ::testing::internal::CaptureStderr();
    auto result = start([](App& app) {
        // Defaults, and the toggle still works for this run.
        EXPECT_EQ(probe(*app.window).presets().items.size(), 0u);
        app.window->menuBar()->menu(2)->items()[0]->trigger();  // View, Toggle Theme
        EXPECT_EQ(app.settings->colorMode(), ui::ColorMode::Dark);
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 0);
    EXPECT_THAT(err, HasSubstr("Warning: the settings file " + file.string() + " cannot be read"));
    EXPECT_THAT(readFile(folder() / "pelmor.log"), HasSubstr("cannot be read"));
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::is_directory(file), isFolder);
    if (!isFolder) {
            EXPECT_EQ(readFile(file), before);
        }
}

TEST_F(AppRun, ASettingsFileThatIsNoDatabaseIsLeftAsItIs) { startOverUnreadableSettings(Unreadable::NoDatabase); }

TEST_F(AppRun, ASettingsFileThatCannotBeOpenedIsLeftAsItIs) { startOverUnreadableSettings(Unreadable::Folder); }

TEST_F(AppRun, ASettingsFileWithDamagedPagesIsLeftAsItIs) { startOverUnreadableSettings(Unreadable::DamagedPages); }

}  // namespace
}  // namespace pelmor::casabel
