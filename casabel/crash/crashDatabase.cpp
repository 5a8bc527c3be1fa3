/*
 * Stores crash reports as folders whose parent folder is their state. A report starts under "new",
 * which the listings do not read, and a rename moves it into "pending" once its writer is done.
 * Opening the database creates the subfolders and, where none exists, a settings file with uploads
 * off, then reads that file back to decide whether settings are available. Lists and the flag are
 * read from disk on each call, so changes made by another process show up.
 */
#include "casabel/crash/crashDatabase.hpp"

#include "casabel/crash/privateFiles.hpp"

#include <algorithm>
#include <fstream>
#include <random>

namespace casabel::crash {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNew = "new";
constexpr const char* kPending = "pending";
constexpr const char* kCompleted = "completed";
constexpr const char* kSettings = "settings";
constexpr std::string_view kUploadsOn = "uploads=enabled";
constexpr std::string_view kUploadsOff = "uploads=disabled";

// 32 random hex digits with hyphens set before digits 8, 12, 16 and 20, counted from 0, which
// gives groups of 8-4-4-4-12 and 36 characters.
std::string newReportId() {
    std::random_device random;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string id;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
        id += "0123456789abcdef"[digit(random)];
    }
    return id;
}

// Written beside the target and renamed over it, so that a reader never sees half a file.
bool replaceFile(const fs::path& file, std::string_view text) {
    const fs::path temporary = file.string() + ".tmp";
    // The newline added here is dropped by getline in uploadsEnabled, so the line still compares
    // equal to the constant.
    if (writePrivateFile(temporary, std::string(text) + '\n')) return false;
    std::error_code ec;
    fs::rename(temporary, file, ec);
    return !ec;
}

}  // namespace

bool CrashDatabaseSettings::uploadsEnabled(bool& enabled) const {
    std::ifstream in(file_);
    std::string line;
    if (!std::getline(in, line)) return false;
    if (line == kUploadsOn) {
        enabled = true;
        return true;
    }
    if (line == kUploadsOff) {
        enabled = false;
        return true;
    }
    // Other text, even with just a trailing space, counts as unreadable and leaves the caller's
    // value untouched.
    return false;
}

bool CrashDatabaseSettings::setUploadsEnabled(bool enabled) {
    return replaceFile(file_, enabled ? kUploadsOn : kUploadsOff);
}

CrashDatabase::CrashDatabase(fs::path folder) : folder_(std::move(folder)) {}

std::unique_ptr<CrashDatabase> CrashDatabase::initialize(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return nullptr;
    for (const char* name : {kNew, kPending, kCompleted}) {
        createPrivateFolder(folder / name);  // one that is there already is checked next
        if (!fs::is_directory(folder / name, ec)) return nullptr;
    }
    std::unique_ptr<CrashDatabase> database(new CrashDatabase(folder));
    const fs::path settingsFile = folder / kSettings;
    // Only a missing file gets the default; one with unknown content is kept, and settings() then
    // returns null while the reports stay usable.
    if (!fs::exists(settingsFile, ec)) replaceFile(settingsFile, kUploadsOff);
    auto settings = std::make_unique<CrashDatabaseSettings>(settingsFile);
    bool enabled = false;
    if (settings->uploadsEnabled(enabled)) database->settings_ = std::move(settings);
    return database;
}

std::expected<std::vector<CrashReportEntry>, std::error_code> CrashDatabase::list(const char* name) const {
    std::error_code ec;
    std::vector<CrashReportEntry> reports;
    for (fs::directory_iterator it(folder_ / name, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory()) reports.push_back({it->path().filename().string(), it->path()});
    // An error also ends the loop, so the caller gets the error and not a partial list.
    if (ec) return std::unexpected(ec);
    std::ranges::sort(reports, {}, &CrashReportEntry::id);
    return reports;
}

std::expected<std::vector<CrashReportEntry>, std::error_code> CrashDatabase::pendingReports() const {
    return list(kPending);
}

std::expected<std::vector<CrashReportEntry>, std::error_code> CrashDatabase::completedReports() const {
    return list(kCompleted);
}

CrashDatabaseSettings* CrashDatabase::settings() { return settings_.get(); }

std::expected<CrashReportEntry, std::error_code> CrashDatabase::prepareReport() {
    CrashReportEntry report{newReportId(), {}};
    report.folder = folder_ / kNew / report.id;
    if (const std::error_code ec = createPrivateFolder(report.folder)) return std::unexpected(ec);
    return report;
}

std::error_code CrashDatabase::publishReport(const CrashReportEntry& report) {
    std::error_code ec;
    // The caller's entry is not updated: its folder still names the old path under "new".
    fs::rename(report.folder, folder_ / kPending / report.id, ec);
    return ec;
}

}  // namespace casabel::crash
