/*
 * Starts programs with posix_spawn and gives out handles to processes, each held through a pidfd.
 * CreateProcessW splits the command line, finds the file, spawns it, wraps its pidfd in a Process
 * and records that in a registry. OpenProcess looks there first, so a handle to an own child
 * shares the object that can read its exit code; other processes get one that can be waited on but
 * not asked for a code. Waiting does not reap; asking for the exit code or destroying the object
 * does.
 */
#include "winport/process.hpp"

#include "winport/commandLine.hpp"
#include "winport/detail/byteText.hpp"
#include "winport/detail/inputMethod.hpp"
#include "winport/detail/spawnSetup.hpp"
#include "winport/text.hpp"

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>


namespace {

// What CreateProcessW and OpenProcess report where the general mapping says otherwise: a program
// that is no executable, and a process id that names no process.
DWORD windowsError(int error) {
    if (error == ENOEXEC) return ERROR_BAD_EXE_FORMAT;
    if (error == ESRCH) return ERROR_INVALID_PARAMETER;
    return winport::win32ErrorFromErrno(error);
}

// glibc 2.36 declares pidfd_open without C linkage; the system call itself is plain.
int openPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The code of a normal exit passes through unchanged; a child ended by a signal gets 128 plus the
// signal number, as shells report it, so SIGKILL (9) gives 137.
DWORD exitCodeOf(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) return static_cast<DWORD>(info.si_status);
    return 128u + static_cast<DWORD>(info.si_status);
}

// One process seen through a pidfd. For a child of this process the object also reaps it, once,
// and keeps the exit code; its process and thread handles share one object.
class Process : public winport::KernelObject {
public:
    Process(int pidfd, bool child) : pidfd_(pidfd), child_(child) {}

    // No other owner is left here, so tryReap() needs no lock. For a child still running, the
    // pidfd passes to the detached thread, which closes it; the early return keeps it from being
    // closed twice.
    ~Process() override {
        if (child_ && !reaped_ && !tryReap()) {
            // Nobody will ask for the exit code any more; reap the child when it ends so that it
            // does not linger as a zombie.
            std::thread([fd = pidfd_] {
                siginfo_t info{};
                while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd), &info, WEXITED) < 0 &&
                       errno == EINTR) {
                }
                close(fd);
            }).detach();
            return;
        }
        close(pidfd_);
    }

    // The pidfd turns readable when the process ends and stays so, which works for children and
    // other processes alike and lets a later wait succeed at once.
    DWORD wait(DWORD milliseconds) override {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            int timeout = -1;
            if (milliseconds != INFINITE) {
                // Taken afresh on each pass: a 500 ms wait interrupted by a signal after 200 ms
                // goes on for 300, not another 500.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                timeout = static_cast<int>(std::max<long long>(0, left.count()));
            }
            pollfd entry{pidfd_, POLLIN, 0};
            const int ready = poll(&entry, 1, timeout);
            if (ready > 0) return WAIT_OBJECT_0;
            if (ready == 0) return WAIT_TIMEOUT;
            if (errno != EINTR) {
                SetLastError(windowsError(errno));
                return WAIT_FAILED;
            }
        }
    }

    // False with the last error set when the code cannot be known.
    bool exitCode(DWORD& code) {
        if (!child_) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        std::lock_guard lock(mutex_);
        if (!reaped_ && !tryReap()) {
            code = STILL_ACTIVE;
            return true;
        }
        code = code_;
        return true;
    }

private:
    // With WNOHANG, waitid() also returns 0 while the child runs, leaving si_pid at 0, so info is
    // zeroed first and checked after. Reaping consumes the status, hence the stored copy in code_.
    // Apart from the destructor, callers hold mutex_.
    bool tryReap() {
        siginfo_t info{};
        if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG) < 0 ||
            info.si_pid == 0)
            return false;
        code_ = exitCodeOf(info);
        reaped_ = true;
        return true;
    }

    int pidfd_;
    bool child_;
    std::mutex mutex_;
    bool reaped_ = false;
    DWORD code_ = 0;
};

// The children this process started, so that opening one by its id shares the object that reaps it.
struct Children {
    std::mutex mutex;
    std::map<pid_t, std::weak_ptr<Process>> byId;
};

// Never deleted, so the registry stays usable while static objects are destroyed at exit.
Children& children() {
    static Children* instance = new Children;
    return *instance;
}

// Touches error only for a regular file without execute permission; otherwise the caller's ENOENT
// stays. A refusal found early outlasts later misses, so a failed search then reports EACCES.
bool isExecutableFile(const std::string& path, int& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (access(path.c_str(), X_OK) != 0) {
        error = EACCES;
        return false;
    }
    return true;
}

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The file that Windows would start for a program name, or the errno of the failure.
std::optional<std::string> resolveProgram(const std::string& name, int& error) {
    error = ENOENT;
    std::vector<std::string> names{name};
    // "Tool.EXE" is tried as given, then as "Tool"; a bare ".exe" is left whole, since nothing
    // would remain.
    if (name.size() > 4 && lowered(name.substr(name.size() - 4)) == ".exe")
        names.push_back(name.substr(0, name.size() - 4));

    // A name with a slash skips the search. It is made absolute against this process's current
    // directory, so the child's change of folder cannot alter which file is meant.
    if (name.find('/') != std::string::npos) {
        for (const auto& candidate : names) {
            std::error_code ec;
            const auto absolute = std::filesystem::absolute(candidate, ec).string();
            if (!ec && isExecutableFile(absolute, error)) return absolute;
        }
        return std::nullopt;
    }

    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) folders.push_back(self.parent_path());
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const auto entry = rest.substr(0, colon);
            if (!entry.empty()) folders.emplace_back(entry);
            // After the last entry, npos + 1 would wrap to 0 and remove nothing, so the loop has
            // to stop here.
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const auto& folder : folders)
        for (const auto& candidate : names) {
            const auto full = (folder / candidate).string();
            if (isExecutableFile(full, error)) return full;
        }
    return std::nullopt;
}

}  // namespace

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW,
                    LPPROCESS_INFORMATION lpProcessInformation) {
    if ((lpApplicationName == nullptr && lpCommandLine == nullptr) || lpEnvironment != nullptr ||
        lpProcessInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    // Every word reaches the program byte for byte, also one that is no valid UTF-8.
    std::vector<std::string> arguments;
    if (lpCommandLine != nullptr)
        for (const auto& word : winport::splitCommandLine(lpCommandLine)) arguments.push_back(winport::narrowBytes(word));
    std::string program = lpApplicationName != nullptr ? winport::narrowBytes(lpApplicationName) : arguments.front();
    if (arguments.empty()) arguments.push_back(program);
    if (program.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the bare name matches, in upper or lower case. "explorer.exe notes" runs as "xdg-open
    // notes" unless the variable names another opener; an empty variable counts as unset.
    if (const auto name = lowered(program); name == "explorer" || name == "explorer.exe") {
        const char* opener = std::getenv("WINPORT_DESKTOP_OPENER");
        program = opener != nullptr && *opener != '\0' ? opener : "xdg-open";
        arguments.front() = program;
    }

    int error = 0;
    const auto path = resolveProgram(program, error);
    if (!path) {
        SetLastError(windowsError(error));
        return FALSE;
    }

    winport::detail::SpawnSetup setup;
    short flags = setup.cleanSignals();
    if (dwCreationFlags & DETACHED_PROCESS) {
        // No console of the caller: a session of its own, and nothing on its standard streams.
        flags |= POSIX_SPAWN_SETSID;
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    } else if (dwCreationFlags & CREATE_NEW_PROCESS_GROUP) {
        // Keeps the terminal's interrupt, the console control event here, away from the child.
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&setup.attributes, 0);
    }
    posix_spawnattr_setflags(&setup.attributes, flags);
    // File actions run in the order they were added. Starting at 3 leaves the standard streams in
    // place, including those just opened on /dev/null.
    if (!bInheritHandles) posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    std::string folder;
    if (lpCurrentDirectory != nullptr) {
        folder = winport::narrowBytes(lpCurrentDirectory);
        posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
    }

    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<char*> environment = winport::detail::childEnvironment();
    pid_t pid = 0;
    if (const int spawnError = posix_spawn(&pid, path->c_str(), &setup.actions, &setup.attributes,
                                           argv.data(), environment.data())) {
        SetLastError(windowsError(spawnError));
        return FALSE;
    }
    const int pidfd = openPidfd(pid);
    if (pidfd < 0) {
        // Saved first, since starting the thread may change errno. The child is already running,
        // and with no Process to own it the thread has to reap it.
        const int openError = errno;
        std::thread([pid] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        SetLastError(windowsError(openError));
        return FALSE;
    }

    auto process = std::make_shared<Process>(pidfd, true);
    {
        auto& registry = children();
        std::lock_guard lock(registry.mutex);
        // Without this sweep the map would keep an entry for each finished child. The assignment
        // below replaces an older entry if the system has reused the pid.
        std::erase_if(registry.byId, [](const auto& entry) { return entry.second.expired(); });
        registry.byId[pid] = process;
    }
    lpProcessInformation->hProcess = winport::registerHandle(process);
    lpProcessInformation->hThread = winport::registerHandle(process);
    lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
    lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD dwProcessId) {
    const auto pid = static_cast<pid_t>(dwProcessId);
    // Ids above 2147483647 turn negative as pid_t, so they are refused here along with 0.
    if (pid <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        auto& registry = children();
        std::lock_guard lock(registry.mutex);
        // A second object for the same child could not read its exit code, so a live one is
        // shared; an expired entry falls through to a fresh pidfd.
        if (const auto it = registry.byId.find(pid); it != registry.byId.end())
            if (auto shared = it->second.lock()) return winport::registerHandle(std::move(shared));
    }
    const int pidfd = openPidfd(pid);
    if (pidfd < 0) {
        SetLastError(windowsError(errno));
        return nullptr;
    }
    return winport::registerHandle(std::make_shared<Process>(pidfd, false));
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    const auto object = winport::lookupHandle(hProcess);
    // The cast turns both a null object and one of another kind into null, so one test covers
    // them.
    auto* process = dynamic_cast<Process*>(object.get());
    if (process == nullptr || lpExitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return process->exitCode(*lpExitCode) ? TRUE : FALSE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
