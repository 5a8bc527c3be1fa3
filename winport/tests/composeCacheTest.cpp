#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "testing/childProcess.hpp"
#include "testing/childTest.hpp"
#include "testing/messagePump.hpp"
#include "testing/tempDir.hpp"
#include "winport/detail/sdlVideo.hpp"
#include "winport/windows.hpp"

namespace fs = std::filesystem;

namespace {

// The child half, in a fresh process that gives up root where it has it: libX11 keeps no parsed
// Compose table for root.
TEST(ComposeCacheChild, DISABLED_FirstWindowAsAUser) {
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
    // The table is read once a window's first frame is up.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = L"ComposeCacheTestWindow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND window = CreateWindowExW(0, L"ComposeCacheTestWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    const fs::path folder = fs::path(home) / ".cache/libX11/compose";
    testsupport::pumpUntil([&] { return fs::is_directory(folder) && !fs::is_empty(folder); },
                           "the parsed Compose table in the cache folder");
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    // A program started from here has no XCOMPOSECACHE.
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    std::wstring line = L"sh -c \"test -z \\\"${XCOMPOSECACHE+set}\\\"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    EXPECT_EQ(WaitForSingleObject(started.hProcess, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 1;
    ASSERT_TRUE(GetExitCodeProcess(started.hProcess, &code));
    EXPECT_EQ(code, 0u) << "XCOMPOSECACHE was left to a program started later";
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    DestroyWindow(window);
}

// Without a cache folder of the user's, the input method's opening offers libX11 one, so later
// starts read the parsed table instead of parsing it again; the variable is not left to programs
// started later.
TEST(ComposeCache, OpeningTheInputMethodLeavesTheParsedTableForTheNextStart) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs Xvfb";
    testsupport::TempDir home;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
    }
    const auto child = testsupport::runChildTest(testsupport::currentProgram(), "ComposeCacheChild.DISABLED_FirstWindowAsAUser",
                                                 home.path(), {"PELMOR_TEST_HOME=" + home.path().string()});
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
}

}  // namespace
