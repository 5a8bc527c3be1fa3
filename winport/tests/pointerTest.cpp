// The pointer as a person moves it: XTest input on an X server of the test's own reaches the
// windows through X11, SDL and the stand-in's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "testing/messagePump.hpp"
#include "testing/tempDir.hpp"
#include "testing/xInput.hpp"
#include "winport/windows.hpp"

namespace {

std::vector<std::string> events;
// The cursor a window of the "Chooser" class answers WM_SETCURSOR with.
HCURSOR chosenCursor = nullptr;

std::string nameOf(HWND window) {
    wchar_t letter = static_cast<wchar_t>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return std::string(1, static_cast<char>(letter));
}

std::string at(LPARAM lParam) { return std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)); }

// Presses capture the pointer and releases give it back, as the toolkit's windows do; moves arm
// the leave notice.
LRESULT CALLBACK pointerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
        return 0;
    case WM_MOUSEMOVE: {
        events.push_back(nameOf(window) + " move " + at(lParam));
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        return 0;
    }
    case WM_LBUTTONDOWN:
        events.push_back(nameOf(window) + " down " + at(lParam));
        SetCapture(window);
        return 0;
    case WM_LBUTTONUP:
        events.push_back(nameOf(window) + " up " + at(lParam));
        ReleaseCapture();
        return 0;
    case WM_MOUSELEAVE:
        events.push_back(nameOf(window) + " leave");
        return 0;
    case WM_SETCURSOR:
        if (chosenCursor != nullptr && nameOf(window) == "C") {
            SetCursor(chosenCursor);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void registerClass(const wchar_t* name, LPCWSTR cursor) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = pointerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, cursor);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

// A borderless window at (x, y) whose messages are logged under its letter.
HWND openWindow(const wchar_t* className, char letter, int x, int y) {
    HWND window = CreateWindowExW(0, className, L"", WS_POPUP, x, y, 200, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), reinterpret_cast<LPVOID>(static_cast<LONG_PTR>(letter)));
    if (window) ShowWindow(window, SW_SHOW);
    return window;
}

bool seen(const std::string& event) {
    for (const auto& e : events)
        if (e == event) return true;
    return false;
}

// Delivers messages until the event is logged; false, with what was logged, when it never comes.
bool pumpUntilSeen(const std::string& event) {
    try {
        testsupport::pumpUntil([&] { return seen(event); }, event);
        return true;
    } catch (const testsupport::Hang& hang) {
        std::fprintf(stderr, "%s\n", hang.what());
        return false;
    }
}

// In this fresh process, on an X server of its own: runs the body and exits 0 when it holds,
// printing what the windows were told either way.
[[noreturn]] void onOwnXServer(const std::function<bool()>& body) {
    auto* server = testsupport::useOwnXServer();
    const bool ok = body();
    testsupport::endOnOwnXServer(server, ok, events, "as a person would see it", "not as a person would see it");
}

// A press and release in one window while the other has the keyboard: only the window under the
// pointer hears of it, at the points the pointer was.
bool clickBesideTheFocus() {
    registerClass(L"Plain", IDC_ARROW);
    HWND a = openWindow(L"Plain", 'A', 0, 0);
    HWND b = openWindow(L"Plain", 'B', 300, 0);  // shown last, so it has the keyboard
    if (!a || !b) return false;
    if (!testsupport::xdotool({"mousemove", "50", "40", "click", "1", "mousemove", "60", "45"})) return false;
    if (!pumpUntilSeen("A move 60,45")) return false;
    bool ok = true;
    for (const auto& event : events)
        if (event.starts_with("B")) ok = false;
    // Moves only where the pointer was (X may repeat one as the grab ends), the press and the
    // release where it was pressed.
    std::vector<std::string> pressesOfA;
    for (const auto& event : events) {
        if (event == "A move 50,40" || event == "A move 60,45") continue;
        if (event.starts_with("A")) pressesOfA.push_back(event);
    }
    ok = ok && pressesOfA == std::vector<std::string>{"A down 50,40", "A up 50,40"};
    POINT cursor{};
    GetCursorPos(&cursor);
    if (cursor.x != 60 || cursor.y != 45) {
        std::fprintf(stderr, "cursor at %ld,%ld\n", static_cast<long>(cursor.x), static_cast<long>(cursor.y));
        ok = false;
    }
    return ok;
}

TEST(RealPointer, AClickBesideTheFocusedWindowReachesOnlyTheWindowUnderThePointer) {
    if (!testsupport::haveXInput()) GTEST_SKIP() << "needs Xvfb and xdotool";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(onOwnXServer(clickBesideTheFocus), ::testing::ExitedWithCode(0), "as a person would see it");
}

// Each window chooses the cursor as the pointer comes over it: the class cursor by default, or
// the one its procedure sets; a shape chosen over one window does not stay over the next.
bool cursorsFollowTheWindows() {
    registerClass(L"Arrow", IDC_ARROW);
    registerClass(L"Hand", IDC_HAND);
    chosenCursor = LoadCursorW(nullptr, IDC_IBEAM);
    HWND a = openWindow(L"Hand", 'H', 0, 0);
    HWND b = openWindow(L"Arrow", 'C', 0, 150);
    HWND c = openWindow(L"Arrow", 'D', 300, 0);
    if (!a || !b || !c) return false;
    bool ok = true;
    const struct {
        const char* x;
        const char* y;
        const char* event;
        unsigned cursor;
    } steps[] = {{"20", "20", "H move 20,20", 32649}, {"20", "170", "C move 20,20", 32513},
                 {"320", "20", "D move 20,20", 32512}, {"30", "30", "H move 30,30", 32649}};
    for (const auto& step : steps) {
        if (!testsupport::xdotool({"mousemove", step.x, step.y}) || !pumpUntilSeen(step.event)) return false;
        if (winport::currentCursorId() != step.cursor) {
            std::fprintf(stderr, "after %s the cursor is %u, not %u\n", step.event, winport::currentCursorId(),
                         step.cursor);
            ok = false;
        }
    }
    return ok;
}

TEST(RealPointer, TheWindowUnderThePointerChoosesTheCursor) {
    if (!testsupport::haveXInput()) GTEST_SKIP() << "needs Xvfb and xdotool";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(onOwnXServer(cursorsFollowTheWindows), ::testing::ExitedWithCode(0), "as a person would see it");
}

// What an X client printed, run to its end on this process's display; empty when it failed.
std::string outputOf(const std::vector<std::string>& argv) {
    const testsupport::TempDir folder;
    const auto out = folder / "out";
    const pid_t pid = testsupport::spawn({.argv = argv,
                                          .descriptors = {testsupport::readFrom(0, "/dev/null"),
                                                          testsupport::writeTo(1, out),
                                                          testsupport::writeTo(2, "/dev/null")}});
    if (pid <= 0 || testsupport::exitCodeOf(pid, argv.front().c_str()) != 0) return {};
    return testsupport::readFile(out);
}

// The X server's top-level windows, the one on top first, by title.
std::vector<std::string> stackingByTitle() {
    const std::string text = outputOf({"xwininfo", "-root", "-children"});
    std::vector<std::string> titles;
    for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("\n     0x", at + 1)) {
        const auto open = text.find('"', at), close = open == std::string::npos ? open : text.find('"', open + 1);
        const auto line = text.find('\n', at + 1);
        if (open != std::string::npos && close != std::string::npos && close < line)
            titles.push_back(text.substr(open + 1, close - open - 1));
    }
    return titles;
}

// A window that stays on top, shown without activation: the keyboard stays where it was, and
// bringing another window forward leaves it above that one.
bool aTopmostWindowStaysOnTop() {
    registerClass(L"Plain", IDC_ARROW);
    HWND main = CreateWindowExW(0, L"Plain", L"Main", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                reinterpret_cast<LPVOID>(static_cast<LONG_PTR>('M')));
    HWND top = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"Plain", L"Above", WS_POPUP, 50,
                               20, 40, 40, nullptr, nullptr, nullptr, reinterpret_cast<LPVOID>(static_cast<LONG_PTR>('T')));
    if (!main || !top) return false;
    ShowWindow(main, SW_SHOW);
    ShowWindow(top, SW_SHOWNOACTIVATE);
    SetForegroundWindow(main);
    testsupport::pump();
    const auto order = stackingByTitle();
    std::string seen;
    for (const auto& title : order) seen += title + " ";
    std::fprintf(stderr, "stacking, top first: %s\n", seen.c_str());
    const auto above = std::find(order.begin(), order.end(), "Above");
    const auto below = std::find(order.begin(), order.end(), "Main");
    return above != order.end() && below != order.end() && above < below;
}

TEST(RealPointer, AWindowThatStaysOnTopStaysAboveTheOneBroughtForward) {
    if (!testsupport::haveXInput() || !testsupport::haveTool("xwininfo")) GTEST_SKIP() << "needs Xvfb and xwininfo";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(onOwnXServer(aTopmostWindowStaysOnTop), ::testing::ExitedWithCode(0), "as a person would see it");
}

// The X window of this title, as xprop names windows ("0x…"); empty when there is none.
std::string xWindowNamed(const std::string& title) {
    const std::string id = outputOf({"xdotool", "search", "--name", "^" + title + "$"});
    if (id.empty()) return {};
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(id));
    return hex;
}

// The window that the window of this title is transient for, as the window manager reads it;
// empty when it names none.
std::string transientFor(const std::string& title) {
    const std::string text = outputOf({"xprop", "-id", xWindowNamed(title), "WM_TRANSIENT_FOR"});
    const auto at = text.find("window id # ");
    return at == std::string::npos ? std::string() : text.substr(at + 12, text.find('\n', at) - at - 12);
}

// A window owned from its creation, and one given an owner later, tell the window manager they
// belong to it, which keeps them above it; one whose owner is taken away no longer says so.
bool ownedWindowsBelongToTheirOwner() {
    registerClass(L"Plain", IDC_ARROW);
    const auto open = [](const wchar_t* title, HWND owner) {
        return CreateWindowExW(0, L"Plain", title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, owner, nullptr, nullptr,
                               reinterpret_cast<LPVOID>(static_cast<LONG_PTR>('W')));
    };
    HWND owner = open(L"Owner", nullptr);
    HWND made = open(L"Made owned", owner);
    HWND later = open(L"Owned later", nullptr);
    if (!owner || !made || !later) return false;
    const std::string ownerWindow = xWindowNamed("Owner");
    bool ok = !ownerWindow.empty() && transientFor("Owned later") != ownerWindow;
    SetWindowLongPtrW(later, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    events.push_back("owner " + ownerWindow + "; made owned: for " + transientFor("Made owned") +
                     "; owned later: for " + transientFor("Owned later"));
    ok = ok && transientFor("Made owned") == ownerWindow && transientFor("Owned later") == ownerWindow;
    SetWindowLongPtrW(later, GWLP_HWNDPARENT, 0);
    events.push_back("its owner taken away: for " + transientFor("Owned later"));
    return ok && transientFor("Owned later") != ownerWindow && transientFor("Made owned") == ownerWindow;
}

TEST(RealPointer, AnOwnedWindowTellsTheWindowManagerItBelongsToItsOwner) {
    if (!testsupport::haveXInput() || !testsupport::haveTool("xprop")) GTEST_SKIP() << "needs Xvfb, xdotool and xprop";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(onOwnXServer(ownedWindowsBelongToTheirOwner), ::testing::ExitedWithCode(0), "as a person would see it");
}

}  // namespace
