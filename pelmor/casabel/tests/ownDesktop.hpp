#pragma once

// An X server of the test's own at 1280 x 800, with openbox managing its windows when asked, and
// what the tests read from it through X clients: where a window is, and the screen's pixels.
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/childProcess.hpp"
#include "testing/hang.hpp"
#include "testing/tempDir.hpp"
#include "vistral/ui/image.hpp"

namespace pelmor::casabel::test {

// An X client run to its end on this process's display: its exit code and what it printed.
inline testsupport::ChildOutcome xClient(const std::vector<std::string>& argv) {
    const testsupport::TempDir folder;
    return testsupport::runToEnd({.argv = argv}, folder.path(), "client");
}

// The whole screen as the X server shows it, kept as a PNG at the path.
inline vistral::ui::Image screenshot(const std::filesystem::path& png) {
    const auto outcome = xClient({"sh", "-c", "xwd -root -silent | /usr/bin/convert xwd:- png:\"$0\"", png.string()});
    return outcome.exitCode == 0 ? vistral::ui::Image::fromFile(png.string()) : vistral::ui::Image();
}

// The title as a pattern of xdotool's search that matches it alone.
inline std::string exactly(const std::string& title) {
    std::string pattern = "^";
    for (char c : title) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

// A window's client area where the X server shows it, in screen coordinates.
struct XPlace {
    int x = 0, y = 0, width = 0, height = 0;
};

// The viewable window of exactly this title; zero size when none is. Read from the server's own
// account of the window (xwininfo), which holds inside a window manager's frame.
inline XPlace xPlaceOf(const std::string& title) {
    const auto found = xClient({"xdotool", "search", "--onlyvisible", "--name", exactly(title)});
    std::istringstream ids(found.out);
    std::string id;
    if (found.exitCode != 0 || !(ids >> id)) return {};
    std::istringstream info(xClient({"xwininfo", "-id", id}).out);
    XPlace place;
    for (std::string line; std::getline(info, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '));
        const int value = std::atoi(line.c_str() + colon + 1);
        if (key == "Absolute upper-left X") place.x = value;
        if (key == "Absolute upper-left Y") place.y = value;
        if (key == "Width") place.width = value;
        if (key == "Height") place.height = value;
    }
    return place;
}

// Sets this process's windows up on the X server of its own, which the stand-in picks once, with
// the application; with a window manager, once it manages the screen.
class OwnDesktop {
public:
    enum class Manager { None, Openbox };

    explicit OwnDesktop(Manager manager = Manager::None) {
        ::setenv("DISPLAY", server_.display().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        if (server_.display().empty())
            failure_ = "Xvfb did not start";
        else if (manager == Manager::Openbox)
            startOpenbox();
    }
    ~OwnDesktop() {
        if (manager_ <= 0) return;
        ::kill(manager_, SIGTERM);
        ::waitpid(manager_, nullptr, 0);
    }
    OwnDesktop(const OwnDesktop&) = delete;
    OwnDesktop& operator=(const OwnDesktop&) = delete;

    // Empty when the desktop asked for is up; else why it is not.
    const std::string& failure() const { return failure_; }

private:
    void startOpenbox() {
        // Debian's configuration as it comes, whatever the home folder holds.
        manager_ = testsupport::spawn({.argv = {"openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"},
                                       .descriptors = {testsupport::readFrom(0, "/dev/null"),
                                                       testsupport::writeTo(1, "/dev/null"),
                                                       testsupport::writeTo(2, "/dev/null")}});
        if (manager_ <= 0) {
            failure_ = "openbox could not be started";
            return;
        }
        // It manages the screen once the root window names its check window.
        const auto end = std::chrono::steady_clock::now() + testsupport::hangLimit();
        while (xClient({"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"}).exitCode != 0) {
            int status = 0;
            if (::waitpid(manager_, &status, WNOHANG) == manager_) {
                manager_ = -1;
                failure_ = "openbox ended without managing the screen";
                return;
            }
            if (std::chrono::steady_clock::now() > end) {
                failure_ = "openbox never managed the screen";
                return;
            }
        }
    }

    // Without -noreset the server would reset whenever its last client but this one leaves.
    testsupport::VirtualDisplay server_{{"-screen", "0", "1280x800x24", "-noreset"}};
    pid_t manager_ = -1;
    std::string failure_;
};

}  // namespace pelmor::casabel::test
