/*
 * Finds the assets folder beside the running executable and remembers it for the rest of the run.
 * MainWindow::assetsDir hands the platform's path to assetsFolderFor, which reports trouble
 * through the log and its return value.
 */
#include "pelmor/casabel/widgets/assetsFolder.hpp"

#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "trellin/app/applicationPaths.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::casabel {

std::filesystem::path assetsFolderFor(const std::expected<std::filesystem::path, std::error_code>& executable) {
    if (!executable) {
        TRELLIN_LOG_WARNING << "MainWindow::assetsDir: GetModuleFileNameW failed";
        return {};
    }
    std::error_code ec;
    // Links are followed first, so a program started through /usr/bin/app linked to /opt/app/app
    // looks in /opt/app/assets.
    const auto resolved = std::filesystem::canonical(*executable, ec);
    if (ec) {
        TRELLIN_LOG_WARNING << "MainWindow::assetsDir: canonical failed: " << ec.message();
        return {};
    }
    auto folder = resolved.parent_path() / "assets";
    // Without the folder every icon and font is missing: say so once rather than leave blank buttons
    // unexplained.
    if (!std::filesystem::is_directory(folder, ec))
        TRELLIN_LOG_WARNING << "MainWindow::assetsDir: no assets folder at " << folder.string();
    return folder;
}

std::filesystem::path MainWindow::assetsDir() {
    // Worked out on the first call only, so a failed lookup stays empty until the process ends.
    static const std::filesystem::path folder = assetsFolderFor(trellin::executablePath());
    return folder;
}

}  // namespace pelmor::casabel
