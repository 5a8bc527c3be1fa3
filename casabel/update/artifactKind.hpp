#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace casabel::update {

enum class ArtifactKind : std::int32_t { Unknown = 0, Msi = 1, Exe = 2, Pkg = 3, Dmg = 4, Deb = 5, Rpm = 6 };

// The command that installs one downloaded file. An empty program means the kind has none. Each
// argument is one whole argument; quoting is left to whoever starts the process.
struct InstallerCommand {
    std::string program;
    std::vector<std::string> arguments;
};

// "msi" … "rpm"; "unknown" for Unknown and any value outside the enumeration.
std::string_view artifactKindName(ArtifactKind kind);

// Exact, case-sensitive match of a kind's name; anything else is Unknown.
ArtifactKind parseArtifactKind(std::string_view text);

// The Windows Installer program in the system folder, as UTF-8 text; empty when that folder is
// unknown.
std::string msiexecPath();

// Only the kind chooses the command; only the file's path is inserted into it.
InstallerCommand installerCommand(ArtifactKind kind, const std::filesystem::path& file);

}  // namespace casabel::update
