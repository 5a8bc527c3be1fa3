#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "casabel/update/artifactKind.hpp"

namespace casabel::update {

struct InstallRequest {
    std::filesystem::path installerPath;
    ArtifactKind kind = ArtifactKind::Unknown;
    std::optional<std::filesystem::path> relaunchPath;
};

class IUpdateInstaller {
public:
    virtual ~IUpdateInstaller() = default;
    virtual ArtifactKind preferredKind() const = 0;
    virtual InstallerCommand command(const InstallRequest& request) const = 0;
    // Zero once the installation has been handed over; does not wait for it.
    virtual std::error_code install(const InstallRequest& request) = 0;
};

// Hands installs to the updater program at `updaterPath`, which waits for this process to end.
std::unique_ptr<IUpdateInstaller> makePlatformInstaller(std::filesystem::path updaterPath);

}  // namespace casabel::update
