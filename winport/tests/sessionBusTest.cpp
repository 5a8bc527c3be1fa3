/*
 * Checks when the session bus counts as out of reach, and that a video start copes with a D-Bus
 * launcher that fails or is absent. The first tests ask sessionBusOutOfReach about hand-made
 * places, so neither the environment nor the installed programs matter to them. The last one runs
 * this same test program again as a child on a virtual X display, because that start changes
 * environment variables and brings up video for the whole process. The child gets its search path
 * through PELMOR_TEST_PATH and answers with its exit code.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/childProcess.hpp"
#include "testing/childTest.hpp"
#include "testing/tempDir.hpp"
#include "winport/detail/sdlVideo.hpp"
#include "winport/detail/sessionBus.hpp"

namespace fs = std::filesystem;

namespace {

// Writes the script and gives it mode 0755, since a file without an execute bit does not count as
// a launcher.
fs::path writeProgram(const fs::path& file, const std::string& script) {
    testsupport::writeFile(file, script);
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return file;
}

// Places with a display and nothing else: where the launcher is looked for decides. `path` is
// held by the caller.
winport::detail::SessionBusPlaces displayOnly(const testsupport::TempDir& installed, const std::string& path) {
    return {.address = nullptr,
            .runtimeDirectory = nullptr,
            .display = ":7",
            .path = path.c_str(),
            .launcherFolder = installed.path()};
}

TEST(SessionBus, OutOfReachOnlyWhenNoLauncherIsFoundAnywhere) {
    testsupport::TempDir installed, first, second;
    const std::string path = first.path().string() + ":" + second.path().string();
    EXPECT_TRUE(winport::detail::sessionBusOutOfReach(displayOnly(installed, path)));

    // Placed in the second folder, so the search has to go past the first entry of the path. The
    // script is not expected to work; being there and executable is enough.
    writeProgram(second / "dbus-launch", "#!/bin/sh\nexit 1\n");
    EXPECT_FALSE(winport::detail::sessionBusOutOfReach(displayOnly(installed, path)));
    // Removed so that the next answer can only come from the installed folder.
    fs::remove(second / "dbus-launch");

    writeProgram(installed / "dbus-launch", "#!/bin/sh\nexit 1\n");
    EXPECT_FALSE(winport::detail::sessionBusOutOfReach(displayOnly(installed, path)));
}

TEST(SessionBus, AFileThatCannotRunIsNoLauncher) {
    testsupport::TempDir installed, folder;
    testsupport::writeFile(folder / "dbus-launch", "#!/bin/sh\nexit 1\n");
    // Readable and writable but without any execute bit, so having the right name and content is
    // not enough.
    fs::permissions(folder / "dbus-launch", fs::perms::owner_read | fs::perms::owner_write);
    // A directory usually carries execute bits, so a check of permissions alone would take it for
    // a program.
    fs::create_directory(installed / "dbus-launch");
    const std::string path = folder.path().string();
    EXPECT_TRUE(winport::detail::sessionBusOutOfReach(displayOnly(installed, path)));
}

TEST(SessionBus, ANamedBusTheUsersBusOrNoDisplayAreLeftToLibdbus) {
    testsupport::TempDir installed, runtime, empty;
    const std::string path = empty.path().string();
    auto places = displayOnly(installed, path);
    // The starting point must be out of reach, otherwise the checks below would prove nothing.
    // Each one copies these places and changes a single field.
    ASSERT_TRUE(winport::detail::sessionBusOutOfReach(places));

    auto named = places;
    named.address = "unix:path=/nowhere";
    EXPECT_FALSE(winport::detail::sessionBusOutOfReach(named));

    auto emptyAddress = places;
    emptyAddress.address = "";
    EXPECT_FALSE(winport::detail::sessionBusOutOfReach(emptyAddress));

    auto user = places;
    user.runtimeDirectory = runtime.path().c_str();
    // A runtime directory alone changes nothing; the answer turns only once an entry named "bus"
    // exists in it.
    EXPECT_TRUE(winport::detail::sessionBusOutOfReach(user));
    testsupport::writeFile(runtime / "bus", "");
    EXPECT_FALSE(winport::detail::sessionBusOutOfReach(user));

    auto headless = places;
    headless.display = nullptr;
    EXPECT_FALSE(winport::detail::sessionBusOutOfReach(headless));
}

// The child half: a video start on a display of its own with no bus named, the launcher looked
// for in PELMOR_TEST_PATH only.
TEST(SessionBusChild, DISABLED_VideoStart) {
    // The DISABLED_ prefix keeps this test out of ordinary runs, where the variable is not set. It
    // must run in a process of its own, as the changes to the environment below are not undone.
    const char* path = std::getenv("PELMOR_TEST_PATH");
    ASSERT_NE(path, nullptr);
    // Has to live until the end of the test, as the video start connects to it. An empty display
    // name means that no server came up.
    const testsupport::VirtualDisplay server;
    ASSERT_FALSE(server.display().empty());
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("PATH", path, 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(winport::detail::ensureVideo());
    // Programs started later look for the bus themselves.
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
}

// Runs only the disabled child test, in a fresh process, and passes the path under a name of its
// own; the child makes it PATH once its X server is up.
testsupport::ChildOutcome videoStartWithPath(const testsupport::TempDir& folder, const std::string& path) {
    return testsupport::runChildTest(testsupport::currentProgram(), "SessionBusChild.DISABLED_VideoStart",
                                     folder.path(), {"PELMOR_TEST_PATH=" + path});
}

// Where a launcher is there the start still tries it, as SDL's input methods need the bus it
// may bring; where none is, the start goes on without the bus and leaves no address behind.
TEST(SessionBus, TheVideoStartRunsALauncherWhereThereIsOne) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs Xvfb";
    if (fs::exists("/usr/bin/dbus-launch")) GTEST_SKIP() << "the installed dbus-launch would be found first";
    testsupport::TempDir folder, programs;
    const fs::path ran = folder / "launcher-ran";
    // The script leaves an empty marker file to show that it ran and then fails, so this also
    // covers a launcher that brings no bus.
    writeProgram(programs / "dbus-launch", "#!/bin/sh\n: > '" + ran.string() + "'\nexit 1\n");
    const std::string path = programs.path().string() + ":/usr/bin:/bin";
    const auto tried = videoStartWithPath(folder, path);
    // The exit code is the child's test result: the video start must succeed although the launcher
    // failed.
    EXPECT_EQ(tried.exitCode, 0) << tried.out << tried.err;
    EXPECT_TRUE(fs::exists(ran));

    // With marker and launcher both gone, the second run uses the same path but finds nothing to
    // start.
    fs::remove(ran);
    fs::remove(programs / "dbus-launch");
    const auto without = videoStartWithPath(folder, path);
    EXPECT_EQ(without.exitCode, 0) << without.out << without.err;
}

}  // namespace
