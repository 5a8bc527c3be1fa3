#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "testing/childProcess.hpp"
#include "testing/childTest.hpp"
#include "testing/tempDir.hpp"
#include "winport/detail/sdlVideo.hpp"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// The child half: on its own X server, a request names a window that is already gone, as one
// connection's request can after another connection destroyed the window.
TEST(XErrorChild, DISABLED_RequestForAWindowThatIsGone) {
    const testsupport::VirtualDisplay server;
    ASSERT_FALSE(server.display().empty());
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(winport::detail::ensureVideo());
    SDL_Window* window = SDL_CreateWindow("errors", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    Display* display = info.info.x11.display;
    const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(display, gone);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gone;
    event.xclient.format = 32;
    XSendEvent(display, gone, False, NoEventMask, &event);
    XSync(display, False);
    // Still here, and the display still answers.
    SDL_ShowWindow(window);
    XSync(display, False);
    std::puts("still running");
    SDL_DestroyWindow(window);
}

// An X error about a window that no longer exists is written out and the program goes on; Xlib's
// default handler would end it with exit code 1.
TEST(XErrors, AnErrorForAWindowThatIsGoneDoesNotEndTheProgram) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs Xvfb";
    testsupport::TempDir folder;
    const auto child = testsupport::runChildTest(testsupport::currentProgram(),
                                                 "XErrorChild.DISABLED_RequestForAWindowThatIsGone", folder.path());
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("still running"), std::string::npos) << child.out;
    EXPECT_NE(child.err.find("X error ignored: BadWindow"), std::string::npos) << child.err;
}

}  // namespace
