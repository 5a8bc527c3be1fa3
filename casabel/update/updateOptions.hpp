#pragma once

#include <memory>
#include <string>

#include "casabel/update/semanticVersion.hpp"
#include "casabel/update/updateSettings.hpp"

namespace casabel::update {

// What an application supplies to switch self-update on.
struct UpdateOptions {
    std::string appcastUrl;
    // Base64 of the 32-byte Ed25519 key that signs the appcast.
    std::string publicKey;
    SemanticVersion currentVersion;
    // File name of the updater program without ".exe", in the running executable's folder.
    std::string updaterName;
    std::string channel = "stable";
    std::shared_ptr<IUpdateSettings> settings;
};

}  // namespace casabel::update
