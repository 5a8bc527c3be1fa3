#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace casabel::crash {

class CrashClient;
class CrashDatabase;

struct CrashReporterOptions {
    std::filesystem::path handlerPath;
    std::filesystem::path databasePath;
    // Empty: uploads are impossible.
    std::string uploadUrl;
    bool uploadsEnabled = false;
    std::map<std::string, std::string> annotations;
    std::vector<std::filesystem::path> attachments;
    std::vector<std::string> arguments;
};

struct ReportCounts {
    std::uint64_t pending = 0;
    std::uint64_t completed = 0;
};

// Owns the running crash handler and the crash database it writes into.
class CrashReporter {
public:
    CrashReporter(std::unique_ptr<CrashClient> client, std::unique_ptr<CrashDatabase> database,
                  std::filesystem::path databasePath, bool uploadsPossible);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // A list that cannot be read counts 0.
    ReportCounts reportCounts() const;
    // Without an upload address uploads stay off, whatever is asked.
    void setUploadsEnabled(bool on);
    // False when the settings cannot be read.
    bool uploadsEnabled() const;

private:
    std::unique_ptr<CrashClient> client_;
    std::unique_ptr<CrashDatabase> database_;
    std::filesystem::path databasePath_;
    bool uploadsPossible_;
};

// The handler program beside the executable.
std::filesystem::path defaultHandlerPath(const std::filesystem::path& executablePath);

std::expected<std::unique_ptr<CrashReporter>, std::error_code> createCrashReporter(CrashReporterOptions options);

// Whether reports have appeared since the caller stored its count (a negative count, read as the
// unsigned value of its 64-bit form, never sees new reports).
bool hasNewReports(ReportCounts counts, std::int64_t storedCount);

}  // namespace casabel::crash
