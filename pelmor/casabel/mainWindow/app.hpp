#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "casabel/application.hpp"

namespace pelmor::casabel {

class MainWindow;
class SettingsStore;

// The program's application: its name and texts, the settings store and the main window. It
// opens in the colour mode the user last chose, else the system's, and declines self-update.
class App : public ::casabel::Application {
public:
    // Throws when the application folder cannot be created. A settings file that cannot be read
    // is left alone: the program then starts with default settings kept only for this run.
    App(int argc, char** argv, ::casabel::crash::CrashReporter* reporter);
    ~App() override;

    std::string displayName() const override;
    std::string productName() const override;
    vistral::ui::Window* createMainWindow() override;
    std::optional<::casabel::update::UpdateOptions> updateOptions() override;

    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<MainWindow> window;

private:
    std::unique_ptr<SettingsStore> openSettings(const std::filesystem::path& path);

    // The folder of this run's stand-in settings while the stored file is unreadable; removed
    // with the application.
    std::filesystem::path fallbackSettingsFolder_;
};

}  // namespace pelmor::casabel
