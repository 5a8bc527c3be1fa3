// The input method's locale and environment are set while the process has one thread: glibc's
// setlocale and setenv are unsafe beside others, and the method opens at a window's first frame,
// when a program's workers run. A shim preloaded into a child records every change with the
// number of threads of that moment.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/childProcess.hpp"
#include "testing/childTest.hpp"
#include "testing/messagePump.hpp"
#include "testing/tempDir.hpp"
#include "winport/detail/inputMethod.hpp"
#include "winport/detail/sdlVideo.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/windows.hpp"

namespace fs = std::filesystem;

namespace {

long threadsNow() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Threads:")) return std::stol(line.substr(8));
    return -1;
}

// The shim's record, line by line: "pid call what threads=N".
std::vector<std::string> recordedChanges() {
    using Changes = std::size_t(char*, std::size_t);
    auto* changes = reinterpret_cast<Changes*>(::dlsym(RTLD_DEFAULT, "winportShimChanges"));
    if (changes == nullptr) return {};
    std::string text(changes(nullptr, 0) + 1, '\0');
    text.resize(std::min(changes(text.data(), text.size()), text.size() - 1));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

long threadsOf(const std::string& change) { return std::stol(change.substr(change.rfind("threads=") + 8)); }

// The child: the video start, then a worker, as the program's own start up once its window is
// made, then the window whose first frame opens the input method.
TEST(LocaleBeforeThreadsChild, DISABLED_TheInputMethodOpensBesideAWorker) {
    ASSERT_NE(::dlsym(RTLD_DEFAULT, "winportShimChanges"), nullptr) << "runs with the environment shim preloaded";
    const char* home = std::getenv("PELMOR_TEST_HOME");
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(testsupport::giveUpRoot());
    const testsupport::VirtualDisplay server;
    ASSERT_FALSE(server.display().empty());
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("HOME", home, 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XCOMPOSECACHE");
    const long alone = threadsNow();
    ASSERT_TRUE(winport::detail::ensureVideo());

    std::promise<void> stop;
    std::thread worker([ended = stop.get_future()] { ended.wait(); });
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = L"LocaleBeforeThreadsWindow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND window = CreateWindowExW(0, L"LocaleBeforeThreadsWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    const std::uint32_t id = SDL_GetWindowID(winport::detail::findWindow(window)->sdlWindow);
    testsupport::pumpUntil([&] { return winport::detail::inputMethodServes(id); }, "the input method open");
    DestroyWindow(window);
    stop.set_value();
    worker.join();

    // The method opened for the environment's character set, and libX11 kept its parsed table.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
    EXPECT_FALSE(fs::is_empty(fs::path(home) / ".cache/libX11/compose"));
    // The method opened beside the worker; every change came before it started.
    const std::vector<std::string> record = recordedChanges();
    const auto opened = std::find_if(record.begin(), record.end(), [](const std::string& line) {
        return line.find(" XOpenIM opened ") != std::string::npos;
    });
    ASSERT_NE(opened, record.end()) << testing::PrintToString(record);
    EXPECT_GT(threadsOf(*opened), alone);
    for (const std::string& line : record) {
        if (line.find(" XOpenIM ") == std::string::npos) {
            EXPECT_LE(threadsOf(line), alone) << line;
        }
    }
}

TEST(LocaleBeforeThreads, TheInputMethodChangesNeitherLocaleNorEnvironmentBesideOtherThreads) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs Xvfb";
    testsupport::TempDir home;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
    }
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const auto child = testsupport::runChildTest(
        testsupport::currentProgram(), "LocaleBeforeThreadsChild.DISABLED_TheInputMethodOpensBesideAWorker",
        home.path(),
        {"PELMOR_TEST_HOME=" + home.path().string(), std::string("LD_PRELOAD=") + WINPORT_ENVIRONMENT_SHIM,
         // The sanitizer's runtime comes after the shim.
         std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") + ":verify_asan_link_order=0"});
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
}

}  // namespace
