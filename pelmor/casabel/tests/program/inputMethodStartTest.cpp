// The program sets the input method's locale and environment at its start, before any thread of
// its own runs: a shim preloaded into it records each change of the locale and the environment,
// and the opening of the method at the first frame, with the count of threads of that moment.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/childProcess.hpp"

namespace {

namespace fs = std::filesystem;

struct Line {
    std::string call;
    std::string named;
    long threads = 0;
};

// The record's lines of the process, as "pid call named threads=N".
std::vector<Line> linesOf(const std::string& text, pid_t pid) {
    std::vector<Line> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        long from = 0;
        Line parsed;
        words >> from >> parsed.call;
        std::vector<std::string> rest;
        for (std::string word; words >> word;) rest.push_back(word);
        if (from != pid || rest.empty() || !rest.back().starts_with("threads=")) continue;
        parsed.threads = std::stol(rest.back().substr(8));
        if (rest.size() > 1) parsed.named = rest.front();
        lines.push_back(parsed);
    }
    return lines;
}

TEST(ProgramStart, TheInputMethodsLocaleAndEnvironmentAreSetBeforeAnyThread) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs Xvfb";
    testsupport::TempDir scratch{"pelmor-start"};
    const testsupport::VirtualDisplay server;
    ASSERT_FALSE(server.display().empty());
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const pid_t program = testsupport::spawn(
        {.argv = {PELMOR_PROGRAM},
         .environment = {"APPDATA=" + (scratch / "appdata").string(), "HOME=" + scratch.path().string(),
                         "DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY", "LC_ALL=C.UTF-8",
                         std::string("LD_PRELOAD=") + WINPORT_ENVIRONMENT_SHIM, "WINPORT_SHIM_RECORD_FD=3",
                         // The sanitizer's runtime comes after the shim.
                         std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
                             ":verify_asan_link_order=0"},
         .descriptors = {testsupport::readFrom(0, "/dev/null"), testsupport::writeTo(1, scratch / "out"),
                         testsupport::writeTo(2, scratch / "err"), testsupport::copyOf(3, fds[1])}});
    ::close(fds[1]);
    ASSERT_GT(program, 0);

    // Read until the main window's first frame has opened the method.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + testsupport::hangLimit();
    auto opened = [&] {
        for (const Line& line : linesOf(text, program))
            if (line.call == "XOpenIM" && line.named == "opened") return true;
        return false;
    };
    while (!opened()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    ::kill(program, SIGTERM);
    testsupport::waitForExit(program, "the program's end");
    ASSERT_TRUE(opened()) << text << testsupport::readFile(scratch / "err");

    bool localeSet = false;
    for (const Line& line : linesOf(text, program)) {
        SCOPED_TRACE(line.call + " " + line.named);
        if (line.call == "XOpenIM" && line.named == "opened") {
            EXPECT_GT(line.threads, 1) << "the method opened before the program's threads";
        } else if (line.call == "setlocale(0)" || line.named == "XCOMPOSECACHE") {
            // LC_CTYPE and the Compose cache folder: the input method's.
            localeSet = localeSet || line.call == "setlocale(0)";
            EXPECT_EQ(line.threads, 1);
        }
    }
    EXPECT_TRUE(localeSet) << text;
}

}  // namespace
