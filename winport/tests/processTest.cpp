#include "winport/windows.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

PROCESS_INFORMATION start(std::wstring line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    return info;
}

TEST(Processes, ExitCodesStillActiveAndSignalledEnds) {
    // The child stops itself, so it is running for certain until it is killed here.
    auto info = start(L"sh -c \"kill -STOP $$; exit 4\"");
    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    kill(static_cast<pid_t>(info.dwProcessId), SIGKILL);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 128u + SIGKILL);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_FALSE(CloseHandle(info.hProcess));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Processes, OpenedProcessesAreWaitableAndChildrenShareTheirExitCode) {
    auto info = start(L"sh -c \"exit 9\"");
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
    EXPECT_EQ(WaitForSingleObject(parent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(GetExitCodeProcess(parent, &code));
    CloseHandle(parent);

    EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0), nullptr);
}

TEST(Processes, MissingProgramsFailWithFileNotFound) {
    std::wstring line = L"\"/no/such/folder/setup.exe\" /quiet";
    STARTUPINFOW startup{};
    PROCESS_INFORMATION info{};
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

}  // namespace
