#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "testing/tempDir.hpp"

namespace testsupport {

// Stands in for the desktop's file chooser while it lives (through WINPORT_FILE_CHOOSER): records
// its arguments, waits at the fifo "gate" in its folder when there is one, then prints the prepared
// answer and exits with the prepared code. It starts out cancelling.
class ScriptedFileChooser {
public:
    ScriptedFileChooser() {
        const std::string d = dir_.path().string();
        writeFile(dir_ / "chooser",
                  "#!/bin/sh\n"
                  "dir='" + d + "'\n"
                  "printf x >> \"$dir/runs\"\n"
                  ": > \"$dir/args\"\n"
                  "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$dir/args\"; done\n"
                  "if [ -p \"$dir/gate\" ]; then read _ < \"$dir/gate\"; fi\n"
                  "cat \"$dir/answer\"\n"
                  "exit \"$(cat \"$dir/code\")\"\n");
        std::filesystem::permissions(dir_ / "chooser", std::filesystem::perms::owner_all);
        ::setenv("WINPORT_FILE_CHOOSER", (dir_ / "chooser").c_str(), 1);
        answer("", 1);
    }
    ~ScriptedFileChooser() { ::unsetenv("WINPORT_FILE_CHOOSER"); }
    ScriptedFileChooser(const ScriptedFileChooser&) = delete;
    ScriptedFileChooser& operator=(const ScriptedFileChooser&) = delete;

    // What the chooser prints and its exit code: 0 an answer, 1 a cancel.
    void answer(const std::string& text, int code) {
        writeFile(dir_ / "answer", text);
        writeFile(dir_ / "code", std::to_string(code));
    }

    // How many times the chooser has run.
    std::uintmax_t runs() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(dir_ / "runs", ec);
        return ec ? 0 : size;
    }

    // The arguments of the last run.
    std::vector<std::string> arguments() const { return zeroEndedWords(readFile(dir_ / "args")); }

    // From now on the chooser waits at its gate before it answers; false when the fifo cannot be made.
    bool closeGate() const { return ::mkfifo((dir_ / "gate").c_str(), 0600) == 0; }
    // Lets a chooser waiting at the gate go on.
    void openGate() const {
        const int fd = ::open((dir_ / "gate").c_str(), O_WRONLY);
        if (fd >= 0) {
            (void)::write(fd, "\n", 1);
            ::close(fd);
        }
    }

    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_{"file-chooser"};
};

}  // namespace testsupport
