/*
 * Checks how installer kinds map to names and back, and which command starts each kind of package.
 * The numeric values matter as well as the names: integers are cast to the enum so that values
 * with no enumerator get tested too. The command tests then compare program and arguments as
 * separate strings, so a path is never joined into one command line that would need quoting.
 */
#include "casabel/update/artifactKind.hpp"

#include "casabel/process/process.hpp"
#include "trellin/common/pathText.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace casabel::update {
namespace {

TEST(ArtifactKind, NamesEveryValue) {
    // The values -1 and 7 lie just outside the named range 0 to 6. They have to give the fallback
    // name instead of reading past a table.
    const std::vector<std::pair<int, const char*>> cases{{0, "unknown"}, {1, "msi"}, {2, "exe"}, {3, "pkg"}, {4, "dmg"},
                                                         {5, "deb"},     {6, "rpm"}, {-1, "unknown"}, {7, "unknown"}};
    for (const auto& [value, name] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(artifactKindName(static_cast<ArtifactKind>(value)), name);
    }
}

TEST(ArtifactKind, ParsesExactNamesOnly) {
    // Value 0 is left out of the round trip. Its name "unknown" is covered by the list below,
    // where it parses to Unknown like text that matches no kind.
    for (int value = 1; value <= 6; ++value) {
        const auto kind = static_cast<ArtifactKind>(value);
        EXPECT_EQ(parseArtifactKind(artifactKindName(kind)), kind);
    }
    for (const char* text : {"MSI", "Msi", " msi", "msi ", "unknown", ""}) {
        EXPECT_EQ(parseArtifactKind(text), ArtifactKind::Unknown) << '"' << text << '"';
    }
}

TEST(ArtifactKind, NamesTheInstallerProgramOfTheSystemFolder) {
    EXPECT_EQ(msiexecPath(), trellin::pathToUtf8(systemDirectory() / "msiexec.exe"));
    EXPECT_EQ(installerCommand(ArtifactKind::Msi, "/d/setup.msi").program, "/usr/bin/msiexec.exe");
}

// A bare name would be looked for beside the updater first: every program of a command, also one
// that another program runs, is named by its full path.
TEST(ArtifactKind, NamesEveryProgramByItsFullPath) {
    for (const ArtifactKind kind : {ArtifactKind::Msi, ArtifactKind::Pkg, ArtifactKind::Dmg, ArtifactKind::Deb,
                                    ArtifactKind::Rpm}) {
        const InstallerCommand command = installerCommand(kind, "/d/package");
        EXPECT_TRUE(std::filesystem::path(command.program).is_absolute()) << artifactKindName(kind);
        // pkexec runs its first argument as a program, so that argument needs a full path as well.
        // The ASSERT stops the test before front() is called on an empty vector.
        if (command.program.ends_with("/pkexec")) {
            ASSERT_FALSE(command.arguments.empty());
            EXPECT_TRUE(std::filesystem::path(command.arguments.front()).is_absolute()) << artifactKindName(kind);
        }
    }
}

TEST(ArtifactKind, InstallerCommandsKeepThePathOneArgument) {
    // The u8 literal builds the path from UTF-8 whatever narrow encoding the platform uses. The
    // spaces and the non-ASCII letters would reveal a path that was split or re-encoded on its way
    // into the arguments.
    const std::filesystem::path file = std::filesystem::path(u8"/tmp/up dates/Größe 1.4.0/setup file");
    const std::string text = "/tmp/up dates/Größe 1.4.0/setup file";
    struct Case {
        ArtifactKind kind;
        std::string program;
        std::vector<std::string> arguments;
    };
    // For Exe the downloaded file is itself the program, so the path moves from the arguments to
    // the program. Unknown and the unnamed value 42 give an empty program, which a caller must
    // check for before running anything.
    const Case cases[] = {
        {ArtifactKind::Msi, "/usr/bin/msiexec.exe", {"/i", text, "/passive", "/norestart"}},
        {ArtifactKind::Exe, text, {"/SILENT"}},
        {ArtifactKind::Pkg, "/usr/bin/open", {"-W", text}},
        {ArtifactKind::Dmg, "/usr/bin/open", {"-W", text}},
        {ArtifactKind::Deb, "/usr/bin/pkexec", {"/usr/bin/apt-get", "install", "-y", "--reinstall", text}},
        {ArtifactKind::Rpm, "/usr/bin/pkexec", {"/usr/bin/dnf", "install", "-y", text}},
        {ArtifactKind::Unknown, "", {}},
        {static_cast<ArtifactKind>(42), "", {}},
    };
    for (const auto& c : cases) {
        const InstallerCommand command = installerCommand(c.kind, file);
        EXPECT_EQ(command.program, c.program) << artifactKindName(c.kind);
        EXPECT_EQ(command.arguments, c.arguments) << artifactKindName(c.kind);
    }
}

}  // namespace
}  // namespace casabel::update
