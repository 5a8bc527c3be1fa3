#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "casabel/update/artifactKind.hpp"
#include "casabel/update/semanticVersion.hpp"

namespace casabel::update {

// A downloaded installer waiting to be installed.
struct PendingInstall {
    SemanticVersion version;
    std::filesystem::path installerPath;
    ArtifactKind kind = ArtifactKind::Unknown;
    bool verified = false;
    // The digest the file passed; checked again right before the file is handed over, since the
    // file may have changed while it waited.
    std::string sha256;
    // The user chose to install this download (now or at quit); only then is it installed when
    // the program quits.
    bool installOnQuit = false;
};

// The application's store of update preferences and state.
class IUpdateSettings {
public:
    virtual ~IUpdateSettings() = default;
    virtual bool automaticChecksEnabled() const = 0;
    virtual bool automaticDownloadEnabled() const = 0;
    virtual std::chrono::seconds checkInterval() const = 0;
    virtual std::optional<std::chrono::system_clock::time_point> lastCheckTime() const = 0;
    virtual void setLastCheckTime(std::chrono::system_clock::time_point time) = 0;
    virtual std::optional<SemanticVersion> skippedVersion() const = 0;
    virtual void setSkippedVersion(SemanticVersion version) = 0;
    virtual std::optional<PendingInstall> pendingInstall() const = 0;
    virtual void setPendingInstall(std::optional<PendingInstall> install) = 0;
};

}  // namespace casabel::update
