#pragma once

// Photographing a demo program on a virtual display: xvfb-run starts an X server, the script
// waits for the demo's "ready", grabs the screen and lets the demo close.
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

// The whole 1280 x 800 screen once the demo is up; empty (with a failure) when the run failed.
inline vistral::ui::Image screenshot(const std::string& script, const std::string& demo,
                                     const std::string& arguments = "") {
    const auto shot = std::filesystem::temp_directory_path() /
                      ("screenshot-" + std::to_string(::getpid()) + ".png");
    // The demo must reach the virtual display, not the headless driver the other tests use.
    const std::string command = std::string("env -u SDL_VIDEODRIVER xvfb-run -a -s \"-screen 0 1280x800x24\" ") +
                                script + " " + demo + " " + shot.string() + " " + arguments;
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    auto image = status == 0 ? vistral::ui::Image::fromFile(shot.string()) : vistral::ui::Image();
    std::filesystem::remove(shot);
    return image;
}

}  // namespace testsupport
