#pragma once

#include "casabel/crash/crashReporter.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace trellin {
struct ApplicationPaths;
}

namespace casabel::crash {

// Reports carry the application name, this build's version and source revision and the channel,
// and the application's log file when it exists already. Empty when crash reporting did not start.
std::unique_ptr<CrashReporter> startCrashReporting(const std::string& applicationName,
                                                   const std::filesystem::path& executablePath,
                                                   const std::filesystem::path& crashesFolder,
                                                   const std::filesystem::path& applicationFolder);

// The same, for a caller that holds the standard paths.
std::unique_ptr<CrashReporter> startCrashReporting(const std::string& applicationName,
                                                   const trellin::ApplicationPaths& paths,
                                                   const std::filesystem::path& crashesFolder,
                                                   const std::filesystem::path& applicationFolder);

}  // namespace casabel::crash
