#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "casabel/update/artifactKind.hpp"
#include "casabel/update/semanticVersion.hpp"

namespace casabel::update {

enum class Os : std::int32_t { Unknown = 0, Windows = 1, MacOS = 2, Linux = 3 };

// Unknown in an artifact means the installer suits every architecture.
enum class Arch : std::int32_t { Unknown = 0, X64 = 1, Arm64 = 2 };

struct Platform {
    Os os = Os::Unknown;
    Arch arch = Arch::Unknown;
};

struct Artifact {
    Os os = Os::Unknown;
    Arch arch = Arch::Unknown;
    ArtifactKind kind = ArtifactKind::Unknown;
    std::string url;
    std::uint64_t size = 0;
    std::string sha256;
    std::string minOsVersion;
};

struct AppcastEntry {
    SemanticVersion version;
    std::string channel = "stable";
    std::string releaseNotes;
    std::string releaseNotesUrl;
    std::string pubDate;
    bool mandatory = false;
    std::vector<Artifact> artifacts;

    // The first artifact, in document order, for the platform's os and kind whose arch is the
    // platform's or any.
    std::optional<Artifact> findArtifact(Platform platform, ArtifactKind kind) const;
};

// The release feed. Unusable entries and artifacts are dropped; only a document that is not an
// object with an "entries" array is rejected as a whole.
struct Appcast {
    std::vector<AppcastEntry> entries;

    static std::optional<Appcast> parse(std::string_view text);

    // The channel's entry with the highest version; among equal versions the first listed.
    std::optional<AppcastEntry> latestForChannel(std::string_view channel) const;
};

// The platform this program is built for.
Platform currentPlatform();

}  // namespace casabel::update
