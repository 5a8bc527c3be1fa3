#pragma once

// Starting other programs from tests and benchmarks: argument words, no shell, the child's
// descriptors and environment set as asked (no test framework needed). Waiting for a child is
// bounded by the hang limit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/hang.hpp"
#include "testing/tempDir.hpp"

extern char** environ;

namespace testsupport {

// One of the child's descriptors: a file opened for it, or a descriptor of this process.
struct ChildDescriptor {
    int fd = 0;
    std::string file{};
    int flags = O_RDONLY;
    int from = -1;
};
inline ChildDescriptor readFrom(int fd, const std::filesystem::path& file) { return {fd, file.string(), O_RDONLY}; }
inline ChildDescriptor writeTo(int fd, const std::filesystem::path& file) {
    return {fd, file.string(), O_WRONLY | O_CREAT | O_TRUNC};
}
inline ChildDescriptor appendTo(int fd, const std::filesystem::path& file) {
    return {fd, file.string(), O_WRONLY | O_CREAT | O_APPEND};
}
inline ChildDescriptor copyOf(int fd, int from) { return {fd, {}, 0, from}; }

struct ChildSpec {
    std::vector<std::string> argv{};  // argv[0] names the program by custom
    // The file run; empty: argv[0]. Without a slash it is looked up on the PATH.
    std::string program{};
    // "NAME=value" sets NAME over this process's environment, a bare "NAME" leaves it out.
    std::vector<std::string> environment{};
    std::string workingDir{};  // empty: this process's
    std::vector<ChildDescriptor> descriptors{};  // in order, so a copy may name one set before it
};

// The child's id, or -1 when it could not start.
inline pid_t spawn(const ChildSpec& spec) {
    std::vector<std::string> words = spec.argv;
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const auto& own : spec.environment) replaced = replaced || nameOf(own) == nameOf(*entry);
        if (!replaced) env.emplace_back(*entry);
    }
    for (const auto& own : spec.environment)
        if (own.find('=') != std::string::npos) env.push_back(own);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!spec.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.workingDir.c_str());
    for (const auto& d : spec.descriptors) {
        if (d.from >= 0)
            posix_spawn_file_actions_adddup2(&actions, d.from, d.fd);
        else
            posix_spawn_file_actions_addopen(&actions, d.fd, d.file.c_str(), d.flags, 0644);
    }
    const std::string program = spec.program.empty() ? spec.argv.front() : spec.program;
    pid_t pid = -1;
    const int failed = program.find('/') == std::string::npos
                           ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data())
                           : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Waits for the child to end and reaps it; its wait status. A child still running at the hang limit
// is killed, and the wait throws a Hang.
inline int waitForExit(pid_t pid, const Awaited& awaited) {
    if (const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); fd >= 0) {
        const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(hangLimit()).count();
        pollfd entry{fd, POLLIN, 0};
        int ready;
        while ((ready = ::poll(&entry, 1, static_cast<int>(limit))) < 0 && errno == EINTR) {
        }
        ::close(fd);
        if (ready == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            throw Hang(awaited);
        }
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

// Waits for the child; its exit code, or -1 when a signal ended it.
inline int exitCodeOf(pid_t pid, const Awaited& awaited = {}) {
    const int status = waitForExit(pid, awaited);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ChildOutcome {
    int exitCode = -1;  // -1 also when it did not start
    std::string out;
    std::string err;
};

// Runs the child to its end, its standard output and error caught in `name`.out and `name`.err
// of the folder.
inline ChildOutcome runToEnd(ChildSpec spec, const std::filesystem::path& folder, const std::string& name = "child") {
    const auto out = folder / (name + ".out"), err = folder / (name + ".err");
    spec.descriptors.push_back(writeTo(1, out));
    spec.descriptors.push_back(writeTo(2, err));
    ChildOutcome outcome;
    if (const pid_t pid = spawn(spec); pid > 0) outcome.exitCode = exitCodeOf(pid, "the end of " + (spec.program.empty() ? spec.argv.front() : spec.program));
    outcome.out = readFile(out);
    outcome.err = readFile(err);
    return outcome;
}

// For a child that must meet permissions as an ordinary user: root becomes nobody (65534).
// False when that failed.
inline bool giveUpRoot() {
    return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}

// Runs the body in a forked child; its result (0 to 255) is the child's exit code, 253 when it
// threw (a hang, say: what it says goes to standard error), 254 when the child did not exit.
inline int runInChild(const std::function<int()>& body, const Awaited& awaited = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 253;
        try {
            code = body() & 0xff;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        } catch (...) {
        }
        ::_exit(code);
    }
    const int status = waitForExit(child, awaited);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

// An X server of its own for the object's life, without a window manager; the display is ":N".
class VirtualDisplay {
public:
    explicit VirtualDisplay(std::vector<std::string> options = {}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv{"Xvfb", "-displayfd", "3", "-nolisten", "tcp"};
        argv.insert(argv.end(), options.begin(), options.end());
        pid_ = spawn({.argv = argv,
                      .descriptors = {readFrom(0, "/dev/null"), writeTo(2, "/dev/null"), copyOf(3, fds[1])}});
        ::close(fds[1]);
        std::string number;
        for (char c; pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when the server did not start.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace testsupport
