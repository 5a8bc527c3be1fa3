#include "casabel/update/artifactKind.hpp"

#include <array>

#include "casabel/process/process.hpp"
#include "trellin/common/pathText.hpp"

namespace casabel::update {
namespace {

constexpr std::array<std::string_view, 7> kNames{"unknown", "msi", "exe", "pkg", "dmg", "deb", "rpm"};

}  // namespace

std::string msiexecPath() {
    // Without the system folder there is no command: a bare name is what must not be run.
    const auto folder = systemDirectory();
    return folder.empty() ? std::string() : trellin::pathToUtf8(folder / "msiexec.exe");
}

std::string_view artifactKindName(ArtifactKind kind) {
    const auto value = static_cast<std::int32_t>(kind);
    if (value < 1 || value >= static_cast<std::int32_t>(kNames.size())) return kNames[0];
    return kNames[static_cast<std::size_t>(value)];
}

ArtifactKind parseArtifactKind(std::string_view text) {
    for (std::size_t i = 1; i < kNames.size(); ++i) {
        if (kNames[i] == text) return static_cast<ArtifactKind>(i);
    }
    return ArtifactKind::Unknown;
}

InstallerCommand installerCommand(ArtifactKind kind, const std::filesystem::path& file) {
    const std::string path = trellin::pathToUtf8(file);
    switch (kind) {
        // Every program by its full path: a bare name would be looked for in the updater's folder
        // first, and a program that pkexec runs is no safer found by a search.
        case ArtifactKind::Msi: return {msiexecPath(), {"/i", path, "/passive", "/norestart"}};
        case ArtifactKind::Exe: return {path, {"/SILENT"}};
        case ArtifactKind::Pkg:
        case ArtifactKind::Dmg: return {"/usr/bin/open", {"-W", path}};
        case ArtifactKind::Deb: return {"/usr/bin/pkexec", {"/usr/bin/apt-get", "install", "-y", "--reinstall", path}};
        case ArtifactKind::Rpm: return {"/usr/bin/pkexec", {"/usr/bin/dnf", "install", "-y", path}};
        default: return {};
    }
}

}  // namespace casabel::update
