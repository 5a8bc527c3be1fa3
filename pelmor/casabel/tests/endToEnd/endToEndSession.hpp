#pragma once

// The built program on an X server of its own, driven through xdotool as a person drives it:
// settings in a temporary application-data folder, a scripted file chooser, screenshots by xwd.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/screenshot.hpp"
#include "testing/tempDir.hpp"
#include "vistral/gfx/image.hpp"
#include "vistral/ui/image.hpp"

extern char** environ;

namespace pelmor::casabel::endtoend {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline bool haveTools() {
    return testsupport::haveTool("Xvfb") && testsupport::haveTool("xdotool") && testsupport::haveTool("xwd") &&
           fs::exists("/usr/bin/convert");
}

// Polls the condition until it holds or the time is up; the result says which.
inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

inline pid_t spawn(const std::vector<std::string>& words, const fs::path& output = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (auto& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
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
    if (!waitFor([&] { return exited(pid); }, 10s)) {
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
        startDisplay();
        ::setenv("APPDATA", (root_ / "appdata").c_str(), 1);
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("WINPORT_FILE_CHOOSER", (root_ / "chooser").c_str(), 1);
        ::setenv("WINPORT_DESKTOP_OPENER", "true", 1);
        ::unsetenv("SDL_VIDEODRIVER");
    }
    ~Session() {
        stop(program_);
        stop(xvfb_);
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

    // Starts the program and waits for its window.
    void start() {
        ASSERT_LE(program_, 0);
        program_ = spawn({PELMOR_PROGRAM}, root_ / "program.out");
        ASSERT_GT(program_, 0);
        ASSERT_TRUE(waitFor([&] { return run("xdotool search --onlyvisible --name '^Pelmor$' >/dev/null 2>&1") == 0; }))
            << output();
        window_ = capture("xdotool search --onlyvisible --name '^Pelmor$' | head -n1");
        // The first frame is up once the window's area is no longer the screen's black.
        ASSERT_TRUE(waitFor([&] {
            const auto shot = screenshot();
            return shot.isValid() && (shot.gfxImage()->pixel(480, 700) & 0xffffff) != 0;
        }));
    }

    // Quits through Ctrl+Q and waits for the process to end; the result is its exit status.
    int quit() {
        key("ctrl+q");
        int status = -1;
        EXPECT_TRUE(waitFor([&] { return exited(program_, &status); }, 20s)) << output();
        if (status != 0) ADD_FAILURE() << output();
        program_ = -1;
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

    // The whole screen as the X server shows it.
    vistral::ui::Image screenshot(const std::string& keepAs = "") {
        const fs::path shot = keepAs.empty() ? root_ / "shot.png" : fs::current_path() / (keepAs + ".png");
        if (run("xwd -root -silent | /usr/bin/convert xwd:- " + shot.string() + " 2>/dev/null") != 0) return {};
        auto image = vistral::ui::Image::fromFile(shot.string());
        if (!keepAs.empty() && fs::is_directory("/work/wt/reports")) {
            std::error_code ignored;
            fs::copy_file(shot, fs::path("/work/wt/reports") / (keepAs + ".png"), fs::copy_options::overwrite_existing,
                          ignored);
        }
        return image;
    }
    std::uint32_t pixel(const vistral::ui::Image& image, int x, int y) { return image.gfxImage()->pixel(x, y); }

    // Waits until the screen stops changing (scans, thumbnails and layout done) and returns it.
    vistral::ui::Image settled(std::chrono::milliseconds timeout = 30s) {
        vistral::ui::Image last = screenshot();
        int same = 0;
        waitFor([&] {
            vistral::ui::Image now = screenshot();
            same = now.isValid() && last.isValid() && equal(now, last) ? same + 1 : 0;
            last = std::move(now);
            return same >= 3;
        }, timeout);
        return last;
    }
    static bool equal(const vistral::ui::Image& a, const vistral::ui::Image& b) {
        const auto& pa = *a.gfxImage();
        const auto& pb = *b.gfxImage();
        for (int y = 0; y < 720; y += 2)
            for (int x = 0; x < 960; x += 2)
                if (pa.pixel(x, y) != pb.pixel(x, y)) return false;
        return true;
    }

    static int run(const std::string& command) { return std::system(command.c_str()); }
    static std::string capture(const std::string& command) {
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
            ::pclose(pipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }

private:
    void startDisplay() {
        const fs::path number = root_ / "display";
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr};
        ASSERT_EQ(posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string display;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') display += c;
        ::close(fds[0]);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", (":" + display).c_str(), 1);
    }

    std::string name_;
    testsupport::TempDir root_{"pelmor-e2e"};
    pid_t xvfb_ = -1;
    pid_t program_ = -1;
    std::string window_;
};

}  // namespace pelmor::casabel::endtoend
