#include "casabel/crash/crashClient.hpp"

#include "casabel/crash/crashMessage.hpp"
#include "casabel/process/commandLine.hpp"
#include "winport/windows.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace casabel::crash {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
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

}  // namespace

bool CrashClient::startHandler(const std::filesystem::path& handler, const std::filesystem::path& database,
                               const std::filesystem::path& metrics, const std::string& url,
                               const std::map<std::string, std::string>& annotations,
                               const std::vector<std::string>& arguments, bool /*restartable*/,
                               bool asynchronousStart, const std::vector<std::filesystem::path>& attachments) {
    if (connection_ >= 0 || activeConnection.load() >= 0) return false;

    // The handler's end is the one descriptor it inherits; it learns its number from its command
    // line, as a Windows handler learns of an inherited handle.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) return false;
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);

    std::vector<std::string> words{"--database=" + database.string(), "--metrics-dir=" + metrics.string(),
                                   "--client-fd=" + std::to_string(ends[1])};
    if (!url.empty()) words.push_back("--url=" + url);
    for (const auto& [key, value] : annotations) words.push_back("--annotation=" + key + "=" + value);
    for (const auto& file : attachments) words.push_back("--attachment=" + file.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    auto built = casabel::buildCommandLine(handler.string(), words);
    if (!built) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    std::wstring line = std::move(*built);
    line.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // A process group of its own: an interrupt at the terminal ends the program, and the handler
    // then sees its connection close.
    const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                                        nullptr, nullptr, &startup, &info) != FALSE;
    close(ends[1]);
    if (!started) {
        close(ends[0]);
        return false;
    }
    CloseHandle(info.hThread);
    handler_ = info.hProcess;
    connection_ = ends[0];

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
    if (handler_ != nullptr) {
        WaitForSingleObject(handler_, INFINITE);
        CloseHandle(handler_);
        handler_ = nullptr;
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
