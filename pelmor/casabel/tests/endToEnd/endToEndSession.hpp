#pragma once

// The built program on an X server of its own, driven through xdotool as a person drives it:
// settings in a temporary application-data folder, a scripted file chooser, screenshots by xwd.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/childProcess.hpp"
#include "testing/hang.hpp"
#include "testing/screenshot.hpp"
#include "testing/tempDir.hpp"
#include "vistral/gfx/image.hpp"
#include "vistral/ui/image.hpp"

namespace pelmor::casabel::endtoend {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline bool haveTools() {
    return testsupport::haveTool("Xvfb") && testsupport::haveTool("xdotool") && testsupport::haveTool("xwd") &&
           fs::exists("/usr/bin/convert");
}

// Polls the condition until it holds or the hang limit ends the wait; the result says which. The
// pause between polls only spares the machine; no verdict depends on it.
inline bool waitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + testsupport::hangLimit();
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

inline pid_t spawn(const std::vector<std::string>& words, const fs::path& output = "/dev/null") {
    using namespace testsupport;
    return testsupport::spawn({.argv = words, .descriptors = {readFrom(0, "/dev/null"), appendTo(1, output), copyOf(2, 1)}});
}

inline bool exited(pid_t pid, int* status = nullptr) {
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) != pid) return false;
    if (status) *status = s;
    return true;
}

inline void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (!waitFor([&] { return exited(pid); })) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// One test's world: its X server, its folders and at most one running program at a time.
class Session {
public:
    explicit Session(std::string name) : name_(std::move(name)) {
        fs::create_directories(root_ / "appdata");
        fs::create_directories(root_ / "home");
        // The chooser prints what the test prepared for it, then cancels from then on.
        testsupport::writeFile(root_ / "chooser",
                               "#!/bin/sh\nd='" + root_.path().string() +
                                   "'\nif [ -f \"$d/answer\" ]; then cat \"$d/answer\"; rm \"$d/answer\"; exit 0; fi\nexit 1\n");
        fs::permissions(root_ / "chooser", fs::perms::owner_all);
        EXPECT_FALSE(display_.display().empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", display_.display().c_str(), 1);
        ::setenv("APPDATA", (root_ / "appdata").c_str(), 1);
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("WINPORT_FILE_CHOOSER", (root_ / "chooser").c_str(), 1);
        ::setenv("WINPORT_DESKTOP_OPENER", "true", 1);
        ::unsetenv("SDL_VIDEODRIVER");
    }
    ~Session() {
        stop(program_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const testsupport::TempDir& root() const { return root_; }
    fs::path appData() const { return root_ / "appdata" / "pelmor"; }
    fs::path logFile() const { return appData() / "pelmor.log"; }
    std::string log() const { return fs::exists(logFile()) ? testsupport::readFile(logFile()) : std::string(); }

    // The next chooser run answers these paths, one a line.
    void chooserAnswers(const std::vector<fs::path>& paths) {
        std::string text;
        for (const auto& p : paths) text += p.string() + "\n";
        testsupport::writeFile(root_ / "answer", text);
    }
    bool chooserAnswered() const { return !fs::exists(root_ / "answer"); }

    // Starts the program, through the launcher's words when given, and waits for its window.
    void start(std::vector<std::string> launcher = {}) {
        ASSERT_LE(program_, 0);
        launcher.push_back(PELMOR_PROGRAM);
        program_ = spawn(launcher, root_ / "program.out");
        ASSERT_GT(program_, 0);
        if (!waitFor([&] { return run("xdotool search --onlyvisible --name '^Pelmor$' >/dev/null 2>&1") == 0; })) {
            screenshot(name_ + "-no-window");
            const std::string stack =
                capture("gdb -p " + std::to_string(program_) +
                        " -batch -ex 'thread apply 1 bt' 2>&1 | grep -E '^(Thread|#)' | head -40");
            FAIL() << "no window; the program " << (running() ? "is still running" : "ended")
                   << "; windows: " << capture("xdotool search --name '.' getwindowname %@ 2>&1") << "\n"
                   << output() << "\n" << stack;
        }
        // The first frame is up once the window's area is no longer the screen's black.
        ASSERT_TRUE(waitFor([&] {
            const auto shot = screenshot();
            return shot.isValid() && (shot.gfxImage()->pixel(480, 700) & 0xffffff) != 0;
        }));
    }

    // Whether the X server gives the keyboard to the visible window of this name.
    static bool focusIs(const std::string& name) {
        return capture("xdotool getwindowfocus getwindowname 2>/dev/null") == name;
    }

    // Quits through Ctrl+Q, once the main window has the keyboard, and waits for the process to
    // end; the result is its exit status.
    int quit() {
        EXPECT_TRUE(waitFor([] { return focusIs("Pelmor"); })) << "the main window never had the keyboard";
        key("ctrl+q");
        int status = -1;
        EXPECT_TRUE(waitFor([&] { return exited(program_, &status); })) << output();
        if (status != 0) ADD_FAILURE() << output();
        program_ = -1;
        return status;
    }
    // Sends the signal to the program, as a library that aborts raises it inside, and waits for its
    // end; the result is its wait status.
    int signal(int number) {
        EXPECT_GT(program_, 0);
        ::kill(program_, number);
        int status = -1;
        if (waitFor([&] { return exited(program_, &status); }))
            program_ = -1;
        else
            ADD_FAILURE() << "the program outlived signal " << number << "\n" << output();
        return status;
    }
    bool running() {
        if (program_ <= 0) return false;
        int status = 0;
        if (!exited(program_, &status)) return true;
        ADD_FAILURE() << output() << "the program ended with status " << status << " (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                      << ")";
        program_ = -1;
        return false;
    }
    std::string output() const {
        return fs::exists(root_ / "program.out") ? testsupport::readFile(root_ / "program.out") : std::string();
    }

    void click(int x, int y) { xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }
    void key(const std::string& keys) { xdo("key --clearmodifiers " + keys); }
    void type(const std::string& text) { xdo("type --delay 20 '" + text + "'"); }
    void xdo(const std::string& arguments) { ASSERT_EQ(run("xdotool " + arguments), 0) << arguments; }

    // The whole screen as the X server shows it, read straight from xwd's dump; kept as a PNG when
    // named.
    vistral::ui::Image screenshot(const std::string& keepAs = "") {
        const std::string dump = capture("xwd -root -silent", false);
        auto image = fromXwd(dump);
        if (!keepAs.empty() && image.isValid()) {
            const fs::path shot = fs::current_path() / (keepAs + ".png");
            testsupport::writeFile(root_ / "shot.xwd", dump);
            run("/usr/bin/convert xwd:" + (root_ / "shot.xwd").string() + " " + shot.string() + " 2>/dev/null");
            if (fs::is_directory("/work/wt/reports")) {
                std::error_code ignored;
                fs::copy_file(shot, fs::path("/work/wt/reports") / (keepAs + ".png"),
                              fs::copy_options::overwrite_existing, ignored);
            }
        }
        return image;
    }
    std::uint32_t pixel(const vistral::ui::Image& image, int x, int y) { return image.gfxImage()->pixel(x, y); }

    // Waits until the screen shows what the condition looks for, then returns that picture; when
    // the hang limit ends the wait, the failure names what was awaited and the last picture is kept.
    vistral::ui::Image awaitScreen(const std::string& what, const std::function<bool(const vistral::ui::Image&)>& shows) {
        vistral::ui::Image shot;
        if (waitFor([&] {
                shot = screenshot();
                return shot.isValid() && shows(shot);
            }))
            return shot;
        std::string file = name_ + "-not-";
        for (char c : what) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
        screenshot(file);
        ADD_FAILURE() << "the window never showed " << what << " (kept as " << file << ".png)";
        return {};
    }

    // Waits until the window has looked the same for a while and returns the last picture: for
    // pictures that are kept or compared whole, never as the sign that an input was handled. A
    // blinking caret is too small to count as a change.
    vistral::ui::Image settled() {
        vistral::ui::Image last = screenshot();
        auto since = std::chrono::steady_clock::now();
        waitFor([&] {
            vistral::ui::Image now = screenshot();
            const auto at = std::chrono::steady_clock::now();
            if (!now.isValid() || !last.isValid() || !alike(now, last)) since = at;
            last = std::move(now);
            return at - since >= 400ms;
        });
        return last;
    }
    // Alike when fewer samples differ than a caret covers.
    static bool alike(const vistral::ui::Image& a, const vistral::ui::Image& b) {
        const auto& pa = *a.gfxImage();
        const auto& pb = *b.gfxImage();
        int differing = 0;
        for (int y = 0; y < 720; y += 2)
            for (int x = 0; x < 960; x += 2)
                if (pa.pixel(x, y) != pb.pixel(x, y) && ++differing > 24) return false;
        return true;
    }

    // A ZPixmap dump of a true-colour screen (what Xvfb gives) to an image; empty for anything else.
    static vistral::ui::Image fromXwd(const std::string& dump) {
        auto word = [&](std::size_t index) -> std::uint32_t {
            const auto* p = reinterpret_cast<const unsigned char*>(dump.data()) + 4 * index;
            return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        };
        if (dump.size() < 100) return {};
        const std::uint32_t headerSize = word(0), format = word(2), width = word(4), height = word(5),
                            byteOrder = word(7), bitsPerPixel = word(11), bytesPerLine = word(12), colours = word(19);
        const std::size_t start = headerSize + 12 * std::size_t(colours);
        if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 ||
            dump.size() < start + std::size_t(bytesPerLine) * height)
            return {};
        // Pixels are packed at 3 or 4 bytes; lines may carry padding beyond them.
        const std::size_t step = bitsPerPixel / 8;
        if (bytesPerLine < step * width) return {};
        const std::uint32_t masks[3] = {word(14), word(15), word(16)};
        std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
        for (std::uint32_t y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const unsigned char*>(dump.data()) + start + std::size_t(y) * bytesPerLine;
            for (std::uint32_t x = 0; x < width; ++x) {
                const unsigned char* b = row + step * x;
                std::uint32_t value = 0;
                for (std::size_t i = 0; i < step; ++i)
                    value |= std::uint32_t(b[i]) << (8 * (byteOrder == 0 ? i : step - 1 - i));
                std::uint8_t* out = &rgba[(std::size_t(y) * width + x) * 4];
                for (int c = 0; c < 3; ++c) {
                    const std::uint32_t mask = masks[c];
                    if (mask == 0) return {};
                    out[c] = static_cast<std::uint8_t>((value & mask) >> std::countr_zero(mask));
                }
                out[3] = 255;
            }
        }
        return vistral::ui::Image::fromRgba(std::move(rgba), int(width), int(height));
    }

    static int run(const std::string& command) { return std::system(command.c_str()); }
    static std::string capture(const std::string& command, bool trim = true) {
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[65536];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
            ::pclose(pipe);
        }
        while (trim && !out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }

private:
    std::string name_;
    testsupport::TempDir root_{"pelmor-e2e"};
    // Without -noreset the server resets whenever its last client leaves (an xdotool call, say),
    // and a program that connects during the reset is refused and starts without a window.
    testsupport::VirtualDisplay display_{{"-screen", "0", "1280x800x24", "-noreset"}};
    pid_t program_ = -1;
};

}  // namespace pelmor::casabel::endtoend
