// The failures box on an X server of the test's own at 1280 x 800, over the real main window: what
// the server shows of it (its place on the screen, its OK button, every line it draws and the count
// of those it leaves out) for damaged files with names near the longest a file can have and for a
// full disk under a deep folder, answered by a click through XTest. Each case runs in a child
// process, whose video driver is the X server's from the start.
#include <gtest/gtest.h>
#include <vips/vips8>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/jobFailureLog.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "mainWindowOnScreen.hpp"
#include "mainWindowTestSupport.hpp"
#include "ownDesktop.hpp"
#include "testSupport.hpp"
#include "testing/childTest.hpp"
#include "testing/screenshot.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/image.hpp"
#include "vistral/ui/menus/menuBarWidget.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/timer.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
using test::probe;
using test::screenshot;
using test::xClient;
using test::xPlaceOf;
using vistral::ui::MessageBox;

bool haveTools() {
    return testsupport::haveTool("Xvfb") && testsupport::haveTool("xdotool") && testsupport::haveTool("xwd") &&
           fs::exists("/usr/bin/convert");
}

void xdotool(std::vector<std::string> words) {
    words.insert(words.begin(), "xdotool");
    const auto outcome = xClient(words);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
}

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    for (std::size_t start = 0, end; start <= text.size(); start = end + 1) {
        end = std::min(text.find(at, start), text.size());
        parts.push_back(text.substr(start, end - start));
    }
    return parts;
}

std::string withoutSpaces(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
}

// One failure as the box must show it: the file's name and the words of its cause.
struct Failure {
    std::string name;
    std::string message;
    std::vector<std::string> cause;
};

class FailureBoxChild : public test::MainWindowOnScreen {
protected:
    FailureBoxChild() : MainWindowOnScreen("failure-box") {
        // The pointer rests where it hovers nothing of the box.
        xdotool({"mousemove", "1279", "799"});
    }

    // While the next box is up: once the screen shows it as the box draws itself, checks it
    // against the failures and clicks its OK through the X server. Returns at once; the box's own
    // loop runs the checks.
    void answerBoxOnce(const std::vector<Failure>& failures, const std::string& shotName) {
        poller_ = std::make_unique<vistral::ui::Timer>();
        poller_->onExpired().connect([this, failures, shotName] {
            MessageBox* box = shownBox();
            if (!box || answered) return;
            if (!onScreen(*box, shotName)) return;
            checkBox(*box, failures);
            const vistral::ui::Rect ok = box->buttons().at(0)->rect();
            xdotool({"mousemove", std::to_string(box->rect().left + ok.left + ok.width() / 2),
                     std::to_string(box->rect().top + ok.top + ok.height() / 2), "click", "1"});
            answered = true;
            poller_->stop();
        });
        poller_->setExpirationInterval(std::chrono::milliseconds(5));
    }

    MessageBox* shownBox() {
        for (vistral::ui::Window* w : app.windows())
            if (auto* box = dynamic_cast<MessageBox*>(w); box && box->isVisible()) return box;
        return nullptr;
    }

    // Whether the X server shows the box where it is, drawn as it draws itself; the screen is then
    // kept in the working folder under the name.
    bool onScreen(MessageBox& box, const std::string& shotName) {
        const test::XPlace g = xPlaceOf(box.title());
        if (g.width == 0) return false;
        const fs::path png = fs::current_path() / (shotName + ".png");
        shot = screenshot(png);
        if (!shot.isValid()) return false;
        geometry = g;
        const auto drawn = test::renderWindow(box);
        const auto& screen = *shot.gfxImage();
        if (g.x < 0 || g.y < 0 || g.x + g.width > screen.width() || g.y + g.height > screen.height()) return true;
        for (int y = 0; y < box.height(); y += 2)
            for (int x = 0; x < box.width(); x += 2)
                if (!testsupport::near(screen.pixel(g.x + x, g.y + y), drawn->pixel(x, y), 8)) return false;
        return true;
    }

    void checkBox(MessageBox& box, const std::vector<Failure>& failures) {
        const std::string title = std::to_string(failures.size()) + " files failed";
        EXPECT_EQ(box.title(), title);

        // Where the X server has it: inside the screen and the work area, with its OK button.
        const vistral::ui::Rect work = app.workAreaAt(window->rect().topLeft());
        EXPECT_EQ(work, vistral::ui::Rect(0, 0, 1280, 800));
        EXPECT_EQ(xClient({"xdotool", "getdisplaygeometry"}).out, "1280 800\n");
        EXPECT_EQ(vistral::ui::Rect(geometry.x, geometry.y, geometry.width, geometry.height), box.rect());
        EXPECT_GE(geometry.x, work.left);
        EXPECT_GE(geometry.y, work.top);
        EXPECT_LE(geometry.x + geometry.width, work.right);
        EXPECT_LE(geometry.y + geometry.height, work.bottom);
        ASSERT_EQ(box.buttons().size(), 1u);
        const vistral::ui::Rect ok = box.buttons()[0]->rect();
        EXPECT_EQ(box.buttons()[0]->text(), "OK");
        EXPECT_GE(ok.top, 0);
        EXPECT_LE(ok.bottom, box.height());
        EXPECT_LE(geometry.y + ok.bottom, work.bottom);
        // It leaves the main window's menu bar free; taller than the main window, it is centred on
        // the work area below the menus, else on the main window.
        ASSERT_NE(window->menuBarWidget(), nullptr);
        const int menusBottom = window->rect().top + window->menuBarWidget()->rect().bottom;
        EXPECT_GT(menusBottom, 0);
        EXPECT_GE(geometry.y, menusBottom);
        if (box.height() > window->height()) {
            EXPECT_EQ(geometry.y, menusBottom + (work.bottom - menusBottom - box.height()) / 2);
        } else {
            EXPECT_EQ(geometry.y, window->rect().top + (window->height() - box.height()) / 2);
        }

        // Every line it draws lies inside its text area, the last above the OK button; the lines
        // hold the whole message.
        vistral::gfx::FontMetrics metrics;
        MessageBox::messageFont().toSkFont().getMetrics(&metrics);
        const float advance = metrics.descent - metrics.ascent + metrics.leading;
        const auto lines = box.wrappedLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(30.0f + advance * static_cast<float>(lines.size()), static_cast<float>(ok.top));
        std::string drawn;
        for (const std::string& line : lines) {
            const float width = vistral::ui::styleTextLayout(line, MessageBox::messageFont()).width;
            EXPECT_LE(width, static_cast<float>(box.width() - 60)) << line;
            drawn += line;
        }
        EXPECT_EQ(withoutSpaces(drawn), withoutSpaces(box.message()));

        // One row of the message per failure shown, each failure once: its name (shortened in the
        // middle when wider than a line, its start and its number kept), its message and its cause
        // whole.
        const std::size_t shown = box.shownEntries();
        const std::vector<std::string> rows = split(box.message(), '\n');
        ASSERT_EQ(rows.size(), shown + 1) << box.message();
        EXPECT_GE(shown, 1u);
        std::vector<bool> listed(failures.size(), false);
        for (std::size_t i = 0; i < shown; ++i) {
            const std::string& row = rows[i];
            const auto of = std::find_if(failures.begin(), failures.end(), [&](const Failure& f) {
                return row.find(f.name.substr(f.name.size() - 7) + " \u2014 " + f.message + ": ") != std::string::npos;
            });
            ASSERT_NE(of, failures.end()) << row;
            const auto index = static_cast<std::size_t>(of - failures.begin());
            EXPECT_FALSE(listed[index]) << row;
            listed[index] = true;
            EXPECT_TRUE(row.starts_with(of->name.substr(0, 10))) << row;
            for (const std::string& words : of->cause)
                EXPECT_NE(row.find(words), std::string::npos) << row << "\nlacks: " << words;
        }
        // Then the count of those not shown, the ones that did not fit and those never kept alike.
        const std::size_t left = failures.size() - shown;
        EXPECT_EQ(rows.back(), left == 0 ? std::string()
                                         : "\u2026and " + std::to_string(left) + " more (the log file has the full list)");
        seenShown = shown;
    }

    // Waits until the box was answered and is gone from the screen.
    void awaitAnswered() {
        testsupport::pumpUntil([&] { return answered && !shownBox(); }, "the box answered");
        testsupport::pumpUntil([&] { return xPlaceOf(std::to_string(failureCount) + " files failed").width == 0; },
                               "the box gone from the screen");
    }

    std::unique_ptr<vistral::ui::Timer> poller_;
    vistral::ui::Image shot;
    test::XPlace geometry;
    bool answered = false;
    std::size_t seenShown = 0;
    std::size_t failureCount = 0;
};

// A name of the given number whose bytes come close to the longest a file name can have (255).
std::string longName(int number) {
    const std::string words = "Frühstück auf der Hütte über dem Königssee mit Großeltern, Tanten und Vettern ";
    const std::string end = " am Morgen (bearbeitet) " + std::to_string(100 + number) + ".jpg";
    std::string name;
    while (name.size() < 253 - end.size()) name += words;
    // Cut between letters, never inside one.
    std::size_t cut = 253 - end.size();
    while ((static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;
    return name.substr(0, cut) + end;
}

// Fifteen damaged files with names near the longest, run for real from the main window's Run,
// clicked through the X server.
TEST_F(FailureBoxChild, DISABLED_LongNamesOfDamagedFiles) {
    if (!desktop.failure().empty()) GTEST_SKIP() << desktop.failure();
    const fs::path in = dir / "in";
    test::makeImages(in, 1, 400, 300, "whole");
    const std::string jpeg = testsupport::readFile(in / "whole0.jpg");
    fs::remove(in / "whole0.jpg");
    std::vector<fs::path> inputs;
    for (int i = 0; i < 15; ++i) {
        inputs.push_back(in / longName(i));
        ASSERT_GE(inputs.back().filename().string().size(), 245u);
        ASSERT_LE(inputs.back().filename().string().size(), 255u);
        // Half are cut short, half are no picture at all.
        testsupport::writeFile(inputs.back(), i % 2 ? jpeg.substr(0, jpeg.size() / 3) : std::string("not a picture"));
    }
    probe(*window).sources().addFolder(in);
    loop.until([&] { return !probe(*window).sources().isScanning(); });
    probe(*window).pipelineSection()->setSteps({PresetStep{"Resize", {{"width", 64}, {"height", 64}}, true}});
    probe(*window).outputFolderField()->setText((dir / "out").string());
    probe(*window).refreshIdleState();
    loop.until([&] { return probe(*window).canRun(); });

    test::LogCapture log;
    // The box comes once the run has ended; by then the log names every failure with its reason.
    std::vector<Failure> failures;
    failureCount = 15;
    vistral::ui::Timer starter;
    starter.onExpired().connect([&] {
        if (!shownBox() || !failures.empty()) return;
        starter.stop();
        for (const std::string& line : log.linesContaining("run: failed ")) {
            for (const fs::path& input : inputs) {
                const std::string head = "run: failed " + input.string() + ": ";
                const auto from = line.find(head);
                if (from == std::string::npos) continue;
                Failure f{input.filename().string(), "Failed to load image", {}};
                // The cause's own words: the reason less the file's path and name, which may be shortened.
                const auto open = line.find(" (", from + head.size());
                std::string reason = line.substr(open + 2, line.rfind(')') - open - 2);
                for (const std::string& path : {input.string(), input.parent_path().string(), input.filename().string()})
                    for (auto p = reason.find(path); p != std::string::npos; p = reason.find(path))
                        reason.replace(p, path.size(), "\n");
                for (const std::string& words : split(reason, '\n'))
                    if (!words.empty() && words != "\"") f.cause.push_back(words);
                EXPECT_FALSE(f.cause.empty()) << line;
                EXPECT_EQ(line.substr(from + head.size(), 20), "Failed to load image");
                failures.push_back(std::move(f));
            }
        }
        EXPECT_EQ(failures.size(), 15u);
        answerBoxOnce(failures, "box-long-names");
    });
    starter.setExpirationInterval(std::chrono::milliseconds(5));
    const vistral::ui::PushButton* run = probe(*window).runButton();
    const vistral::ui::Point at = run->absoluteOrigin();
    xdotool({"mousemove", std::to_string(window->rect().left + at.x + run->width() / 2),
             std::to_string(window->rect().top + at.y + run->height() / 2), "click", "1", "mousemove", "1279", "799"});
    awaitAnswered();
    EXPECT_TRUE(probe(*window).statusLabel()->text().starts_with("done — 0 succeeded, 15 failed, 0 skipped"));
    std::printf("shown: %zu\n", seenShown);
}

// Twenty-two of forty pictures with long German names fail to be saved into a deep output folder
// on a full disk; half of the reasons start with the output's path, as a save's may.
TEST_F(FailureBoxChild, DISABLED_DeepFolderOnAFullDisk) {
    if (!desktop.failure().empty()) GTEST_SKIP() << desktop.failure();
    const fs::path out = dir / "Exports 2024" / "Familie" / "Sommerurlaub in den Bergen";
    JobFailureLog failureLog;
    std::vector<Failure> failures;
    for (int i = 0; i < 22; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%02d", 2 * i + 1);
        const std::string name = std::string("2024-07-05 Sommerurlaub in den Bergen mit Oma und Opa - Wanderung zum "
                                             "See am Morgen (bearbeitet, Endfassung) ") +
                                 number + ".jpg";
        const fs::path output = out / name;
        failureLog.record(pelmor::image::JobFileResult{
            dir / "Fotos" / name, output, make_error_code(pelmor::image::ErrorCode::SaveFailed),
            i % 2 ? output.string() + ": No space left on device" : std::string("No space left on device")});
        failures.push_back(Failure{name, "Failed to save image", {"No space left on device"}});
    }
    failureCount = 22;
    answerBoxOnce(failures, "box-deep-folder-full-disk");
    showFailureBox(window.get(), failureLog);
    awaitAnswered();
    EXPECT_TRUE(answered);
    std::printf("shown: %zu\n", seenShown);
}

class FailureBoxOnScreen : public testing::TestWithParam<const char*> {};

TEST_P(FailureBoxOnScreen, ShowsEachCauseWholeInsideTheScreenAndAnswersARealClick) {
    if (!haveTools()) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and ImageMagick";
    const testsupport::TempDir folder{"failure-box-child"};
    const auto child = testsupport::runChildTest(testsupport::currentProgram(),
                                                 std::string("FailureBoxChild.DISABLED_") + GetParam(), folder.path());
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureBoxOnScreen, testing::Values("LongNamesOfDamagedFiles", "DeepFolderOnAFullDisk"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
}  // namespace pelmor::casabel
