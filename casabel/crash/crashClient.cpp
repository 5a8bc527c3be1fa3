#include "casabel/crash/crashClient.hpp"

#include "casabel/crash/crashMessage.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace casabel::crash {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
// The handler's end of the connection, as the handler program finds it.
constexpr int kHandlerFd = 3;
// A handler that hangs must not keep a crashed program from ending.
constexpr int kReportTimeoutMs = 30000;

std::atomic<int> activeConnection{-1};
std::atomic_flag reporting = ATOMIC_FLAG_INIT;
struct sigaction previousActions[kSignalCount];
void* ownAltStack = nullptr;

// Only async-signal-safe calls from here on; backtrace has been called once before, so that its
// unwinder is loaded already.
void onFatalSignal(int signal, siginfo_t* info, void*) {
    if (reporting.test_and_set()) {
        // Another thread is reporting its crash; the process ends with that one.
        for (;;) pause();
    }
    const int connection = activeConnection.load();
    if (connection >= 0) {
        CrashMessage message{};
        message.magic = kCrashMessageMagic;
        message.signal = signal;
        message.code = info != nullptr ? info->si_code : 0;
        message.processId = static_cast<std::int32_t>(getpid());
        message.threadId = static_cast<std::int32_t>(syscall(SYS_gettid));
        message.address = info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
        void* frames[kMaxCrashFrames];
        const int count = backtrace(frames, kMaxCrashFrames);
        message.frameCount = static_cast<std::uint32_t>(count > 0 ? count : 0);
        for (int i = 0; i < count; ++i) message.frames[i] = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (send(connection, &message, sizeof message, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof message)) {
            // Wait for the report to be written; a ready answer of an unawaited start may come first.
            char answer = 0;
            while (answer != kReportWritten) {
                pollfd entry{connection, POLLIN, 0};
                const int ready = poll(&entry, 1, kReportTimeoutMs);
                if (ready < 0 && errno == EINTR) continue;
                if (ready <= 0 || read(connection, &answer, 1) != 1) break;
            }
        }
    }
    // End as the signal would have ended the process without us: a fault comes back when the
    // instruction runs again, a raised signal is delivered once the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void installSignalHandlers() {
    void* warmUp[2];
    backtrace(warmUp, 2);

    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        // A stack of its own, so that a stack overflow can still be reported.
        const std::size_t size = 256 * 1024;
        ownAltStack = std::malloc(size);
        stack_t stack{};
        stack.ss_sp = ownAltStack;
        stack.ss_size = size;
        if (sigaltstack(&stack, nullptr) != 0) {
            std::free(ownAltStack);
            ownAltStack = nullptr;
        }
    }

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &previousActions[i]);
}

void removeSignalHandlers() {
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &previousActions[i], nullptr);
    if (ownAltStack != nullptr) {
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
        std::free(ownAltStack);
        ownAltStack = nullptr;
    }
}

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

}  // namespace

bool CrashClient::startHandler(const std::filesystem::path& handler, const std::filesystem::path& database,
                               const std::filesystem::path& metrics, const std::string& url,
                               const std::map<std::string, std::string>& annotations,
                               const std::vector<std::string>& arguments, bool /*restartable*/,
                               bool asynchronousStart, const std::vector<std::filesystem::path>& attachments) {
    if (connection_ >= 0 || activeConnection.load() >= 0) return false;

    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;

    std::vector<std::string> words{handler.string(), "--database=" + database.string(),
                                   "--metrics-dir=" + metrics.string(),
                                   "--client-fd=" + std::to_string(kHandlerFd)};
    if (!url.empty()) words.push_back("--url=" + url);
    for (const auto& [key, value] : annotations) words.push_back("--annotation=" + key + "=" + value);
    for (const auto& file : attachments) words.push_back("--attachment=" + file.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, ends[1], kHandlerFd);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, kHandlerFd + 1);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s = 1; s < 32; ++s)
        if (s != SIGKILL && s != SIGSTOP) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    // Its own process group: an interrupt at the terminal ends the program, and the handler then
    // sees its connection close.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, handler.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        return false;
    }
    connection_ = ends[0];
    handler_ = pid;

    if (!asynchronousStart) {
        char answer = 0;
        ssize_t n;
        while ((n = read(connection_, &answer, 1)) < 0 && errno == EINTR) {
        }
        if (n != 1 || answer != kHandlerReady) {
            stopHandler();
            return false;
        }
    }

    activeConnection.store(connection_);
    installSignalHandlers();
    handlersInstalled_ = true;
    return true;
}

void CrashClient::stopHandler() {
    if (connection_ >= 0) {
        close(connection_);
        connection_ = -1;
    }
    if (handler_ > 0) {
        while (waitpid(handler_, nullptr, 0) < 0 && errno == EINTR) {
        }
        handler_ = -1;
    }
}

CrashClient::~CrashClient() {
    if (handlersInstalled_) {
        removeSignalHandlers();
        activeConnection.store(-1);
    }
    stopHandler();
}

}  // namespace casabel::crash
