#pragma once

// Photographing a demo program on a virtual display: xvfb-run starts an X server, the script
// waits for the demo's "ready", grabs the screen and lets the demo close.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/colour.hpp"
#include "vistral/gfx/image.hpp"
#include "vistral/ui/image.hpp"

namespace testsupport {

inline bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool haveScreenshotTools() {
    return haveTool("xvfb-run") && haveTool("xwd") && std::filesystem::exists("/usr/bin/convert");
}

// The failure names the place and the colour found there.
inline void expectPixelNear(const vistral::gfx::Image& pixels, int x, int y, std::uint32_t colour) {
    EXPECT_TRUE(near(pixels.pixel(x, y), colour)) << x << "," << y << ": " << std::hex << pixels.pixel(x, y);
}

// A display number that no other photographing test of this machine holds and no X server uses,
// held until destroyed: `xvfb-run -a` alone picks the first free number, so two tests starting at
// once can pick the same one and one server fails to start. A test that dies lets its number go.
class DisplayNumber {
public:
    DisplayNumber() {
        for (int number = 200; number < 600; ++number) {
            const std::string lock = "/tmp/pelmor-display-" + std::to_string(number) + ".lock";
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                continue;
            }
            const std::string n = std::to_string(number);
            if (std::filesystem::exists("/tmp/.X" + n + "-lock") || std::filesystem::exists("/tmp/.X11-unix/X" + n)) {
                ::close(fd);
                continue;
            }
            fd_ = fd;
            number_ = number;
            return;
        }
    }
    ~DisplayNumber() {
        if (fd_ >= 0) ::close(fd_);
    }
    DisplayNumber(const DisplayNumber&) = delete;
    DisplayNumber& operator=(const DisplayNumber&) = delete;

    // xvfb-run's choice of display: the number held, or its own search when none could be held.
    std::string xvfbRunOption() const { return number_ < 0 ? "-a" : "-n " + std::to_string(number_); }

private:
    int fd_ = -1;
    int number_ = -1;
};

// The whole 1280 x 800 screen once the demo is up; empty (with a failure) when the run failed.
inline vistral::ui::Image screenshot(const std::string& script, const std::string& demo,
                                     const std::string& arguments = "") {
    const auto shot = std::filesystem::temp_directory_path() /
                      ("screenshot-" + std::to_string(::getpid()) + ".png");
    // The demo must reach the virtual display, not the headless driver the other tests use.
    const DisplayNumber display;
    const std::string command = "env -u SDL_VIDEODRIVER xvfb-run " + display.xvfbRunOption() +
                                " -s \"-screen 0 1280x800x24\" " + script + " " + demo + " " + shot.string() + " " +
                                arguments;
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    auto image = status == 0 ? vistral::ui::Image::fromFile(shot.string()) : vistral::ui::Image();
    std::filesystem::remove(shot);
    return image;
}

}  // namespace testsupport
