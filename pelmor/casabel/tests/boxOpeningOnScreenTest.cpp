// The boxes the main window opens, on an X server of the test's own, while the user clicks on the
// main window as each one opens: the failures box of a real run, the "Stop processing?" question
// of a running one and the About box, twenty times each, with openbox managing the windows and
// with no window manager. Each time the screen shows the box drawn as it draws itself, and a click
// on its button through the X server answers it. Each case runs in a child process, whose video
// driver is the X server's from the start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "fileGate.hpp"
#include "mainWindowOnScreen.hpp"
#include "mainWindowTestSupport.hpp"
#include "ownDesktop.hpp"
#include "testSupport.hpp"
#include "testing/childTest.hpp"
#include "testing/screenshot.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/dialog.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/menus/menuBarWidget.hpp"
#include "vistral/ui/menus/menuPopup.hpp"
#include "vistral/ui/scopeExit.hpp"
#include "vistral/ui/timer.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
using test::probe;
using test::xClient;
using test::xPlaceOf;
using vistral::ui::Point;

constexpr int kRounds = 20;

bool haveTools() {
    return testsupport::haveTool("Xvfb") && testsupport::haveTool("xdotool") && testsupport::haveTool("xwd") &&
           testsupport::haveTool("xwininfo") && testsupport::haveTool("xprop") && fs::exists("/usr/bin/convert");
}

test::OwnDesktop::Manager managerAsked() {
    const char* asked = std::getenv("PELMOR_TEST_WINDOW_MANAGER");
    return asked && std::string(asked) == "openbox" ? test::OwnDesktop::Manager::Openbox
                                                    : test::OwnDesktop::Manager::None;
}

// The widget of this text among the window's push buttons, depth first; null when there is none.
const vistral::ui::PushButton* buttonNamed(const vistral::ui::Widget& widget, const std::string& text) {
    if (auto* button = dynamic_cast<const vistral::ui::PushButton*>(&widget); button && button->text() == text)
        return button;
    for (const auto& child : widget.children())
        if (const auto* found = buttonNamed(*child, text)) return found;
    return nullptr;
}

class BoxOpeningChild : public test::MainWindowOnScreen {
protected:
    BoxOpeningChild() : MainWindowOnScreen("box-opening", managerAsked()) {}
    ~BoxOpeningChild() override {
        if (clicks_ > 0) {
            ::kill(clicks_, SIGKILL);
            ::waitpid(clicks_, nullptr, 0);
        }
    }

    // A point of the main window (window coordinates) on the screen.
    Point onScreen(Point at) const {
        const test::XPlace main = xPlaceOf("Pelmor");
        return Point{main.x + at.x, main.y + at.y};
    }
    Point middleOf(const vistral::ui::Widget& widget) const {
        const Point origin = widget.absoluteOrigin();
        return Point{origin.x + static_cast<int>(widget.width()) / 2, origin.y + static_cast<int>(widget.height()) / 2};
    }

    // The user's clicks as the box opens: the press that opens it, then clicks on an empty place of
    // the main window's header, one after another until the X server shows the box (a thousand at
    // most), and a few more once it does.
    void clickWhileOpening(Point opener, const std::string& title) {
        const Point idle = onScreen(Point{400, 74});
        const Point open = onScreen(opener);
        clicks_ = testsupport::spawn(
            {.argv = {"sh", "-c",
                      "xdotool mousemove \"$1\" \"$2\" click 1 mousemove \"$3\" \"$4\"; "
                      "n=0; until xdotool search --onlyvisible --name \"$5\" >/dev/null || [ $n -ge 1000 ]; do "
                      "xdotool click 1; n=$((n+1)); done; xdotool click --repeat 4 --delay 15 1",
                      "clicks", std::to_string(open.x), std::to_string(open.y), std::to_string(idle.x),
                      std::to_string(idle.y), test::exactly(title)},
             .descriptors = {testsupport::readFrom(0, "/dev/null"), testsupport::writeTo(1, "/dev/null")}});
        ASSERT_GT(clicks_, 0);
    }

    // Whether the clicks are over; the clicking process is reaped once they are.
    bool clicksOver() {
        if (clicks_ > 0 && ::waitpid(clicks_, nullptr, WNOHANG) == clicks_) clicks_ = -1;
        return clicks_ <= 0;
    }

    vistral::ui::Dialog* shownBox(const std::string& title) {
        for (vistral::ui::Window* w : app.windows())
            if (auto* box = dynamic_cast<vistral::ui::Dialog*>(w); box && box->isVisible() && box->title() == title)
                return box;
        return nullptr;
    }

    // Whether the screen shows the whole box where the X server has it, as the box draws itself
    // now: its text, its buttons and its background, sampled every other pixel. The screen is
    // kept in the working folder under the name.
    bool drawnOnScreen(vistral::ui::Dialog& box, const std::string& shotName) {
        const test::XPlace place = xPlaceOf(box.title());
        if (place.width != box.width() || place.height != box.height()) return false;
        const vistral::ui::Image shot = test::screenshot(fs::current_path() / (shotName + ".png"));
        if (!shot.isValid()) return false;
        const auto& screen = *shot.gfxImage();
        if (place.x < 0 || place.y < 0 || place.x + place.width > screen.width() ||
            place.y + place.height > screen.height())
            return false;
        const auto drawn = test::renderWindow(box);
        // Text and buttons differ from the ground the box's corner shows.
        const std::uint32_t ground = drawn->pixel(6, 6);
        int ink = 0;
        for (int y = 0; y < box.height(); y += 2)
            for (int x = 0; x < box.width(); x += 2) {
                if (!testsupport::near(screen.pixel(place.x + x, place.y + y), drawn->pixel(x, y), 8)) return false;
                ink += !testsupport::near(drawn->pixel(x, y), ground, 8);
            }
        return ink > 200;
    }

    // Whether the screen shows the main window, as it draws itself now, over the place (on the
    // screen) where another window stood: sampled every other pixel, the status bar as well.
    bool mainDrawnOnScreen(const test::XPlace& place, const std::string& shotName) {
        const test::XPlace main = xPlaceOf("Pelmor");
        const vistral::ui::Image shot = test::screenshot(fs::current_path() / (shotName + ".png"));
        if (!shot.isValid() || main.width != window->width()) return false;
        const auto& screen = *shot.gfxImage();
        const auto drawn = test::renderWindow(*window);
        const std::vector<std::pair<Point, Point>> areas{
            {Point{place.x, place.y}, Point{place.x + place.width, place.y + place.height}},
            {Point{main.x, main.y + window->height() - 30}, Point{main.x + window->width(), main.y + window->height()}}};
        for (const auto& [from, to] : areas)
            for (int y = from.y; y < to.y; y += 2)
                for (int x = from.x; x < to.x; x += 2) {
                    const int wx = x - main.x, wy = y - main.y;
                    if (wx < 0 || wy < 0 || wx >= window->width() || wy >= window->height() || x >= screen.width() ||
                        y >= screen.height())
                        continue;
                    if (!testsupport::near(screen.pixel(x, y), drawn->pixel(wx, wy), 8)) return false;
                }
        return true;
    }

    // One round: the user opens the box with the opener's press and goes on clicking on the main
    // window as it opens; once the clicks are over and the screen shows the box drawn, a click on
    // the button answers it. The box's own loop runs inside the pump's wait, which cannot end it:
    // the poller bounds the wait for the drawn box by the hang limit instead, and then ends the box
    // without an answer.
    void openAndAnswer(const std::string& title, Point opener, const std::string& answer, int round) {
        SCOPED_TRACE(title + ", round " + std::to_string(round));
        bool answered = false;
        bool neverDrawn = false;
        bool busy = false;
        const std::string shotName = "round-" + std::to_string(round);
        const auto deadline = std::chrono::steady_clock::now() + testsupport::hangLimit();
        vistral::ui::Timer poller;
        poller.onExpired().connect([&] {
            vistral::ui::Dialog* box = shownBox(title);
            if (!box || answered || busy || !clicksOver()) return;
            busy = true;
            vistral::ui::ScopeExit idle([&] { busy = false; });
            if (drawnOnScreen(*box, shotName)) {
                const vistral::ui::PushButton* button = buttonNamed(*box, answer);
                ASSERT_NE(button, nullptr) << answer;
                const test::XPlace place = xPlaceOf(title);
                const Point at = middleOf(*button);
                EXPECT_EQ(xClient({"xdotool", "mousemove", std::to_string(place.x + at.x),
                                   std::to_string(place.y + at.y), "click", "1"})
                              .exitCode,
                          0);
                answered = true;
            } else if (std::chrono::steady_clock::now() > deadline) {
                neverDrawn = answered = true;
                box->done(0);
            }
        });
        poller.setExpirationInterval(std::chrono::milliseconds(10));
        clickWhileOpening(opener, title);
        testsupport::pumpUntil([&] { return answered && !shownBox(title) && clicksOver(); },
                               "the box answered: " + title);
        ASSERT_FALSE(neverDrawn) << "the screen never showed the box drawn (the last screen: " << shotName << ".png)";
        testsupport::pumpUntil([&] { return xPlaceOf(title).width == 0; }, "the box gone from the screen: " + title);
    }

    void addSources(const fs::path& folder, std::vector<PresetStep> steps) {
        probe(*window).sources().addFolder(folder);
        loop.until([&] { return !probe(*window).sources().isScanning(); });
        probe(*window).pipelineSection()->setSteps(std::move(steps));
        probe(*window).outputFolderField()->setText((dir / "out").string());
        probe(*window).refreshIdleState();
        loop.until([&] { return probe(*window).canRun(); });
    }
    std::string status() const { return probe(*window).statusLabel()->text(); }

private:
    pid_t clicks_ = -1;
};

const std::vector<PresetStep> kResize{PresetStep{"Resize", {{"width", 64}, {"height", 64}}, true}};

// One good and one damaged JPEG, run from Run as the user presses it: each run ends in the
// failures box.
TEST_F(BoxOpeningChild, DISABLED_FailuresBox) {
    if (!desktop.failure().empty()) GTEST_SKIP() << desktop.failure();
    const fs::path in = dir / "in";
    test::makeImages(in, 2, 400, 300, "picture");
    const std::string jpeg = testsupport::readFile(in / "picture1.jpg");
    testsupport::writeFile(in / "picture1.jpg", jpeg.substr(0, jpeg.size() / 3));
    addSources(in, kResize);
    for (int round = 1; round <= kRounds; ++round) {
        ASSERT_NO_FATAL_FAILURE(openAndAnswer("1 file failed", middleOf(*probe(*window).runButton()), "OK", round));
        EXPECT_TRUE(status().starts_with("done — 1 succeeded, 1 failed, 0 skipped")) << status();
    }
}

// A run held in progress: Run, which reads Stop, asks; No lets the run go on, and the last
// round's Yes stops it.
TEST_F(BoxOpeningChild, DISABLED_StopQuestion) {
    if (!desktop.failure().empty()) GTEST_SKIP() << desktop.failure();
    test::GateStep gateStep;
    gateStep.gate().wakes(trellin::UiExecutionContext::Executor(&app.uiExecutionContext));
    test::makeImages(dir / "in", 40, 400, 300);
    std::vector<PresetStep> steps{PresetStep{test::GateStep::kName, {}, true}};
    steps.insert(steps.end(), kResize.begin(), kResize.end());
    addSources(dir / "in", steps);
    const Point run = onScreen(middleOf(*probe(*window).runButton()));
    ASSERT_EQ(xClient({"xdotool", "mousemove", std::to_string(run.x), std::to_string(run.y), "click", "1"}).exitCode, 0);
    loop.until([&] { return probe(*window).running() && gateStep.gate().held() >= 1; });
    for (int round = 1; round <= kRounds; ++round) {
        const bool last = round == kRounds;
        ASSERT_NO_FATAL_FAILURE(
            openAndAnswer("Stop processing?", middleOf(*probe(*window).runButton()), last ? "Yes" : "No", round));
        if (!last) {
            EXPECT_TRUE(status().starts_with("running — ")) << status();
        }
    }
    gateStep.gate().open();
    loop.until([&] { return status().starts_with("stopped — "); });
}

// Every file of the run is in progress when the user presses Stop: the files finish while the
// question is on the screen, and the run's end takes the question off it, since nothing is left to
// stop. Were it left open, it is ended without an answer once the hang limit has passed, so that
// the child still reports.
TEST_F(BoxOpeningChild, DISABLED_StopQuestionOfARunThatEnds) {
    if (!desktop.failure().empty()) GTEST_SKIP() << desktop.failure();
    const std::string title = "Stop processing?";
    const std::size_t files = std::min<std::size_t>(4, app.threadPool.size());
    test::GateStep gateStep;
    gateStep.gate().wakes(trellin::UiExecutionContext::Executor(&app.uiExecutionContext));
    test::makeImages(dir / "in", static_cast<int>(files), 400, 300);
    std::vector<PresetStep> steps{PresetStep{test::GateStep::kName, {}, true}};
    steps.insert(steps.end(), kResize.begin(), kResize.end());
    addSources(dir / "in", steps);
    const Point run = onScreen(middleOf(*probe(*window).runButton()));
    ASSERT_EQ(xClient({"xdotool", "mousemove", std::to_string(run.x), std::to_string(run.y), "click", "1"}).exitCode, 0);
    loop.until([&] { return probe(*window).running() && gateStep.gate().held() == files; });

    // Each wait below ends, at the latest, the hang limit after the press, the box's own loop
    // included, which the pump's bound cannot end; `stuck` then names what never came. The poller
    // runs to the last wait: where the question stood, the main window is put back on the screen
    // when the X server's exposure is read, which brings no message for the pump to look again on.
    bool released = false;
    std::string stuck;
    test::XPlace questionPlace;
    std::string whileAsked;
    std::string waitingFor = "the question drawn on the screen";
    const auto deadline = std::chrono::steady_clock::now() + testsupport::hangLimit();
    vistral::ui::Timer poller;
    poller.onExpired().connect([&] {
        vistral::ui::Dialog* box = shownBox(title);
        if (stuck.empty() && std::chrono::steady_clock::now() > deadline) {
            stuck = waitingFor;
            gateStep.gate().open();
            if (box) box->done(0);
            return;
        }
        if (!box || released || !drawnOnScreen(*box, "question")) return;
        questionPlace = xPlaceOf(title);
        whileAsked = status();
        waitingFor = "the question closed by the run's end";
        gateStep.gate().open();
        released = true;
    });
    poller.setExpirationInterval(std::chrono::milliseconds(10));
    ASSERT_EQ(xClient({"xdotool", "mousemove", std::to_string(run.x), std::to_string(run.y), "click", "1"}).exitCode, 0);
    testsupport::pumpUntil(
        [&] { return !stuck.empty() || (released && !shownBox(title) && !probe(*window).running()); },
        "the run ended and the question gone");
    ASSERT_EQ(stuck, "") << "status: " << status();
    waitingFor = "the question gone from the screen";
    testsupport::pumpUntil([&] { return !stuck.empty() || xPlaceOf(title).width == 0; },
                           "the question gone from the screen");
    // Where the question stood, the screen shows the main window again as it draws itself now,
    // its status the run's end; the last screen is kept in the working folder.
    waitingFor = "the main window drawn where the question stood";
    testsupport::pumpUntil([&] { return !stuck.empty() || mainDrawnOnScreen(questionPlace, "ended"); },
                           "the main window drawn where the question stood");
    poller.stop();
    EXPECT_EQ(stuck, "");
    EXPECT_EQ(whileAsked, "paused — stop this run?");
    EXPECT_TRUE(status().starts_with("done — " + std::to_string(files) + " succeeded, 0 failed, 0 skipped in "))
        << status();
}

// Help, then its "About Pelmor" row, pressed as the user presses them.
TEST_F(BoxOpeningChild, DISABLED_AboutBox) {
    if (!desktop.failure().empty()) GTEST_SKIP() << desktop.failure();
    vistral::ui::MenuBarWidget* bar = window->menuBarWidget();
    ASSERT_NE(bar, nullptr);
    std::optional<std::size_t> help;
    for (std::size_t i = 0; i < bar->menuBar()->menuCount(); ++i)
        if (bar->menuBar()->menu(i)->title() == "Help") help = i;
    ASSERT_TRUE(help);
    const auto& span = bar->titles().at(*help);
    const Point helpTitle{bar->absoluteOrigin().x + static_cast<int>(span.x + span.width / 2),
                          bar->absoluteOrigin().y + static_cast<int>(bar->height()) / 2};
    for (int round = 1; round <= kRounds; ++round) {
        const Point at = onScreen(helpTitle);
        ASSERT_EQ(xClient({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}).exitCode, 0);
        loop.until([&] { return bar->popup() != nullptr; });
        vistral::ui::MenuPopup* popup = bar->popup();
        std::optional<std::size_t> about;
        for (std::size_t row = 0; row < popup->menu()->items().size(); ++row)
            if (popup->menu()->items()[row]->text() == "About Pelmor") about = row;
        ASSERT_TRUE(about);
        const Point row{popup->absoluteOrigin().x + static_cast<int>(popup->width()) / 2,
                        popup->absoluteOrigin().y + static_cast<int>(popup->itemTop(*about)) + 10};
        ASSERT_NO_FATAL_FAILURE(openAndAnswer("About Pelmor", row, "OK", round));
    }
}

struct Case {
    const char* box;
    const char* manager;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.box << " with window manager " << c.manager; }

class BoxOpening : public testing::TestWithParam<Case> {};

TEST_P(BoxOpening, IsDrawnAboveTheMainWindowAndAnswersEachTimeTheUserClicksAsItOpens) {
    if (!haveTools()) GTEST_SKIP() << "needs Xvfb, xdotool, xwd, xwininfo, xprop and ImageMagick";
    const std::string manager = GetParam().manager;
    if (manager == "openbox" && !testsupport::haveTool("openbox")) GTEST_SKIP() << "needs openbox";
    const testsupport::TempDir folder{"box-opening-child"};
    // The child's waits have half this wait's limit: whichever of them never ends, its set-up's and
    // the first click's as well, throws and names what it waited for before this wait gives up on
    // the child and its words.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(testsupport::hangLimit()).count();
    const auto child = testsupport::runChildTest(
        testsupport::currentProgram(), std::string("BoxOpeningChild.DISABLED_") + GetParam().box, folder.path(),
        {"PELMOR_TEST_WINDOW_MANAGER=" + manager,
         "PELMOR_TEST_HANG_SECONDS=" + std::to_string(std::max<long long>(1, seconds / 2))});
    // A child that could not set its desktop up says why, on the line after gtest's "Skipped".
    if (const auto skipped = child.out.find("Skipped\n"); child.exitCode == 0 && skipped != std::string::npos)
        GTEST_SKIP() << child.out.substr(skipped + 8, child.out.find('\n', skipped + 8) - skipped - 8);
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxOpening,
                         testing::Values(Case{"FailuresBox", "openbox"}, Case{"StopQuestion", "openbox"},
                                         Case{"StopQuestionOfARunThatEnds", "openbox"}, Case{"AboutBox", "openbox"},
                                         Case{"FailuresBox", "none"}, Case{"StopQuestion", "none"},
                                         Case{"StopQuestionOfARunThatEnds", "none"}, Case{"AboutBox", "none"}),
                         [](const auto& param) { return std::string(param.param.box) + "_" + param.param.manager; });

}  // namespace
}  // namespace pelmor::casabel
