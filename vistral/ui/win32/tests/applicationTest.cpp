/*
 * Tests the toolkit's application object on the native message loop: ticks and shared timers, its
 * name, colour mode, window list and the end of its task queue. The tick tests run on a manual
 * clock, so a WM_TIMER falls due only when the test advances time. pump handles everything due,
 * tasks included, while dispatchTimers takes timer messages alone; that difference lets a test act
 * between an expiry and the task it posted. The run tests close the task queue for good and so
 * need a process to themselves.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/messagePump.hpp"
#include "testing/toolkitApplication.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/theme.hpp"
#include "vistral/ui/timer.hpp"
#include "vistral/ui/win32/tests/testNativeWindow.hpp"
#include "vistral/ui/window.hpp"
#include "winport/windows.hpp"

namespace {

using namespace std::chrono_literals;
using vistral::ui::Application;
using vistral::ui::ColorMode;
using vistral::ui::Rect;
using vistral::ui::Window;

using testsupport::ToolkitApplication;
// The command line of a program started as "tests".
const std::vector<std::string> kTests{"tests"};

// Dispatches everything that is due now, wake-ups and tasks posted meanwhile included.
using testsupport::pump;

bool timerDue() {
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue, so asking does not use up the tick.
    return PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE;
}

// Takes and dispatches the WM_TIMER messages due now; returns how many there were.
int dispatchTimers() {
    int count = 0;
    MSG msg;
    // The filter leaves WM_APP queued, so tasks posted by an expiry do not run here.
    while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        ++count;
        DispatchMessageW(&msg);
    }
    return count;
}

// Gives each test an application and a manual clock. The member is constructed before SetUp and
// destroyed after TearDown, so the application exists for the whole time the manual clock is on.
class ApplicationTicks : public ::testing::Test {
protected:
    void SetUp() override { winport::useManualTimerClock(true); }
    void TearDown() override {
        // Runs leftover tasks, such as a pending stop, while the application is still there.
        pump();
        winport::useManualTimerClock(false);
    }
    ToolkitApplication app{std::nullopt, kTests};
};

TEST_F(ApplicationTicks, FrameTickStartsOnAccessAndStopsAtTheFirstExpiryWithoutListeners) {
    // The access alone starts the timer; nobody connects to the signal.
    app.onFrameTick();
    winport::advanceManualTimerClock(16ms);
    ASSERT_TRUE(timerDue());
    pump();  // the expiry finds nobody and posts the stop, which runs in the same turn
    // A timer still running would be due again after this second 16 ms.
    winport::advanceManualTimerClock(16ms);
    EXPECT_FALSE(timerDue());
}

TEST_F(ApplicationTicks, FrameTickEmitsWhileConnectedAndSurvivesAReconnectBeforeTheStopRuns) {
    std::vector<double> steps;
    auto first = app.onFrameTick().connect([&](double dt) { steps.push_back(dt); });
    winport::advanceManualTimerClock(16ms);
    pump();
    ASSERT_EQ(steps.size(), 1u);
    // Only the sign of the step is checked; its size is not tied to the 16 ms of the manual clock.
    EXPECT_GE(steps[0], 0.0);

    first.disconnect();
    winport::advanceManualTimerClock(16ms);
    // pump would run the stop task straight away and leave no gap in which to reconnect.
    ASSERT_EQ(dispatchTimers(), 1);  // no listener: the stop task is now queued
    auto second = app.onFrameTick().connect([&](double dt) { steps.push_back(dt); });
    pump();                          // the stop task finds a listener and leaves the timer alone
    winport::advanceManualTimerClock(16ms);
    pump();
    EXPECT_EQ(steps.size(), 2u);
    second.disconnect();
}

TEST_F(ApplicationTicks, BlinkTickRunsEverySecondOnlyWhileSomethingListens) {
    int blinks = 0;
    auto connection = app.onCursorBlinkTick().connect([&] { ++blinks; });
    winport::advanceManualTimerClock(999ms);
    EXPECT_FALSE(timerDue());
    winport::advanceManualTimerClock(1ms);
    pump();
    EXPECT_EQ(blinks, 1);
    connection.disconnect();
    // The first second after the disconnect lets the timer expire without a listener and stop
    // itself; the next one shows that it is gone.
    winport::advanceManualTimerClock(1000ms);
    pump();
    winport::advanceManualTimerClock(1000ms);
    EXPECT_FALSE(timerDue());
    // The accessor starts it again.
    connection = app.onCursorBlinkTick().connect([&] { ++blinks; });
    winport::advanceManualTimerClock(1000ms);
    pump();
    EXPECT_EQ(blinks, 2);
    connection.disconnect();
}

TEST_F(ApplicationTicks, TimersOfOneIntervalShareOneNativeTimer) {
    vistral::ui::Timer a(100ms);
    vistral::ui::Timer b(100ms);
    vistral::ui::Timer slow(250ms);
    int fromA = 0, fromB = 0;
    auto ca = a.onExpired().connect([&] { ++fromA; });
    auto cb = b.onExpired().connect([&] { ++fromB; });

    // If b moved to 10 ms now, it would need a native timer of its own and the next dispatch would
    // count two messages instead of one.
    b.setExpirationInterval(10ms);  // a running timer keeps its interval
    winport::advanceManualTimerClock(100ms);
    // One message serves both a and b; the 250 ms timer is not due yet.
    EXPECT_EQ(dispatchTimers(), 1);
    EXPECT_EQ(fromA, 1);
    EXPECT_EQ(fromB, 1);

    a.stop();
    // Stopping a must not end the native timer, which b still uses at 200 ms.
    winport::advanceManualTimerClock(100ms);
    EXPECT_EQ(dispatchTimers(), 1);
    EXPECT_EQ(fromA, 1);
    EXPECT_EQ(fromB, 2);

    // A timer destroyed by its own expiry ends its subscription.
    auto doomed = std::make_unique<vistral::ui::Timer>(100ms);
    // The callback destroys the timer whose expiry is being delivered, so delivery has to cope
    // with a subscriber that leaves midway.
    auto cd = doomed->onExpired().connect([&] { doomed.reset(); });
    // The clock reaches 300 ms: the third expiry of the shared timer and the first of the 250 ms
    // one, which runs although nothing is connected to it.
    winport::advanceManualTimerClock(100ms);
    EXPECT_EQ(dispatchTimers(), 2);  // the shared 100 ms timer and the 250 ms one
    EXPECT_EQ(doomed, nullptr);
    // b still gets this expiry although another subscriber vanished during it.
    EXPECT_EQ(fromB, 3);
}

TEST(ApplicationObject, IsTheProcessWideInstanceWhileItLives) {
    EXPECT_EQ(Application::instance(), nullptr);
    {
        ToolkitApplication app{std::nullopt, kTests};
        EXPECT_EQ(Application::instance(), &app);
        EXPECT_NE(app.clipboard(), nullptr);
    }
    // The inner scope has destroyed the application, and the pointer must not outlive it.
    EXPECT_EQ(Application::instance(), nullptr);
}

TEST(ApplicationObject, NamesItselfAfterTheProgramFile) {
    // The name starts after the last slash, backslash or drive colon: "D:tool.exe" has no slash
    // and still gives "tool.exe".
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\x\\prog.exe", "prog.exe"}, {"prog", "prog"}, {"/usr/local/bin/tool", "tool"}, {"D:tool.exe", "tool.exe"}};
    for (const auto& [argv0, name] : cases) {
        ToolkitApplication app(std::nullopt, {{argv0}});
        EXPECT_EQ(app.name(), name) << argv0;
    }
    // A name passed in wins over the one from the command line.
    ToolkitApplication named("Given", {{"ignored"}});
    EXPECT_EQ(named.name(), "Given");
}

TEST(ApplicationObject, ReadsTheSystemColourModeOnceAtConstruction) {
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    // Only a stored 0 means dark; other numbers and a missing value mean light.
    const std::pair<std::optional<DWORD>, ColorMode> cases[] = {
        {0, ColorMode::Dark}, {1, ColorMode::Light}, {2, ColorMode::Light}, {std::nullopt, ColorMode::Light}};
    for (const auto& [value, mode] : cases) {
        SCOPED_TRACE(value ? std::to_string(*value) : "no value");
        winport::setRegistryDword(key, L"AppsUseLightTheme", value);
        ToolkitApplication app{std::nullopt, kTests};
        EXPECT_EQ(app.colorMode(), mode);
        // 0 becomes 1, and 1 or a missing value becomes 0; in these cases a second read would give
        // the other mode.
        winport::setRegistryDword(key, L"AppsUseLightTheme", 1 - value.value_or(1));
        EXPECT_EQ(app.colorMode(), mode);  // not read again
    }
    // Removes the value, so that a later test in the same process does not inherit it.
    winport::setRegistryDword(key, L"AppsUseLightTheme", std::nullopt);
}

// Writes its theme changes into the log that also receives the native windows' entries, so one
// list shows the order of both.
class RecordingWindow : public Window {
public:
    RecordingWindow(const std::string& title, std::vector<std::string>& log)
        : Window(Rect(0, 0, 50, 50), title), log_(log), title_(title) {}
    void themeChanged() override {
        Window::themeChanged();
        log_.push_back("theme " + title_);
    }

private:
    // Held by reference, so the log has to outlive the window.
    std::vector<std::string>& log_;
    std::string title_;
};

TEST(ApplicationObject, AColourModeChangeRethemesAndRepaintsEveryWindowOnce) {
    // With no stored value the application starts in light mode, which the checks below rely on.
    winport::setRegistryDword(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                              L"AppsUseLightTheme", std::nullopt);
    ToolkitApplication app{std::nullopt, kTests};
    auto& log = vistral::ui::testing::nativeLog();
    RecordingWindow one("one", log);
    RecordingWindow two("two", log);
    std::vector<ColorMode> emitted;
    auto connection = app.onColorModeChanged().connect([&](ColorMode m) { emitted.push_back(m); });
    const auto lightTheme = app.theme();

    // Drops what creating the windows logged.
    log.clear();
    // Setting the mode already in force must neither repaint nor emit.
    app.setColorMode(ColorMode::Light);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(emitted.empty());

    app.setColorMode(ColorMode::Dark);
    // Each window is rethemed and then updated before the next one's turn, in order of creation.
    EXPECT_EQ(log, (std::vector<std::string>{"theme one", "update one", "theme two", "update two"}));
    EXPECT_EQ(emitted, (std::vector<ColorMode>{ColorMode::Dark}));
    EXPECT_EQ(app.theme(), vistral::ui::Theme::dark());
    EXPECT_EQ(lightTheme, vistral::ui::Theme::light());
    app.setColorMode(ColorMode::Light);
    EXPECT_EQ(app.theme(), lightTheme);  // the one shared light theme
}

TEST(ApplicationObject, EnablingAllWindowsAlsoEnablesOnesAnOuterDialogDisabled) {
    ToolkitApplication app{std::nullopt, kTests};
    Window main(Rect(0, 0, 10, 10), "main");
    Window outer(Rect(0, 0, 10, 10), "outer");
    Window inner(Rect(0, 0, 10, 10), "inner");
    // Windows enter the list by being constructed, in that order.
    ASSERT_EQ(app.windows(), (std::vector<Window*>{&main, &outer, &inner}));
    app.disableOtherWindows(&outer);
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(outer.isEnabled());
    app.disableOtherWindows(&inner);
    EXPECT_FALSE(outer.isEnabled());
    // Enabling is not nested: it does not go back to the state the outer dialog had set, in which
    // main was disabled.
    app.enableAllWindows();
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(outer.isEnabled());
    EXPECT_TRUE(inner.isEnabled());
    // A null window is ignored, so the count stays at three.
    app.addWindow(nullptr);
    EXPECT_EQ(app.windows().size(), 3u);
}

// Closes the process's task queue: under CTest every test runs in a process of its own.
TEST(ApplicationRun, RunsTheLoopThenThePendingTasksAndDropsLaterPosts) {
    ToolkitApplication app{std::nullopt, kTests};
    std::vector<std::string> ran;
    // The inner task goes into the next batch, so it is still waiting when quit is called; it must
    // have run by the time run() returns.
    app.post([&] {
        app.post([&] { ran.push_back("queued before the loop ended"); });
        app.quit();
    });
    auto result = app.run();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"queued before the loop ended"}));
    // The queue is closed once run() has returned, so this task is dropped rather than kept.
    app.post([&] { ran.push_back("after shutdown"); });
    pump();
    EXPECT_EQ(ran.size(), 1u);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE));  // and no wake-up either
}

}  // namespace

namespace {

LRESULT CALLBACK throwingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The exception leaves through DispatchMessageW and so breaks out of the loop that dispatched
    // the message.
    if (message == WM_USER) throw std::runtime_error("a window procedure that lets an exception out");
    return DefWindowProcW(window, message, wParam, lParam);
}

// Closes the process's task queue, as above.
TEST(ApplicationRun, ALoopThatThrowsStillRunsThePendingTasksFirst) {
    ToolkitApplication app{std::nullopt, kTests};
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = throwingProc;
    cls.lpszClassName = L"ThrowingWindow";
    RegisterClassExW(&cls);
    // A message-only window is never shown but still receives posted messages.
    HWND window = CreateWindowExW(0, L"ThrowingWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    bool pendingRan = false;
    app.post([&] {
        // Posted messages are taken in order, so this one throws before the loop can reach the
        // wake-up for the task below.
        PostMessageW(window, WM_USER, 0, 0);
        app.post([&] { pendingRan = true; });  // its wake-up comes after the throwing message
    });
    // The exception still reaches the caller, but only after the pending tasks have run.
    EXPECT_THROW(app.run(), std::runtime_error);
    EXPECT_TRUE(pendingRan);
    // The window has to go first, since a class cannot be unregistered while a window of it
    // exists.
    DestroyWindow(window);
    UnregisterClassW(L"ThrowingWindow", nullptr);
}

}  // namespace
