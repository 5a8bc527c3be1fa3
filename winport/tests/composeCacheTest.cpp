#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "testing/childProcess.hpp"
#include "testing/childTest.hpp"
#include "testing/tempDir.hpp"
#include "winport/detail/sdlVideo.hpp"

namespace fs = std::filesystem;

namespace {

// The child half, in a fresh process that gives up root where it has it: libX11 keeps no parsed
// Compose table for root.
TEST(ComposeCacheChild, DISABLED_VideoStartAsAUser) {
    const char* home = std::getenv("PELMOR_TEST_HOME");
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(testsupport::giveUpRoot());
    const testsupport::VirtualDisplay server;
    ASSERT_FALSE(server.display().empty());
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("HOME", home, 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);  // a locale with a Compose table
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XCOMPOSECACHE");
    ASSERT_TRUE(winport::detail::ensureVideo());
    const fs::path folder = fs::path(home) / ".cache/libX11/compose";
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::is_empty(folder));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(std::getenv("XCOMPOSECACHE"), nullptr);
}

// Without a cache folder of the user's, the video start offers libX11 one, so later starts read
// the parsed table instead of parsing it again; the variable is not left to programs started later.
TEST(ComposeCache, TheVideoStartLeavesTheParsedTableForTheNextStart) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs Xvfb";
    testsupport::TempDir home;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
    }
    const auto child = testsupport::runChildTest(testsupport::currentProgram(), "ComposeCacheChild.DISABLED_VideoStartAsAUser",
                                                 home.path(), {"PELMOR_TEST_HOME=" + home.path().string()});
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
}

}  // namespace
