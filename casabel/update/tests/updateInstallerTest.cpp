/*
 * Pins down the installer that makePlatformInstaller returns, first by reading the command it
 * builds for a request and then by having it start an updater program. RecordingUpdater takes the
 * place of that program and gives back the arguments it received, so whole argument lists can be
 * compared. Each table case gets its own temporary folder, so arguments recorded for one cannot be
 * read as those of the next.
 */
#include "casabel/update/updateInstaller.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "recordingUpdater.hpp"
#include "testing/tempDir.hpp"

namespace casabel::update {
namespace {

using test::RecordingUpdater;
using testsupport::TempDir;
using Lines = std::vector<std::string>;

TEST(UpdateInstaller, PrefersMsiAndInstallsUnknownKindsAsMsi) {
    const auto installer = makePlatformInstaller("/opt/updater");
    EXPECT_EQ(installer->preferredKind(), ArtifactKind::Msi);
    const InstallRequest request{"/d/setup.msi", ArtifactKind::Unknown, std::nullopt};
    EXPECT_EQ(installer->command(request).program, msiexecPath());
    EXPECT_EQ(installer->command({"/d/setup.exe", ArtifactKind::Exe, std::nullopt}).program, "/d/setup.exe");
    // A kind outside the handled ones yields an empty program; install is shown further down to
    // refuse the same value.
    EXPECT_EQ(installer->command({"/d/x", static_cast<ArtifactKind>(99), std::nullopt}).program, "");
}

TEST(UpdateInstaller, HandsTheCommandToTheUpdaterWithThisProcessToWaitFor) {
    const std::string pid = std::to_string(::getpid());
    struct Case {
        const char* name;
        InstallRequest request;
        Lines expected;
    };
    // Words before the bare -- are options for the updater, and the rest is the command it is to
    // run. That is why /tmp/--relaunch.deb must come through as a plain file. An absent relaunch
    // path and an empty one both leave out --relaunch.
    const Case cases[] = {
        {"msi with relaunch",
         {"/tmp/up dates/1.4.0/setup.msi", ArtifactKind::Msi, "/opt/Tool/tool"},
         {"--wait-pid", pid, "--relaunch", "/opt/Tool/tool", "--", msiexecPath(), "/i", "/tmp/up dates/1.4.0/setup.msi",
          "/passive", "/norestart"}},
        {"unknown kind, no relaunch",
         {"/tmp/setup.msi", ArtifactKind::Unknown, std::nullopt},
         {"--wait-pid", pid, "--", msiexecPath(), "/i", "/tmp/setup.msi", "/passive", "/norestart"}},
        {"empty relaunch",
         {"/tmp/setup.msi", ArtifactKind::Msi, std::filesystem::path()},
         {"--wait-pid", pid, "--", msiexecPath(), "/i", "/tmp/setup.msi", "/passive", "/norestart"}},
        {"a path that is no UTF-8 passes byte for byte",
         {"/tmp/bad\xff\xfe.msi", ArtifactKind::Msi, "/opt/T\xffol/tool"},
         {"--wait-pid", pid, "--relaunch", "/opt/T\xffol/tool", "--", msiexecPath(), "/i", "/tmp/bad\xff\xfe.msi",
          "/passive", "/norestart"}},
        {"deb, options after the separator",
         {"/tmp/--relaunch.deb", ArtifactKind::Deb, "/opt/Tool/tool"},
         {"--wait-pid", pid, "--relaunch", "/opt/Tool/tool", "--", "/usr/bin/pkexec", "/usr/bin/apt-get", "install", "-y",
          "--reinstall",
          "/tmp/--relaunch.deb"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const RecordingUpdater updater(dir.path());
        const auto installer = makePlatformInstaller(updater.program());
        // An error_code converts to true when it holds an error, so this demands a successful
        // start.
        EXPECT_FALSE(installer->install(c.request)) << c.name;
        EXPECT_EQ(updater.arguments(), c.expected) << c.name;
    }
}

TEST(UpdateInstaller, StartsNothingForAKindWithoutCommand) {
    TempDir dir;
    const RecordingUpdater updater(dir.path());
    const auto installer = makePlatformInstaller(updater.program());
    const std::error_code ec = installer->install({"/tmp/x", static_cast<ArtifactKind>(99), std::nullopt});
    EXPECT_EQ(ec, std::make_error_code(std::errc::invalid_argument));
    EXPECT_FALSE(updater.started());
}

TEST(UpdateInstaller, ReportsAnUpdaterThatCannotBeStarted) {
    TempDir dir;
    const auto installer = makePlatformInstaller(dir / "no-such-updater");
    const std::error_code ec = installer->install({"/tmp/setup.msi", ArtifactKind::Msi, std::nullopt});
    EXPECT_TRUE(ec);
    // The category tells an operating system failure from the installer's own invalid_argument,
    // which make_error_code places in the generic category.
    EXPECT_EQ(ec.category(), std::system_category());
}

}  // namespace
}  // namespace casabel::update
