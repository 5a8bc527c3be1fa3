#include "casabel/crash/crashReporting.hpp"

#include "trellin/app/applicationPaths.hpp"

#ifndef CASABEL_GIT_HASH
#define CASABEL_GIT_HASH "unknown"
#endif

namespace casabel::crash {
namespace {

constexpr const char* kVersion = "0.2";
constexpr const char* kGitHash = CASABEL_GIT_HASH;
constexpr const char* kChannel = "stable";

}  // namespace

std::unique_ptr<CrashReporter> startCrashReporting(const std::string& applicationName,
                                                   const std::filesystem::path& executablePath,
                                                   const std::filesystem::path& crashesFolder,
                                                   const std::filesystem::path& applicationFolder) {
    CrashReporterOptions options;
    options.handlerPath = defaultHandlerPath(executablePath);
    options.databasePath = crashesFolder;
    options.annotations = {
        {"product", applicationName}, {"version", kVersion}, {"gitHash", kGitHash}, {"channel", kChannel}};
    options.attachments = {applicationFolder / (applicationName + ".log")};
    // The error has been logged where it arose.
    auto reporter = createCrashReporter(std::move(options));
    return reporter ? std::move(*reporter) : nullptr;
}

std::unique_ptr<CrashReporter> startCrashReporting(const std::string& applicationName,
                                                   const trellin::ApplicationPaths& paths,
                                                   const std::filesystem::path& crashesFolder,
                                                   const std::filesystem::path& applicationFolder) {
    return startCrashReporting(applicationName, paths.executablePath, crashesFolder, applicationFolder);
}

}  // namespace casabel::crash
