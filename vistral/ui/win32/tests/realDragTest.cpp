// Drags as a person makes them: XTest input on an X server of the test's own, from the focused
// window, with a picture under the pointer, between two native windows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/messagePump.hpp"
#include "testing/tempDir.hpp"
#include "testing/xInput.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"
#include "vistral/ui/win32/tests/nativeWindowFixture.hpp"

using namespace vistral::ui;
using namespace vistral::ui::win32;

namespace {

using Log = std::vector<std::string>;

// What a message to the helper window runs: the test's steps between the drag's own events.
std::function<void()> posted;

LRESULT CALLBACK helperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP && posted) {
        auto step = std::move(posted);
        posted = nullptr;
        step();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The title of the window with the keyboard, as the X server says.
std::string focusedWindowName() {
    const testsupport::TempDir folder;
    const auto out = folder / "focus";
    const pid_t pid = testsupport::spawn({.argv = {"xdotool", "getwindowfocus", "getwindowname"},
                                          .descriptors = {testsupport::readFrom(0, "/dev/null"),
                                                          testsupport::writeTo(1, out),
                                                          testsupport::writeTo(2, "/dev/null")}});
    if (pid <= 0 || testsupport::exitCodeOf(pid, "xdotool getwindowfocus") != 0) return {};
    std::string name = testsupport::readFile(out);
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

DragImage picture() {
    DragImage image;
    image.bitmap.tryAllocPixels(16, 16);
    const std::uint8_t rgba[4] = {100, 50, 20, 128};  // premultiplied
    for (int i = 0; i < 16 * 16; ++i) std::memcpy(image.bitmap.pixels() + i * 4, rgba, 4);
    image.hotSpot = {8, 8};
    return image;
}

class RealDrag : public vistral::ui::win32::testing::NativeWindowTest {
protected:
    // Callbacks that log what they receive under the window's letter.
    Window::Impl::Callbacks named(const std::string& letter) {
        auto c = callbacks();
        c.onMouseButtonPress = [this, letter](const Point& p, MouseButton, KeyModifier) {
            log.push_back(letter + " press " + point(p));
        };
        c.onMouseMove = [this, letter](const Point& p) { log.push_back(letter + " move-mouse " + point(p)); };
        c.onDragEnter = [this, letter](const Point& p, std::vector<std::string>, DropAction allowed) {
            log.push_back(letter + " drag-enter " + point(p) + " " + std::to_string(static_cast<int>(allowed)));
            if (onEnter) onEnter(letter);
        };
        c.onDragMove = [this, letter](const Point& p, std::vector<std::string>, DropAction allowed) {
            log.push_back(letter + " drag-move " + point(p) + " " + std::to_string(static_cast<int>(allowed)));
        };
        c.onDragLeave = [this, letter] { log.push_back(letter + " drag-leave"); };
        c.onDrop = [this, letter](const Point& p, DataTransfer d, DropAction allowed) {
            log.push_back(letter + " drop " + point(p) + " " + std::to_string(static_cast<int>(allowed)) + " " + d.text());
            if (onDropped) onDropped();
            return true;
        };
        return c;
    }

    // A on the left with the keyboard, B on the right, both owned by a hidden window so that
    // either may go without ending the loop; a helper window for the test's own steps.
    bool openTwo() {
        owner = std::make_unique<WindowImpl>(nullptr, Rect(0, 200, 50, 50), "owner", named("O"));
        b = std::make_unique<WindowImpl>(nullptr, Rect(300, 0, 200, 100), "B", named("B"));
        a = std::make_unique<WindowImpl>(nullptr, Rect(0, 0, 200, 100), "A", named("A"));
        a->setOwner(owner.get());
        b->setOwner(owner.get());
        b->setVisible(true);
        a->setVisible(true);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = helperProc;
        wc.lpszClassName = L"RealDragHelper";
        RegisterClassExW(&wc);
        helper = CreateWindowExW(0, L"RealDragHelper", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        pump();
        log.clear();
        return helper != nullptr;
    }

    // Presses in A at (50, 50) and moves a little, as a drag begins.
    bool pressInA() {
        return testsupport::xdotool({"mousemove", "50", "50", "mousedown", "1", "mousemove", "60", "50"}) &&
               pumpUntilLogged("A move-mouse (60,50)");
    }

    bool pumpUntilLogged(const std::string& line) {
        try {
            testsupport::pumpUntil([&] { return std::find(log.begin(), log.end(), line) != log.end(); }, line);
            return true;
        } catch (const testsupport::Hang& hang) {
            std::fprintf(stderr, "%s\n", hang.what());
            return false;
        }
    }

    // What the window's drop target heard.
    Log of(const std::string& letter) const {
        Log lines;
        for (const auto& line : log)
            if (line.starts_with(letter + " drag-") || line.starts_with(letter + " drop")) lines.push_back(line);
        return lines;
    }

    // Ends the child and its X server: 0 when the body held, the log printed either way.
    [[noreturn]] void finish(bool ok) {
        testsupport::endOnOwnXServer(server, ok, log, "dragged as a person drags", "not as a person drags");
    }

    testsupport::VirtualDisplay* server = nullptr;

    std::unique_ptr<WindowImpl> owner, a, b;
    HWND helper = nullptr;
    std::function<void(const std::string&)> onEnter;
    std::function<void()> onDropped;
};

#define REAL_DRAG(...)                                                                                    \
    if (!testsupport::haveXInput()) GTEST_SKIP() << "needs Xvfb and xdotool";                              \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                                        \
    EXPECT_EXIT(                                                                                           \
        {                                                                                                  \
            server = testsupport::useOwnXServer();                                                         \
            finish((__VA_ARGS__)());                                                                       \
        },                                                                                                 \
        ::testing::ExitedWithCode(0), "dragged as a person drags")

// From the focused window into the other, with a picture or without: the other gets the drag at
// its own coordinates.
class RealDragBetween : public RealDrag, public ::testing::WithParamInterface<bool> {};

TEST_P(RealDragBetween, FromTheFocusedWindowIntoTheOtherAtItsOwnPoints) {
    REAL_DRAG([&] {
        if (!openTwo() || !pressInA()) return false;
        // The rest of the gesture comes while the drag's loop runs.
        const pid_t rest = testsupport::spawn(
            {.argv = {"xdotool", "mousemove", "100", "50", "mousemove", "350", "50", "mousemove", "360", "60", "mouseup",
                      "1"}});
        DataTransfer data;
        data.setText("moved");
        a->startDrag(std::move(data), DropAction::Copy | DropAction::Move,
                     GetParam() ? std::optional<DragImage>(picture()) : std::nullopt);
        const bool ended = testsupport::exitCodeOf(rest, "the gesture") == 0;
        const Log inA = of("A"), inB = of("B");
        // X may repeat a point as a grab changes hands, and a release that follows its move at once
        // may come with it, leaving the move unseen; the places and the order are what counts.
        return ended && !inB.empty() && inB.front() == "B drag-enter (50,50) 3" &&
               inB.back() == "B drop (60,60) 3 moved" &&
               std::count(inB.begin(), inB.end(), "B drag-move (60,60) 3") <= 1 &&
               std::count(inB.begin(), inB.end(), "B drag-leave") == 0 && !inA.empty() &&
               inA.front().starts_with("A drag-enter") && inA.back() == "A drag-leave" &&
               a->dragImageWindow() == nullptr;
    });
}

INSTANTIATE_TEST_SUITE_P(Picture, RealDragBetween, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "WithAPicture" : "WithoutAPicture"; });

// Inside one window with a picture: the picture neither takes the keyboard nor stands in the
// pointer's way, and the drop lands.
TEST_F(RealDrag, WithAPictureInsideOneWindowTheDropLands) {
    REAL_DRAG([&] {
        if (!openTwo() || !pressInA()) return false;
        std::string focusAtDrop;
        onDropped = [&] { focusAtDrop = focusedWindowName(); };
        const pid_t rest = testsupport::spawn(
            {.argv = {"xdotool", "mousemove", "100", "50", "mousemove", "120", "60", "mouseup", "1"}});
        DataTransfer data;
        data.setText("here");
        a->startDrag(std::move(data), DropAction::Copy, picture());
        const bool ended = testsupport::exitCodeOf(rest, "the gesture") == 0;
        if (focusAtDrop != "A") std::fprintf(stderr, "the keyboard went to '%s'\n", focusAtDrop.c_str());
        return ended && focusAtDrop == "A" && !of("A").empty() &&
               of("A").back() == "A drop (120,60) 1 here";
    });
}

// The window under the drag goes while the drag goes on: the drag leaves it without reaching
// into what it left behind.
TEST_F(RealDrag, AWindowDestroyedUnderTheDragIsLeftAlone) {
    REAL_DRAG([&] {
        if (!openTwo() || !pressInA()) return false;
        // Into B; once B has the drag, B goes, and only then does the pointer move on and let go.
        posted = [] { testsupport::xdotool({"mousemove", "350", "50"}); };
        PostMessageW(helper, WM_APP, 0, 0);
        onEnter = [&](const std::string& letter) {
            if (letter != "B") return;
            posted = [&] {
                b.reset();
                testsupport::xdotool({"mousemove", "150", "60", "mouseup", "1"});
            };
            PostMessageW(helper, WM_APP, 0, 0);
        };
        DataTransfer data;
        data.setText("gone");
        a->startDrag(std::move(data), DropAction::Copy, picture());
        return !b && !of("A").empty() && of("A").back() == "A drop (150,60) 1 gone";
    });
}

// The window that started the drag goes during it: the drag still ends, in the other window.
TEST_F(RealDrag, TheSourceWindowDestroyedDuringItsDragLeavesNothingBehind) {
    REAL_DRAG([&] {
        if (!openTwo() || !pressInA()) return false;
        posted = [&] {
            a.reset();
            testsupport::xdotool({"mousemove", "150", "50", "mousemove", "350", "50", "mouseup", "1"});
        };
        PostMessageW(helper, WM_APP, 0, 0);
        WindowImpl* source = a.get();
        DataTransfer data;
        data.setText("orphan");
        source->startDrag(std::move(data), DropAction::Copy, picture());
        return !a && !of("B").empty() && of("B").back() == "B drop (50,50) 1 orphan";
    });
}

}  // namespace
