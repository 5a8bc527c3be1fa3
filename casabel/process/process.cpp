#include "casabel/process/process.hpp"

#include <limits>

#include "casabel/process/commandLine.hpp"

#include <utility>

#include "winport/windows.hpp"

namespace casabel {
namespace {

std::wstring systemDirectoryText() {
    WCHAR buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(buffer, length);
}

// The program is the first word of the command line, found as the system finds commands; the
// buffer is writable because CreateProcessW may change it. The child starts in the system folder,
// never in the caller's current one.
bool start(const std::string& program, const std::vector<std::string>& arguments, DWORD flags,
           PROCESS_INFORMATION& info) {
    info = {};
    auto built = buildCommandLine(program, arguments);
    if (!built) {
        SetLastError(static_cast<DWORD>(built.error().value()));
        return false;
    }
    std::wstring line = std::move(*built);
    line.push_back(L'\0');
    const std::wstring folder = systemDirectoryText();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &info) != FALSE;
}

}  // namespace

std::int64_t currentProcessId() { return static_cast<std::int64_t>(GetCurrentProcessId()); }

std::filesystem::path systemDirectory() { return std::filesystem::path(systemDirectoryText()); }

void waitForProcessExit(std::int64_t processId) {
    // Cut to 32 bits, a larger id would name another process.
    if (processId <= 0 || processId > std::numeric_limits<DWORD>::max()) return;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) return;
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
}

std::int32_t runAndWait(const std::string& program, const std::vector<std::string>& arguments) {
    PROCESS_INFORMATION info;
    if (!start(program, arguments, 0, info)) return -1;
    DWORD code = 0;
    // An exit code that cannot be read is a failure, never a success: the updater would relaunch
    // the program after a failed install otherwise.
    const bool known = WaitForSingleObject(info.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(info.hProcess, &code) != FALSE;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return known ? static_cast<std::int32_t>(code) : -1;
}

std::error_code startDetached(const std::string& program, const std::vector<std::string>& arguments) {
    PROCESS_INFORMATION info;
    if (!start(program, arguments, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, info))
        return {static_cast<int>(GetLastError()), std::system_category()};
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return {};
}

}  // namespace casabel
