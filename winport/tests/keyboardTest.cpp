// Key messages as a window procedure sees them when a person types: keys pressed through the X
// server of the test's own display (XTest by xdotool) under a layout set with setxkbmap.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "testing/childProcess.hpp"
#include "testing/childTest.hpp"
#include "testing/messagePump.hpp"
#include "testing/tempDir.hpp"
#include "winport/windows.hpp"

// Last: its macros (None, Status) would rename what the headers above declare.
#include "testing/freeKeys.hpp"

namespace {

// Each key press other than Shift, Ctrl and Alt: its virtual key, the UTF-16 units ToUnicode gives
// for it with the keyboard state of the moment, and "ctrl+alt" when both are held, as
// "VK units[ ctrl+alt]" in hexadecimal.
std::string presses;
bool entered = false;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return DefWindowProcW(window, message, wParam, lParam);
    const auto key = static_cast<int>(wParam);
    if (key == VK_RETURN) entered = true;
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_RETURN) return 0;
    BYTE state[256];
    GetKeyboardState(state);
    WCHAR units[8];
    const int count = ToUnicode(static_cast<UINT>(wParam), (static_cast<UINT>(lParam) >> 16) & 0xff, state, units, 8, 0);
    char word[16];
    std::snprintf(word, sizeof word, "%X", static_cast<unsigned>(key));
    presses += (presses.empty() ? "" : ",") + std::string(word);
    for (int i = 0; i < count; ++i) {
        std::snprintf(word, sizeof word, " %04X", static_cast<unsigned>(units[i]));
        presses += word;
    }
    if ((GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_MENU) & 0x8000)) presses += " ctrl+alt";
    return 0;
}

bool runClient(const std::vector<std::string>& argv, const testsupport::TempDir& folder) {
    const auto outcome = testsupport::runToEnd({.argv = argv}, folder.path(), argv.front());
    EXPECT_EQ(outcome.exitCode, 0) << argv.front() << ": " << outcome.err;
    return outcome.exitCode == 0;
}

// A shown window of the class whose procedure records the presses.
HWND recordingWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &recordingProc;
    wc.lpszClassName = L"KeyboardTestWindow";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, L"KeyboardTestWindow", L"keyboard", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    if (window != nullptr) ShowWindow(window, SW_SHOW);
    return window;
}

// The display of its own for the child: its layout, and the environment a desktop gives.
void startDisplay(const testsupport::VirtualDisplay& server, const char* layout, const testsupport::TempDir& folder) {
    ASSERT_FALSE(server.display().empty());
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_TRUE(runClient({"setxkbmap", layout}, folder));
}

// Gives the window the keyboard and types the keys, then Enter, while it waits for input; the
// presses are recorded until the Enter.
void typeInto(const std::vector<std::string>& keys, const testsupport::TempDir& folder) {
    ASSERT_TRUE(runClient({"xdotool", "search", "--name", "^keyboard$", "windowfocus", "--sync"}, folder));
    std::vector<std::string> argv{"sh", "-c", "xdotool \"$@\" && xdotool key Return", "sh"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    const pid_t typist = testsupport::spawn({.argv = argv});
    ASSERT_GT(typist, 0);
    testsupport::pumpUntil([] { return entered; }, "the Enter typed after the keys");
    EXPECT_EQ(testsupport::exitCodeOf(typist, "xdotool"), 0);
}

TEST(KeyboardChild, DISABLED_RecordTheKeyMessages) {
    const char* layout = std::getenv("PELMOR_TEST_LAYOUT");
    const char* keys = std::getenv("PELMOR_TEST_KEYS");
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(keys, nullptr);
    // Without -noreset the server forgets the layout when setxkbmap, its only client, leaves.
    const testsupport::VirtualDisplay server({"-noreset"});
    testsupport::TempDir folder;
    startDisplay(server, layout, folder);
    HWND window = recordingWindow();
    ASSERT_NE(window, nullptr);
    testsupport::pump();
    ASSERT_TRUE(testsupport::bindKeysTheParentNamed());
    std::vector<std::string> words;
    for (std::string rest = keys; !rest.empty();) {
        const auto end = rest.find('\n');
        words.push_back(rest.substr(0, end));
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    typeInto(words, folder);
    DestroyWindow(window);
    std::printf("presses: [%s]\n", presses.c_str());
}

// The Compose table is read once the window's first frame is up, not in the video start, and then
// composes the window's keys.
TEST(KeyboardChild, DISABLED_ComposeTableReadAfterTheFirstFrame) {
    const testsupport::VirtualDisplay server({"-noreset"});
    testsupport::TempDir folder;
    startDisplay(server, "de", folder);
    const auto table = folder.path() / "Compose";
    std::ofstream(table) << "<dead_acute> <e> : \"\u00c9\"\n";
    ::setenv("XCOMPOSEFILE", table.c_str(), 1);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, table.c_str(), IN_OPEN), 0);
    char events[4096];

    HWND window = recordingWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the table was read before the window was up";
    testsupport::pump();
    typeInto({"key", "dead_acute", "e"}, folder);
    EXPECT_GT(::read(watch, events, sizeof events), 0);
    ::close(watch);
    DestroyWindow(window);
    std::printf("presses: [%s]\n", presses.c_str());
}

struct Typing {
    const char* layout;
    std::vector<std::string> xdotool;  // the arguments after "xdotool"
    std::string expected;
    std::vector<std::string> bound = {};  // keysyms put on empty keys before typing
};

void PrintTo(const Typing& typing, std::ostream* out) { *out << typing.layout << " layout, " << typing.expected; }

class KeyboardTest : public ::testing::TestWithParam<Typing> {};

TEST_P(KeyboardTest, EachPressHasAVirtualKeyAndItsCharacters) {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v setxkbmap >/dev/null") != 0)
        GTEST_SKIP() << "needs Xvfb, xdotool and setxkbmap";
    const Typing& typing = GetParam();
    std::string keys;
    for (const auto& word : typing.xdotool) keys += (keys.empty() ? "" : "\n") + word;
    std::vector<std::string> environment{std::string("PELMOR_TEST_LAYOUT=") + typing.layout, "PELMOR_TEST_KEYS=" + keys,
                                         "SDL_VIDEODRIVER=x11"};
    if (!typing.bound.empty()) environment.push_back(testsupport::boundKeysVariable(typing.bound));
    testsupport::TempDir folder;
    const auto child = testsupport::runChildTest(testsupport::currentProgram(),
                                                 "KeyboardChild.DISABLED_RecordTheKeyMessages", folder.path(), environment);
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    const std::string marker = "presses: [";
    const auto open = child.out.rfind(marker);
    const auto close = child.out.find("]\n", open);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << child.out;
    EXPECT_EQ(child.out.substr(open + marker.size(), close - open - marker.size()), typing.expected) << child.err;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyboardTest,
    ::testing::Values(
        // German letters on the keys where a US keyboard has ; [ ' and -: the punctuation keys'
        // virtual keys by their place; the minus key, elsewhere there, by its character.
        Typing{"de", {"key", "odiaeresis", "udiaeresis", "adiaeresis", "ssharp", "minus"},
               "BA 00F6,DB 00FC,DE 00E4,BD 00DF,BD 002D"},
        // AltGr is Ctrl+Alt, with the layout's character.
        Typing{"de", {"key", "ISO_Level3_Shift+q"}, "51 0040 ctrl+alt"},
        // The French digit row types marks unshifted; its keys are still the digits.
        Typing{"fr", {"key", "eacute", "agrave", "a"}, "32 00E9,30 00E0,41 0061"},
        // Text without a key of its own comes on VK_PACKET, a character outside the Basic
        // Multilingual Plane as its two UTF-16 units. It goes on an empty key, as xdotool would
        // put it there for the moment of the press, and stays.
        Typing{"us", {"type", "😀"}, "E7 D83D DE00", {"U1F600"}}));

TEST(Keyboard, TheComposeTableIsReadOnceTheFirstFrameIsUp) {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v setxkbmap >/dev/null") != 0)
        GTEST_SKIP() << "needs Xvfb, xdotool and setxkbmap";
    testsupport::TempDir folder;
    const auto child = testsupport::runChildTest(testsupport::currentProgram(),
                                                 "KeyboardChild.DISABLED_ComposeTableReadAfterTheFirstFrame",
                                                 folder.path(), {"SDL_VIDEODRIVER=x11"});
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    // The dead key types nothing; the letter after it is the table's.
    EXPECT_NE(child.out.find("presses: [BB,45 00C9]"), std::string::npos) << child.out;
}

}  // namespace
