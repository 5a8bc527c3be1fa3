#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/tempDir.hpp"

namespace testsupport {

// Stands in for the desktop opener while it lives (through WINPORT_DESKTOP_OPENER): a script that
// writes its arguments, each ended by a zero byte, into a named pipe; reading the pipe waits for
// the detached opener without any timing.
class ScriptedDesktopOpener {
public:
    explicit ScriptedDesktopOpener(const std::string& prefix = "desktop-opener") : dir_(prefix) {
        EXPECT_EQ(::mkfifo((dir_ / "calls").c_str(), 0600), 0);
        writeFile(dir_ / "opener", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                                       (dir_ / "calls").string() + "'\n");
        std::filesystem::permissions(dir_ / "opener", std::filesystem::perms::owner_all);
        ::setenv("WINPORT_DESKTOP_OPENER", (dir_ / "opener").c_str(), 1);
    }
    ~ScriptedDesktopOpener() { ::unsetenv("WINPORT_DESKTOP_OPENER"); }
    ScriptedDesktopOpener(const ScriptedDesktopOpener&) = delete;
    ScriptedDesktopOpener& operator=(const ScriptedDesktopOpener&) = delete;

    // The arguments of the openers that have written so far, once all of them have closed the pipe.
    std::vector<std::string> received() const {
        const int fd = ::open((dir_ / "calls").c_str(), O_RDONLY | O_CLOEXEC);
        std::string raw;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) raw.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        return zeroEndedWords(raw);
    }

    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
};

}  // namespace testsupport
