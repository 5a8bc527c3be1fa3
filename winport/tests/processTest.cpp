/*
 * Starts real children through CreateProcessW and checks what the Windows process calls report
 * about them, using POSIX calls such as kill, getppid and getsid as the independent witness. The
 * start helper launches a command line and hands back its handles; the tests wait on the process
 * handle before reading an exit code or any file the child wrote. Children that must report more
 * than a number write to a file in the temporary folder, which the test reads back and removes.
 * Process ids are passed between both worlds unchanged.
 */
#include "winport/windows.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// The line is taken by value because CreateProcessW wants a writable buffer, which data() of this
// copy provides. A failed start is recorded without ending the test, and info is returned all the
// same. The caller has to close both handles in it.
PROCESS_INFORMATION start(std::wstring line, DWORD flags = 0) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &info));
    return info;
}

TEST(Processes, ExitCodesStillActiveAndSignalledEnds) {
    // The child stops itself, so it is running for certain until it is killed here.
    auto info = start(L"sh -c \"kill -STOP $$; exit 4\"");
    DWORD code = 0;
    // A zero timeout only polls. A stopped child has not ended, so the wait times out and the exit
    // code reads as STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // SIGKILL ends even a stopped process, whereas SIGTERM would stay pending until the child was
    // continued.
    kill(static_cast<pid_t>(info.dwProcessId), SIGKILL);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // An end by signal is reported the way a shell does it, as 128 plus the signal number: 128 + 9
    // = 137.
    EXPECT_EQ(code, 128u + SIGKILL);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    // Closing the same handle twice has to fail, and the error is read before another call can
    // replace it.
    EXPECT_FALSE(CloseHandle(info.hProcess));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Processes, OpenedProcessesAreWaitableAndChildrenShareTheirExitCode) {
    auto info = start(L"sh -c \"exit 9\"");
    // Opened while the first handle is still held, then used after both original handles are
    // closed: the exit code must survive their closing, even if the child ended earlier.
    HANDLE opened = OpenProcess(SYNCHRONIZE, FALSE, info.dwProcessId);
    ASSERT_NE(opened, nullptr);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ(WaitForSingleObject(opened, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(opened, &code));
    EXPECT_EQ(code, 9u);
    CloseHandle(opened);

    // The parent of this process is no child of it: waitable, but its exit code is not ours to read.
    HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(getppid()));
    ASSERT_NE(parent, nullptr);
    // Polled only, since the parent outlives this test and an endless wait would hang.
    EXPECT_EQ(WaitForSingleObject(parent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(GetExitCodeProcess(parent, &code));
    CloseHandle(parent);

    EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0), nullptr);
}

TEST(Processes, MissingProgramsFailWithFileNotFound) {
    std::wstring line = L"\"/no/such/folder/setup.exe\" /quiet";
    STARTUPINFOW startup{};
    PROCESS_INFORMATION info{};
    // The missing program has to fail the call itself; a start that only found out in the child
    // would return success and leave an exit code instead.
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(Processes, ExplorerIsTheDesktopOpenerFoundOnThePath) {
    const auto folder = std::filesystem::temp_directory_path() / ("winport-opener-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto opened = folder / "opened";
    std::ofstream(folder / "xdg-open") << "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > " << opened.string() << "\n";
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string because the setenv below may invalidate what getenv returned, and the
    // old value is needed to restore PATH.
    const std::string path = std::getenv("PATH");
    setenv("PATH", (folder.string() + ":" + path).c_str(), 1);

    auto info = start(L"\"explorer\" \"https://example.org/a b\"");
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    setenv("PATH", path.c_str(), 1);

    std::ifstream in(opened);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, (folder / "xdg-open").string() + "|https://example.org/a b|");
    std::filesystem::remove_all(folder);
}

// What placementOf read back about one child; standardError holds the target of the link for
// descriptor 2.
struct Placement {
    long processGroup = 0;
    long session = 0;
    std::string standardError;
    bool inherited = false;
};

// Where a child started with these flags lands: its process group, its session, what its
// standard error is, and whether it got a descriptor of this process that is not close-on-exec.
Placement placementOf(DWORD flags) {
    const auto file = std::filesystem::temp_directory_path() / ("winport-placement-" + std::to_string(getpid()));
    // Opened without O_CLOEXEC on purpose: a plain fork and exec would pass it on, so its absence
    // in the child shows that the start closed it.
    const int open = ::open("/dev/null", O_RDONLY);
    // Writes up to three lines: the stat record of the shell, the target of its descriptor 2, and
    // "inherited" only if the descriptor number exists there. The script holds no double quotes,
    // as it is wrapped in them below.
    const std::string script = "cat /proc/$$/stat > " + file.string() + "; readlink /proc/$$/fd/2 >> " +
                               file.string() + "; [ -e /proc/$$/fd/" + std::to_string(open) + " ] && echo inherited >> " +
                               file.string();
    auto info = start(L"sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"", flags);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    close(open);

    std::ifstream in(file);
    std::string stat, output, inherited;
    std::getline(in, stat);
    std::getline(in, output);
    std::getline(in, inherited);
    std::filesystem::remove(file);
    // The program name in a stat record stands in parentheses and may hold spaces, so parsing
    // starts after the last one. From "12 (sh) S 10 12 12" this leaves "S 10 12 12": state S,
    // parent 10, group 12, session 12.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string state;
    long parent = 0;
    Placement placement;
    fields >> state >> parent >> placement.processGroup >> placement.session;
    placement.standardError = output;
    placement.inherited = inherited == "inherited";
    return placement;
}

TEST(Processes, CreationFlagsPlaceTheChild) {
    const Placement plain = placementOf(0);
    EXPECT_EQ(plain.processGroup, getpgrp());
    EXPECT_EQ(plain.session, getsid(0));
    EXPECT_FALSE(plain.inherited);

    const Placement group = placementOf(CREATE_NEW_PROCESS_GROUP);
    EXPECT_NE(group.processGroup, getpgrp());
    EXPECT_EQ(group.session, getsid(0));

    // Detached: no console of the caller, so a session of its own and nothing on its streams.
    const Placement detached = placementOf(DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP);
    EXPECT_NE(detached.session, getsid(0));
    // A process that starts a session leads both it and a new group, so the two ids agree.
    EXPECT_EQ(detached.session, detached.processGroup);
    EXPECT_EQ(detached.standardError, "/dev/null");
}

}  // namespace
