/*
 * Fills in the options that one application's crash reporting needs and starts it, turning a
 * failure into a null pointer so that the caller can go on without a reporter.
 */
#include "casabel/crash/crashReporting.hpp"

#include "casabel/version/version.hpp"
#include "trellin/app/applicationPaths.hpp"

namespace casabel::crash {
namespace {

constexpr const char* kChannel = "stable";

}  // namespace

std::unique_ptr<CrashReporter> startCrashReporting(const std::string& applicationName,
                                                   const std::filesystem::path& executablePath,
                                                   const std::filesystem::path& crashesFolder,
                                                   const std::filesystem::path& applicationFolder) {
    // The upload address and flag keep their defaults, empty and false, so a reporter started here
    // keeps uploads off even after setUploadsEnabled(true).
    CrashReporterOptions options;
    options.handlerPath = defaultHandlerPath(executablePath);
    options.databasePath = crashesFolder;
    options.annotations = {
        {"product", applicationName}, {"version", std::string(pelmor::casabel::kVersion)},
        {"gitHash", std::string(pelmor::casabel::kGitHash)}, {"channel", kChannel}};
    // The name "demo" gives "demo.log" in the application folder; it is attached only if it exists
    // when the reporter is created.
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
