#pragma once

// The crash database: a folder holding reports being written ("new"), reports waiting for upload
// ("pending"), finished ones ("completed") and the settings file with the uploads flag. A report
// is a folder named after its id with "report.txt" and its attached files in "attachments". The
// client reads the database, the handler program writes reports into it.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace casabel::crash {

struct CrashReportEntry {
    std::string id;
    std::filesystem::path folder;
};

class CrashDatabaseSettings {
public:
    explicit CrashDatabaseSettings(std::filesystem::path file) : file_(std::move(file)) {}

    // False when the settings file cannot be read.
    bool uploadsEnabled(bool& enabled) const;
    bool setUploadsEnabled(bool enabled);

private:
    std::filesystem::path file_;
};

class CrashDatabase {
public:
    // Creates what is missing of the layout; null when the folder cannot be used.
    static std::unique_ptr<CrashDatabase> initialize(const std::filesystem::path& folder);

    std::expected<std::vector<CrashReportEntry>, std::error_code> pendingReports() const;
    std::expected<std::vector<CrashReportEntry>, std::error_code> completedReports() const;

    // Null when the settings cannot be read.
    CrashDatabaseSettings* settings();

    // A new, empty report folder out of sight of the lists, until publishReport moves it into
    // "pending" whole.
    std::expected<CrashReportEntry, std::error_code> prepareReport();
    std::error_code publishReport(const CrashReportEntry& report);

    const std::filesystem::path& folder() const { return folder_; }

private:
    explicit CrashDatabase(std::filesystem::path folder);

    std::expected<std::vector<CrashReportEntry>, std::error_code> list(const char* name) const;

    std::filesystem::path folder_;
    std::unique_ptr<CrashDatabaseSettings> settings_;
};

}  // namespace casabel::crash
