#include "pelmor/casabel/mainWindow/app.hpp"

#include <stdlib.h>

#include <system_error>
#include <utility>

#include <boost/asio/post.hpp>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/data/sqliteError.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/startupNotice.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::casabel {

App::App(int argc, char** argv, ::casabel::crash::CrashReporter* reporter)
    : ::casabel::Application(argc, argv, std::optional<std::string>("pelmor"), reporter) {
    settings = openSettings(paths().userDataPath / std::filesystem::path(name()) / "pelmor.db");
}

App::~App() {
    // The window saves a pending file-name pattern into the store on its way out.
    window.reset();
    settings.reset();
    if (!fallbackSettingsFolder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(fallbackSettingsFolder_, ec);
    }
}

std::unique_ptr<SettingsStore> App::openSettings(const std::filesystem::path& path) {
    try {
        return std::make_unique<SettingsStore>(path);
    } catch (const std::filesystem::filesystem_error&) {
        throw;  // no application folder: the start fails
    } catch (const std::system_error& e) {
        if (e.code().category() != sqliteCategory()) throw;
        startupWarning("the settings file " + path.string() + " cannot be read (" + e.code().message() +
                       "); starting with default settings, which are not saved, and leaving the file as it is");
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmor-settings-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot create a folder for the default settings");
    fallbackSettingsFolder_ = pattern;
    return std::make_unique<SettingsStore>(fallbackSettingsFolder_ / "pelmor.db");
}

std::string App::displayName() const { return "Pelmor - Batch image processing"; }

std::string App::productName() const { return "Pelmor"; }

vistral::ui::Window* App::createMainWindow() {
    if (const auto mode = settings->colorMode())
        applyColorMode(*mode);
    else
        installThemeForCurrentMode();
    window.reset();
    window = std::make_unique<MainWindow>(settings.get(), windowExecutors(*this));
    window->setVisible(true);
    window->keepRunRecords(paths().userDataPath / std::filesystem::path(name()));
    // The first frame needs no libvips: it starts on a worker once that frame is shown. Beside the
    // display's start its module loading held both back, and that start forks (the session-bus
    // attempt), which must not find another thread of ours halfway through an allocation. Every
    // use goes through ensureVipsStarted, which waits for that one start.
    boost::asio::post(threadPool.poolExecutor(), [] { pelmor::image::ensureVipsStarted(); });
    return window.get();
}

std::optional<::casabel::update::UpdateOptions> App::updateOptions() { return std::nullopt; }

}  // namespace pelmor::casabel
