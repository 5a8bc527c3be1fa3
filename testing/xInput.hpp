#pragma once

// A person's pointer and keys on an X server of the test's own: XTest input through xdotool, which
// the server delivers to the windows as it would a real device's. For a fresh process (a death
// test's child), since the stand-in picks its video driver once per process.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/childProcess.hpp"
#include "testing/screenshot.hpp"

namespace testsupport {

inline bool haveXInput() { return haveTool("Xvfb") && haveTool("xdotool"); }

// Starts an X server of the process's own (no window manager) and sends the windows made from
// here on to it. Exits 2 when the server does not start; ended by hand, as std::_Exit runs no
// destructors. Should the process end otherwise (a sanitizer's report), the server ends with its
// last client and holds none of the process's descriptors, so whoever reads the process's output
// still sees it end.
inline VirtualDisplay* useOwnXServer(std::vector<std::string> options = {"-screen", "0", "640x480x24"}) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        if (fd > 2) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    options.push_back("-terminate");
    auto* server = new VirtualDisplay(std::move(options));
    if (server->display().empty()) std::_Exit(2);
    ::setenv("DISPLAY", server->display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    return server;
}

// Ends a process that useOwnXServer set up: prints what it saw, then `heldLine` or `failedLine`,
// ends the server and exits 0 when the body held.
[[noreturn]] inline void endOnOwnXServer(VirtualDisplay* server, bool held, const std::vector<std::string>& seen,
                                         const char* heldLine, const char* failedLine) {
    for (const auto& line : seen) std::fprintf(stderr, "%s\n", line.c_str());
    std::fprintf(stderr, "%s\n", held ? heldLine : failedLine);
    delete server;
    std::_Exit(held ? 0 : 1);
}

// Runs one xdotool command line (its words, e.g. {"mousemove", "10", "20", "click", "1"}) to its
// end; the input it makes is with the server when it returns. False when it failed.
inline bool xdotool(std::vector<std::string> words) {
    words.insert(words.begin(), "xdotool");
    const pid_t pid = spawn({.argv = words, .descriptors = {readFrom(0, "/dev/null"), writeTo(1, "/dev/null")}});
    const bool ok = pid > 0 && exitCodeOf(pid, "xdotool") == 0;
    if (!ok) {
        std::string line;
        for (const auto& word : words) line += word + " ";
        std::fprintf(stderr, "failed: %s\n", line.c_str());
    }
    return ok;
}

}  // namespace testsupport
