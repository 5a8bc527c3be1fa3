/*
 * Starts crash reporting and ties the running handler to the database it writes into. The start
 * goes in a fixed order: the handler program must exist, the database is opened, the uploads flag
 * is stored, and only then is the handler launched; a failure to find, open or launch is logged
 * and returned as an error. Afterwards the report counts and the uploads flag are answered from
 * the database on disk, without asking the handler process.
 */
#include "casabel/crash/crashReporter.hpp"

#include "casabel/crash/crashClient.hpp"
#include "casabel/crash/crashDatabase.hpp"
#include "casabel/crash/privateFiles.hpp"
#include "trellin/common/logging.hpp"

namespace casabel::crash {

namespace fs = std::filesystem;

CrashReporter::CrashReporter(std::unique_ptr<CrashClient> client, std::unique_ptr<CrashDatabase> database,
                             fs::path databasePath, bool uploadsPossible)
    : client_(std::move(client)),
      database_(std::move(database)),
      databasePath_(std::move(databasePath)),
      uploadsPossible_(uploadsPossible) {}

// Defaulted here because unique_ptr needs the complete CrashClient and CrashDatabase, which the
// header only declares. Destroying the client waits for the handler process to end, so this can
// block.
CrashReporter::~CrashReporter() = default;

ReportCounts CrashReporter::reportCounts() const {
    ReportCounts counts;
    if (const auto pending = database_->pendingReports()) counts.pending = pending->size();
    if (const auto completed = database_->completedReports()) counts.completed = completed->size();
    return counts;
}

void CrashReporter::setUploadsEnabled(bool on) {
    // A request to turn uploads on without an upload address is stored as off; without readable
    // settings nothing is stored.
    if (auto* settings = database_->settings()) settings->setUploadsEnabled(on && uploadsPossible_);
}

bool CrashReporter::uploadsEnabled() const {
    bool enabled = false;
    auto* settings = database_->settings();
    return settings != nullptr && settings->uploadsEnabled(enabled) && enabled;
}

fs::path defaultHandlerPath(const fs::path& executablePath) {
#ifdef _WIN32
    return executablePath.parent_path() / "crashpad_handler.exe";
#else
    return executablePath.parent_path() / "crashpad_handler";
#endif
}

std::expected<std::unique_ptr<CrashReporter>, std::error_code> createCrashReporter(CrashReporterOptions options) {
    std::error_code ec;
    if (options.handlerPath.empty() || !fs::exists(options.handlerPath, ec)) {
        TRELLIN_LOG_WARNING << "Crash reporting disabled: crashpad_handler not found at "
                            << options.handlerPath.string();
        return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    }

    // A folder that cannot be created shows when the database is opened. The reports are the
    // user's alone; the folders above are the application's.
    fs::create_directories(options.databasePath.parent_path(), ec);
    createPrivateFolder(options.databasePath);
    auto database = CrashDatabase::initialize(options.databasePath);
    if (!database) {
        TRELLIN_LOG_ERROR << "Crash reporting disabled: cannot open crash database at "
                          << options.databasePath.string();
        return std::unexpected(std::make_error_code(std::errc::io_error));
    }

    const bool uploads = options.uploadsEnabled && !options.uploadUrl.empty();
    // Replaces the flag an earlier run left, so the options decide at each start.
    if (auto* settings = database->settings()) settings->setUploadsEnabled(uploads);

    // A log file that has not been written yet is not attached.
    std::vector<fs::path> attachments;
    // The handler receives this list on its command line, so it stays fixed for the whole run.
    for (const auto& file : options.attachments)
        if (fs::exists(file, ec)) attachments.push_back(file);

    auto client = std::make_unique<CrashClient>();
    // Waits until the handler reports ready. The database folder also serves as its metrics
    // folder.
    if (!client->startHandler(options.handlerPath, options.databasePath, options.databasePath, options.uploadUrl,
                              options.annotations, options.arguments, /*restartable=*/true,
                              /*asynchronousStart=*/false, attachments)) {
        TRELLIN_LOG_ERROR << "Crash reporting disabled: crashpad_handler failed to start";
        return std::unexpected(std::make_error_code(std::errc::io_error));
    }

    TRELLIN_LOG_INFO << "Crash reporting active (database=" << options.databasePath.string()
                     << ", uploads=" << (uploads ? "enabled" : "disabled") << ")";
    // The last argument depends on the address alone: with an address but uploads off in the
    // options, setUploadsEnabled(true) can still turn them on later.
    return std::make_unique<CrashReporter>(std::move(client), std::move(database), options.databasePath,
                                           !options.uploadUrl.empty());
}

// Compares totals, so a report moving from pending to completed is not new. With 3 stored, 2
// pending and 2 completed, 3 < 4 gives true; with 4 stored it gives false.
bool hasNewReports(ReportCounts counts, std::int64_t storedCount) {
    return static_cast<std::uint64_t>(storedCount) < counts.pending + counts.completed;
}

}  // namespace casabel::crash
