#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips8>

#include <csignal>

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <expected>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/jobFailureLog.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/runClock.hpp"
#include "pelmor/casabel/mainWindow/runProgress.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/pipeline/stepCard.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/watermarkAction.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "fileGate.hpp"
#include "mainWindowTestSupport.hpp"
#include "testSupport.hpp"
#include "testing/fileSizeLimit.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/controls/progressIndicator.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"
#include "vistral/ui/text/font.hpp"

namespace pelmor::casabel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::GateStep;
using test::probe;
using Clock = std::chrono::steady_clock;

std::size_t filesIn(const fs::path& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
}

std::vector<PresetStep> resizeTo(int side) {
    return {PresetStep{"Resize", {{"width", side}, {"height", side}}, true}};
}

class RunControlTest : public testing::Test {
protected:
    RunControlTest() {
        ::setenv("APPDATA", (dir / "appdata").c_str(), 1);
        setRunClock([this] { return now; });
        window = open();
    }
    ~RunControlTest() override {
        loop.watchStatus(nullptr);
        window.reset();
        setRunClock({});
        loop.settle(app.threadPool);
    }

    std::unique_ptr<MainWindow> open() {
        auto made = std::make_unique<MainWindow>(store.get(), windowExecutors(app));
        made->setVisible(true);
        testsupport::pump();
        loop.watchStatus(probe(*made).statusLabel());
        return made;
    }

    void addFolder(const fs::path& folder) {
        probe(*window).sources().addFolder(folder);
        loop.until([&] { return !probe(*window).sources().isScanning(); });
    }
    void setOutput(const fs::path& folder) { probe(*window).outputFolderField()->setText(folder.string()); }
    void clickRun() {
        const vistral::ui::PushButton* run = probe(*window).runButton();
        const vistral::ui::Point origin = run->absoluteOrigin();
        input().click(origin.x + run->width() / 2, origin.y + run->height() / 2);
    }
    // The run's actions are made on a worker: waits until the start has answered.
    void awaitStart() {
        loop.until([&] { return !probe(*window).preparingRun(); });
    }
    testsupport::WindowInput input() { return testsupport::WindowInput(*window); }
    std::string status() const { return probe(*window).statusLabel()->text(); }
    bool done() const { return status().starts_with("done — ") && loop.answeredAll(); }
    bool running() const { return probe(*window).running(); }

    testsupport::TempDir dir{"run-control"};
    std::string program = "/opt/pelmor/pelmortest";
    char* argv[2] = {program.data(), nullptr};
    test::ShellApplication app{argv};
    std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>(dir / "settings.sqlite");
    Clock::time_point now = Clock::time_point{} + 1000h;
    std::unique_ptr<MainWindow> window;
    test::Loop loop{app};
};

TEST_F(RunControlTest, RunsRealFoldersToTheSummaryEachFileOnce) {
    const auto first = test::makeImages(dir / "in/a", 6);
    test::makeImages(dir / "in/b", 3);
    testsupport::writeFile(dir / "in/a/broken.jpg", "not a picture");
    addFolder(dir / "in/a");
    addFolder(dir / "in/b");
    // Listed again as a file: it must still run once.
    probe(*window).sources().addFiles({first[0]});
    probe(*window).pipelineSection()->setSteps(resizeTo(32));
    setOutput(dir / "out");
    probe(*window).setConflictPolicy(pelmor::image::ConflictPolicy::Overwrite);
    EXPECT_EQ(status(), "ready — 1 of 1 steps enabled");
    EXPECT_TRUE(probe(*window).canRun());

    test::LogCapture log;
    const Clock::time_point start = now;
    clickRun();
    loop.until([&] { return running(); });
    EXPECT_EQ(status(), "running — 0 of 10 files");
    EXPECT_EQ(probe(*window).runButton()->text(), "Stop");
    now = start + 3725s;
    loop.answerBoxes({0});
    loop.until([&] { return done(); });

    EXPECT_EQ(status(), "done — 9 succeeded, 1 failed, 0 skipped in 62m 05s");
    ASSERT_EQ(loop.boxes.size(), 1u);
    EXPECT_EQ(loop.boxes[0].title, "1 file failed");
    // The engine's reason follows the message.
    EXPECT_TRUE(loop.boxes[0].message.starts_with("broken.jpg — Failed to load image: ")) << loop.boxes[0].message;
    EXPECT_EQ(std::count(loop.boxes[0].message.begin(), loop.boxes[0].message.end(), '\n'), 1) << loop.boxes[0].message;
    EXPECT_TRUE(loop.boxes[0].message.ends_with("\n")) << loop.boxes[0].message;
    EXPECT_EQ(loop.boxes[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(filesIn(dir / "out"), 9u);
    EXPECT_EQ(probe(*window).progress()->value(), 100.0);
    EXPECT_EQ(probe(*window).runButton()->text(), "Run");
    EXPECT_FALSE(running());
    // Progress came between (several reports may be shown in one turn of the loop).
    ASSERT_GE(loop.statuses.size(), 2u);
    EXPECT_EQ(loop.statuses.back(), status());
    for (std::size_t i = 0; i + 1 < loop.statuses.size(); ++i) {
        if (loop.statuses[i].starts_with("ready")) continue;
        const std::string& text = loop.statuses[i];
        EXPECT_TRUE(text.starts_with("running — ") && text.ends_with(" of 10 files")) << text;
    }
    const auto failed = log.linesContaining("run: failed ");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find((dir / "in/a/broken.jpg").string()), std::string::npos) << failed[0];

    // Again with Skip: existing outputs are skipped, not failed; a short run shows tenths.
    probe(*window).setConflictPolicy(pelmor::image::ConflictPolicy::Skip);
    loop.boxes.clear();
    clickRun();
    loop.until([&] { return running(); });
    now += 9940ms;
    loop.answerBoxes({0});
    loop.until([&] { return done(); });
    EXPECT_EQ(status(), "done — 0 succeeded, 1 failed, 9 skipped in 9.9s");
    EXPECT_EQ(filesIn(dir / "out"), 9u);

    // The summary stays until something the run depends on changes.
    probe(*window).pipelineSection()->setSteps(resizeTo(40));
    EXPECT_EQ(status(), "ready — 1 of 1 steps enabled");
}

// The box on screen now, drawn as it paints itself.
vistral::ui::MessageBox* shownBox(vistral::ui::Application& app) {
    for (vistral::ui::Window* w : app.windows())
        if (auto* box = dynamic_cast<vistral::ui::MessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// Pixels of about the text colour in the rows [top, bottom) between the text margins.
int inkIn(vistral::gfx::Surface& pixels, std::uint32_t ink, int top, int bottom) {
    int found = 0;
    for (int y = std::max(0, top); y < std::min(bottom, pixels.height()); ++y)
        for (int x = 30; x < pixels.width() - 30; ++x) found += testsupport::near(pixels.pixel(x, y), ink, 60);
    return found;
}

TEST_F(RunControlTest, TheFailuresBoxShowsEveryLineAndItsButton) {
    fs::create_directories(dir / "in/bad");
    for (int i = 0; i < 20; ++i) testsupport::writeFile(dir / "in/bad" / ("broken" + std::to_string(i) + ".jpg"), "no");
    addFolder(dir / "in/bad");
    probe(*window).pipelineSection()->setSteps(resizeTo(32));
    setOutput(dir / "out");
    clickRun();
    loop.until([&] { return running(); });
    bool probed = false;
    loop.answerBoxes({0}, [&](const test::SeenBox& seen) {
        EXPECT_EQ(seen.title, "20 files failed");
        EXPECT_TRUE(seen.message.ends_with("\n…and 5 more (the log file has the full list)")) << seen.message;
        vistral::ui::MessageBox* box = shownBox(app);
        ASSERT_NE(box, nullptr);
        const auto pixels = test::renderWindow(*box);
        const std::uint32_t ink = box->dialogStyle()->text();

        // The last wrapped line, where the box's font puts it, is drawn above the button row.
        const vistral::gfx::Font font = vistral::ui::Font("", 400, 0, 5, 14).toSkFont();
        vistral::gfx::FontMetrics metrics;
        font.getMetrics(&metrics);
        const float advance = metrics.descent - metrics.ascent + metrics.leading;
        const auto lines = box->wrappedLines();
        ASSERT_GE(lines.size(), 16u);
        const int lastTop = 30 + static_cast<int>(advance * static_cast<float>(lines.size() - 1));
        const int lastBottom = 30 + static_cast<int>(std::ceil(advance * static_cast<float>(lines.size())));
        EXPECT_GT(inkIn(*pixels, ink, lastTop, lastBottom), 20) << "nothing drawn of: " << lines.back();
        ASSERT_EQ(box->buttons().size(), 1u);
        const vistral::ui::PushButton& ok = *box->buttons()[0];
        EXPECT_LE(lastBottom, ok.rect().top);
        EXPECT_LE(ok.rect().bottom, box->height() - 10);
        EXPECT_EQ(ok.rect().left, (box->width() - 80) / 2);
        // The button itself: its fill, and its caption in its middle.
        const vistral::ui::Rect r = ok.rect();
        // The focused button is drawn as hovered.
        const std::uint32_t fill = pixels->pixel(r.left + 6, r.top + 4);
        EXPECT_TRUE(testsupport::near(fill, ok.style()->backgroundColor, 3) ||
                    testsupport::near(fill, ok.style()->hoverBackground, 3))
            << std::hex << fill;
        int caption = 0;
        for (int y = r.top + 8; y < r.bottom - 8; ++y)
            for (int x = r.left + 25; x < r.right - 25; ++x)
                caption += testsupport::near(pixels->pixel(x, y), ok.style()->textColor, 60);
        EXPECT_GT(caption, 10);
        probed = true;
    });
    loop.until([&] { return done(); });
    EXPECT_TRUE(probed);
}

// The reason the log gives for the file: "run: failed {path}: {message} ({reason})".
std::string loggedReason(test::LogCapture& log, const fs::path& input) {
    const auto lines = log.linesContaining("run: failed " + input.string() + ": ");
    if (lines.size() != 1) return {};
    const std::string& line = lines[0];
    const auto open = line.find(" (", line.find("run: failed ") + 12 + input.string().size());
    const auto close = line.rfind(')');
    return open == std::string::npos || close == std::string::npos || close < open ? std::string()
                                                                                   : line.substr(open + 2, close - open - 2);
}

TEST_F(RunControlTest, TheFailuresBoxSaysWhyEachFileFailedAndEveryLineFitsIt) {
    const fs::path in = dir / "in";
    test::makeImages(in, 1, 96, 64, "fine");
    // Noise does not compress: its output cannot be written under the limit.
    pelmor::image::ensureVipsStarted();
    const fs::path disk = in / "disk 005.jpg";
    vips::VImage::gaussnoise(3000, 3000).bandjoin({vips::VImage::gaussnoise(3000, 3000), vips::VImage::gaussnoise(3000, 3000)})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .jpegsave(disk.c_str());
    // The longest name a file can have, without a space: with the pattern's suffix its output's is too long.
    const fs::path longest = in / (std::string(251, 'n') + ".jpg");
    fs::copy_file(in / "fine0.jpg", longest);
    const fs::path foreign = in / "\u7167\u7247 \U0001F304.jpg";
    testsupport::writeFile(foreign, "not a picture");
    addFolder(in);
    probe(*window).pipelineSection()->setSteps(resizeTo(3000));
    setOutput(dir / "out");
    probe(*window).patternField()->setText("{name}_small");

    test::LogCapture log;
    std::string message;
    std::vector<std::string> wrapped;
    int marginInk = -1;
    {
        // Room for this process's log to grow during the run, far less than the noise's output needs.
        const auto logged = fs::file_size(testsupport::processLogFile("pelmor-casabel-tests"));
        ASSERT_LT(logged + (256u << 10), fs::file_size(disk) / 2);
        const testsupport::FileSizeLimit limit(logged + (256u << 10));
        clickRun();
        loop.until([&] { return running(); });
        loop.answerBoxes({0}, [&](const test::SeenBox& seen) {
            EXPECT_EQ(seen.title, "3 files failed");
            message = seen.message;
            vistral::ui::MessageBox* box = shownBox(app);
            ASSERT_NE(box, nullptr);
            wrapped = box->wrappedLines();
            const auto pixels = test::renderWindow(*box);
            const vistral::gfx::Color background = pixels->pixel(box->width() - 20, 20);
            marginInk = 0;
            for (int y = 25; y < box->buttons().at(0)->rect().top - 5; ++y)
                for (int x = box->width() - 28; x < box->width() - 8; ++x)
                    marginInk += !testsupport::near(pixels->pixel(x, y), background, 24);
        });
        loop.until([&] { return done(); });
    }
    EXPECT_EQ(status().substr(0, status().find(" in ")), "done — 1 succeeded, 3 failed, 0 skipped");
    EXPECT_TRUE(fs::exists(dir / "out/fine0_small.jpg"));

    // Each line says why, in the engine's words; the log keeps them whole. Only the name and the
    // file's paths and names in the reason may be shortened.
    const vistral::ui::Font& font = vistral::ui::MessageBox::messageFont();
    const auto expectLine = [&](const fs::path& input, const std::string& head) {
        const std::string reason = loggedReason(log, input);
        ASSERT_FALSE(reason.empty()) << input;
        const std::string name = input.filename().string();
        const fs::path output = dir / "out" / (input.stem().string() + "_small.jpg");
        std::string line;
        for (std::size_t at = 0, end; at < message.size(); at = end + 1) {
            end = std::min(message.find('\n', at), message.size());
            if (message.compare(at, 8, name, 0, 8) == 0) line = message.substr(at, end - at);
        }
        ASSERT_FALSE(line.empty()) << message;
        EXPECT_NE(line.find(" — " + head + ": "), std::string::npos) << line;
        std::string words = reason;
        for (const std::string& path : {input.string(), output.string(), output.filename().string(), name})
            for (auto at = words.find(path); at != std::string::npos; at = words.find(path))
                words.replace(at, path.size(), "\n");
        for (std::size_t at = 0, end; at < words.size(); at = end + 1) {
            end = std::min(words.find('\n', at), words.size());
            const std::string piece = words.substr(at, end - at);
            EXPECT_NE(line.find(piece), std::string::npos) << line << "\nlacks: " << piece;
        }
    };
    expectLine(disk, "Failed to save image");
    expectLine(longest, "Failed to save image");
    expectLine(foreign, "Failed to load image");
    // The full disk's cause is in the box, not only in the log.
    EXPECT_NE(loggedReason(log, disk).find("File too large"), std::string::npos) << loggedReason(log, disk);
    const auto diskLine = message.find("disk 005.jpg — ");
    ASSERT_NE(diskLine, std::string::npos);
    EXPECT_NE(message.substr(diskLine, message.find('\n', diskLine) - diskLine).find("File too large"), std::string::npos)
        << message;
    // Nothing runs past the box's right edge.
    ASSERT_GE(wrapped.size(), 6u);
    for (const std::string& line : wrapped) EXPECT_LE(vistral::ui::styleTextLayout(line, font).width, 340.0f) << line;
    EXPECT_EQ(marginInk, 0);
}

TEST_F(RunControlTest, ProgressShowsOncePerWholePercentOnTheWindow) {
    const trellin::Lifetime alive;
    const auto executor = trellin::UiExecutionContext::Executor(&app.uiExecutionContext);
    loop.statuses = {status()};
    std::vector<double> values;
    for (std::size_t done = 1; done <= 200; ++done) {
        postRunProgress(window.get(), alive, executor, done, 200);
        testsupport::pump();
        const std::size_t before = loop.statuses.size();
        loop.noteStatus();
        if (loop.statuses.size() > before) values.push_back(probe(*window).progress()->value());
    }
    loop.statuses.erase(loop.statuses.begin());
    ASSERT_EQ(loop.statuses.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(loop.statuses[i], "running — " + std::to_string(2 * (i + 1)) + " of 200 files");
        EXPECT_DOUBLE_EQ(values.at(i), (2.0 * static_cast<double>(i + 1)) * 100.0 / 200.0);
    }
    loop.statuses.clear();
    for (std::size_t done = 1; done <= 3; ++done) {
        postRunProgress(window.get(), alive, executor, done, 3);
        testsupport::pump();
        loop.noteStatus();
        EXPECT_DOUBLE_EQ(probe(*window).progress()->value(), static_cast<double>(done) * 100.0 / 3.0);
    }
    EXPECT_EQ(loop.statuses, (std::vector<std::string>{"running — 1 of 3 files", "running — 2 of 3 files",
                                                       "running — 3 of 3 files"}));
    // A run that is over (its lifetime ended) shows nothing more.
    const trellin::Lifetime::Observer expired;
    postRunProgress(window.get(), expired, executor, 1, 1);
    testsupport::pump();
    EXPECT_EQ(status(), "running — 3 of 3 files");
}

TEST_F(RunControlTest, BlockedReasonsInTheirOrder) {
    const auto file = test::makeImages(dir / "loose", 1);
    test::makeImages(dir / "pics", 2);
    const auto tryRun = [&] {
        probe(*window).runMenuItem()->trigger();
        awaitStart();
        EXPECT_FALSE(probe(*window).job());
        EXPECT_FALSE(running());
        return status();
    };
    EXPECT_EQ(status(), "idle — add a source");
    EXPECT_EQ(tryRun(), "run blocked — add a source first");
    EXPECT_FALSE((probe(*window).runButton()->state() != vistral::ui::Button::State::Disabled));

    probe(*window).sources().addFiles(file);
    probe(*window).outputFolderField()->setText("");
    probe(*window).pipelineSection()->clear();
    EXPECT_EQ(tryRun(), "run blocked — choose an output folder first");
    setOutput(dir / "out");
    EXPECT_EQ(tryRun(), "run blocked — no enabled steps");
    auto steps = resizeTo(32);
    steps[0].enabled = false;
    probe(*window).pipelineSection()->setSteps(steps);
    EXPECT_EQ(status(), "ready — 0 of 1 steps enabled");
    EXPECT_EQ(tryRun(), "run blocked — no enabled steps");
    probe(*window).pipelineSection()->setSteps(resizeTo(32));
    const std::string pattern = probe(*window).patternField()->text();
    probe(*window).patternField()->setText("");
    EXPECT_EQ(tryRun(), "run blocked — invalid filename pattern");
    EXPECT_FALSE((probe(*window).runButton()->state() != vistral::ui::Button::State::Disabled));
    probe(*window).patternField()->setText(pattern);

    // The list reports the new folder before its scan starts; the next refresh sees it scanning.
    probe(*window).sources().addFolder(dir / "pics");
    probe(*window).refreshIdleState();
    EXPECT_EQ(status(), "scanning sources…");
    EXPECT_FALSE((probe(*window).runButton()->state() != vistral::ui::Button::State::Disabled));
    EXPECT_EQ(tryRun(), "run blocked — still scanning sources");
    loop.until([&] { return !probe(*window).sources().isScanning(); });
    probe(*window).refreshIdleState();
    EXPECT_TRUE((probe(*window).runButton()->state() != vistral::ui::Button::State::Disabled));

    probe(*window).pipelineSection()->setSteps(resizeTo(-5));
    EXPECT_FALSE((probe(*window).runButton()->state() != vistral::ui::Button::State::Disabled));
    EXPECT_EQ(tryRun(), "run blocked — Resize: Parameter out of range");

    // With several faults only the first is named.
    probe(*window).sources().clear();
    probe(*window).outputFolderField()->setText("");
    EXPECT_EQ(tryRun(), "run blocked — add a source first");
}

TEST_F(RunControlTest, AFieldThatDoesNotParseBlocksEveryWayOfStarting) {
    test::makeImages(dir / "pics", 2);
    addFolder(dir / "pics");
    probe(*window).pipelineSection()->setSteps(resizeTo(32));
    setOutput(dir / "out");
    vistral::ui::TextField* width = probe(*window).pipelineSection()->cards().at(0)->paramFields().at(0);
    ASSERT_EQ(width->text(), "32");
    const auto ctrlR = [&] {
        input().key(SDLK_r, nullptr, KMOD_LCTRL);
        testsupport::pump();
        awaitStart();
    };

    struct Case {
        std::string shown;
        std::string blocked;
    };
    // The step still holds 12 and then 800, neither of which the field shows.
    for (const Case& c : {Case{"12x", "run blocked — Resize: width \"12x\": trailing characters"},
                          Case{"abc", "run blocked — Resize: width \"abc\": invalid stoi argument"},
                          Case{"0", "run blocked — Resize: width \"0\": outside the parameter's range"}}) {
        SCOPED_TRACE(c.shown);
        width->setText(c.shown.substr(0, 2));
        width->setText(c.shown);
        EXPECT_EQ(probe(*window).runButton()->state(), vistral::ui::Button::State::Disabled);
        ctrlR();
        EXPECT_EQ(status(), c.blocked);
        probe(*window).refreshIdleState();
        probe(*window).runMenuItem()->trigger();
        awaitStart();
        EXPECT_EQ(status(), c.blocked);
        clickRun();
        testsupport::pump();
        awaitStart();
        EXPECT_FALSE(probe(*window).job());
        EXPECT_FALSE(running());
    }
    loop.settle(app.threadPool);
    EXPECT_FALSE(fs::exists(dir / "out"));

    // The field shows a number again: the run starts from it.
    width->setText("40");
    ctrlR();
    ASSERT_TRUE(probe(*window).job()) << status();
    loop.until([&] { return done(); });
    EXPECT_EQ(filesIn(dir / "out"), 2u);
}

// The thread column of a log line: "<time> [<pid>] [<tid>] [<LEVEL>]: <message>".
std::string threadOf(const std::string& line) {
    const std::size_t open = line.find('[', line.find(']') + 1);
    return line.substr(open + 1, line.find(']', open) - open - 1);
}

// A watermark's text file that cannot be read, missing or behind a file where its folder should
// be, blocks the run with its name and the system's cause.
TEST_F(RunControlTest, AWatermarkTextThatCannotBeReadIsNamedWithItsCause) {
    test::makeImages(dir / "pics", 1);
    addFolder(dir / "pics");
    setOutput(dir / "out");
    const fs::path blocker = testsupport::writeFile(dir / "notes", "a file, not a folder");
    struct Case {
        fs::path file;
        std::string cause;
    };
    for (const Case& c : {Case{dir / "missing.txt", "No such file or directory"},
                          Case{blocker / "mark.txt", "Not a directory"}}) {
        SCOPED_TRACE(c.file.string());
        probe(*window).pipelineSection()->setSteps(std::vector<PresetStep>{
            PresetStep{"Watermark", {{"kind", std::string("Text")}, {"textFile", c.file.string()}}, true}});
        clickRun();
        loop.until([&] { return status().starts_with("run blocked"); });
        EXPECT_EQ(status(), "run blocked — Watermark: The text file \"" + c.file.string() + "\" cannot be read: " + c.cause);
        EXPECT_FALSE(probe(*window).job());
        probe(*window).refreshIdleState();
    }
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// A watermark's text file is looked at on a worker before anything is read from it: /dev/zero or a
// named pipe nobody writes to is refused at once with its reason, and the window never waits.
TEST_F(RunControlTest, AWatermarkTextThatIsNoRegularFileIsRefusedWithoutTheWindowWaiting) {
    test::makeImages(dir / "pics", 2);
    addFolder(dir / "pics");
    setOutput(dir / "out");
    const fs::path fifo = dir / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto watermark = [](const fs::path& file) {
        return std::vector<PresetStep>{
            PresetStep{"Watermark", {{"kind", std::string("Text")}, {"textFile", file.string()}}, true}};
    };

    for (const fs::path& file : {fs::path("/dev/zero"), fifo}) {
        SCOPED_TRACE(file.string());
        test::LogCapture log;
        probe(*window).pipelineSection()->setSteps(watermark(file));
        clickRun();
        loop.until([&] { return status().starts_with("run blocked"); });
        EXPECT_EQ(status(), "run blocked — Watermark: Not a regular file");
        EXPECT_FALSE(probe(*window).job());
        EXPECT_FALSE(running());
        const auto lines = log.linesContaining("WatermarkAction::create: failed to read text file " + file.string());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(threadOf(lines[0]), std::to_string(::gettid())) << lines[0];
        probe(*window).refreshIdleState();
    }
    EXPECT_FALSE(fs::exists(dir / "out"));

    // A text file of the largest size a watermark may have runs.
    const auto text = testsupport::writeFile(dir / "mark.txt", "w" + std::string(pelmor::image::kWatermarkTextBytes - 1, '\n'));
    probe(*window).pipelineSection()->setSteps(watermark(text));
    clickRun();
    loop.until([&] { return done(); });
    EXPECT_EQ(status().substr(0, status().find(" in ")), "done — 2 succeeded, 0 failed, 0 skipped");
}

TEST_F(RunControlTest, AnOutputFolderThatIsASourceAsksFirst) {
    test::makeImages(dir / "src/sub", 2);
    const auto loose = test::makeImages(dir / "loose", 1);
    addFolder(dir / "src");
    probe(*window).pipelineSection()->setSteps(resizeTo(32));

    // Inside a recursive folder source: No cancels.
    setOutput(dir / "src/sub");
    loop.answerBoxes({1});
    probe(*window).runMenuItem()->trigger();
    awaitStart();
    ASSERT_EQ(loop.boxes.size(), 1u);
    EXPECT_EQ(loop.boxes[0].title, "Output matches input");
    EXPECT_EQ(loop.boxes[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(status(), "run cancelled — output matches input");
    EXPECT_FALSE(probe(*window).job());

    // Not recursive any more: a folder inside it is not a source.
    probe(*window).sources().setRecursive(0, false);
    loop.until([&] { return !probe(*window).sources().isScanning(); });
    loop.boxes.clear();
    setOutput(dir / "src/sub/out");
    probe(*window).runMenuItem()->trigger();
    awaitStart();
    EXPECT_TRUE(loop.boxes.empty());
    loop.until([&] { return done(); });
    probe(*window).sources().clear();

    // The folder that holds a file source asks too; Yes runs.
    probe(*window).sources().addFiles(loose);
    setOutput(dir / "loose");
    loop.answerBoxes({0});
    probe(*window).runMenuItem()->trigger();
    awaitStart();
    ASSERT_EQ(loop.boxes.size(), 1u);
    EXPECT_EQ(loop.boxes[0].title, "Output matches input");
    EXPECT_TRUE(running());
    loop.until([&] { return done(); });
    EXPECT_EQ(status().substr(0, status().find(" in ")), "done — 1 succeeded, 0 failed, 0 skipped");
}

// The source folder is elsewhere, but a file in it is a link to an original in the output folder.
TEST_F(RunControlTest, ASourceLinkedIntoTheOutputFolderAsksFirst) {
    const auto originals = test::makeImages(dir / "photos", 1);
    fs::create_directories(dir / "links");
    fs::create_symlink(fs::path("../photos") / originals[0].filename(), dir / "links" / originals[0].filename());
    addFolder(dir / "links");
    probe(*window).pipelineSection()->setSteps(resizeTo(32));
    setOutput(dir / "photos");
    loop.answerBoxes({1});
    probe(*window).runMenuItem()->trigger();
    awaitStart();
    ASSERT_EQ(loop.boxes.size(), 1u);
    EXPECT_EQ(loop.boxes[0].title, "Output matches input");
    EXPECT_EQ(status(), "run cancelled — output matches input");
    EXPECT_FALSE(probe(*window).job());
}

// Holds once every worker has ended the files it had taken up when armed, and the UI thread has
// run what those files posted back.
class WorkersDrained {
public:
    void arm(trellin::ThreadPool& pool, boost::asio::any_io_executor ui) {
        auto left = std::make_shared<std::atomic<std::size_t>>(pool.size());
        for (std::size_t i = 0; i < pool.size(); ++i)
            boost::asio::post(pool.executor(i), [left, ui, drained = drained_] {
                if (--*left == 0) boost::asio::post(ui, [drained] { *drained = true; });
            });
    }
    bool operator()() const { return *drained_; }

private:
    std::shared_ptr<std::atomic<bool>> drained_ = std::make_shared<std::atomic<bool>>(false);
};

// Every file held at the gate first, then resized.
std::vector<PresetStep> gatedResizeTo(int side) {
    std::vector<PresetStep> steps{PresetStep{GateStep::kName, {}, true}};
    for (PresetStep& step : resizeTo(side)) steps.push_back(std::move(step));
    return steps;
}

TEST_F(RunControlTest, PressingRunAgainPausesNoResumesYesStops) {
    constexpr int kFiles = 300;
    // The workers' first files are held at the gate, in progress, until the box asks: the run
    // cannot end before it is paused, however slowly the test goes.
    GateStep gateStep;
    gateStep.gate().wakes(trellin::UiExecutionContext::Executor(&app.uiExecutionContext));
    test::makeImages(dir / "many", kFiles, 400, 300);
    addFolder(dir / "many");
    probe(*window).pipelineSection()->setSteps(gatedResizeTo(64));

    setOutput(dir / "out1");
    clickRun();
    loop.until([&] { return running() && gateStep.gate().held() >= 1; });
    std::string whilePaused;
    pelmor::image::JobState stateWhilePaused{};
    loop.answerBoxes({1}, [&](const test::SeenBox& box) {
        EXPECT_EQ(box.title, "Stop processing?");
        whilePaused = status();
        stateWhilePaused = probe(*window).job()->state();
        gateStep.gate().open();
    });
    clickRun();
    loop.until([&] { return loop.answeredAll() && !whilePaused.empty(); });
    EXPECT_EQ(whilePaused, "paused — stop this run?");
    EXPECT_EQ(stateWhilePaused, pelmor::image::JobState::Paused);
    if (running()) {
        EXPECT_TRUE(status().starts_with("running — ")) << status();
        EXPECT_NE(probe(*window).job()->state(), pelmor::image::JobState::Paused);
    }
    loop.until([&] { return done(); });
    EXPECT_TRUE(status().starts_with("done — 300 succeeded, 0 failed, 0 skipped in ")) << status();
    EXPECT_EQ(filesIn(dir / "out1"), static_cast<std::size_t>(kFiles));

    gateStep.gate().close();
    whilePaused.clear();
    stateWhilePaused = {};
    loop.answerBoxes({0}, [&](const test::SeenBox&) {
        whilePaused = status();
        stateWhilePaused = probe(*window).job()->state();
        gateStep.gate().open();
    });
    setOutput(dir / "out2");
    clickRun();
    loop.until([&] { return running() && gateStep.gate().held() >= 1; });
    clickRun();
    loop.until([&] { return !running() && loop.answeredAll(); });
    // The box is looked for by a timer; files that reported before it was found leave the text as it is.
    EXPECT_EQ(whilePaused, "paused — stop this run?");
    EXPECT_EQ(stateWhilePaused, pelmor::image::JobState::Paused);
    // A stopped run is no finished one: it names the files it never reached, and the bar shows
    // the share it processed.
    const std::size_t written = filesIn(dir / "out2");
    EXPECT_LT(written, static_cast<std::size_t>(kFiles));
    EXPECT_EQ(status().substr(0, status().find(" in ")),
              "stopped — " + std::to_string(written) + " succeeded, 0 failed, 0 skipped, " +
                  std::to_string(kFiles - written) + " not processed");
    EXPECT_DOUBLE_EQ(probe(*window).progress()->value(), static_cast<double>(written) * 100.0 / kFiles);
    EXPECT_EQ(probe(*window).runButton()->text(), "Run");
}

TEST_F(RunControlTest, WhilePausedTheStatusSaysPausedAsTheFilesInProgressReport) {
    constexpr std::size_t kFiles = 60;  // under 100: every file's report reaches the window
    // The workers' first files are held at the gate, in progress, until the run is paused.
    GateStep gateStep;
    gateStep.gate().wakes(trellin::UiExecutionContext::Executor(&app.uiExecutionContext));
    test::makeImages(dir / "many", kFiles, 400, 300);
    addFolder(dir / "many");
    probe(*window).pipelineSection()->setSteps(gatedResizeTo(64));
    setOutput(dir / "out");
    clickRun();
    loop.until([&] { return running() && gateStep.gate().held() >= 1; });

    WorkersDrained drained;
    std::size_t doneAtPause = 0;
    double barAtPause = 0;
    std::string seenAtPause, seenAfterReports;
    std::size_t doneAfterReports = 0;
    double barAfterReports = 0;
    loop.answerBoxes(
        {1},
        [&](const test::SeenBox& box) {
            EXPECT_EQ(box.title, "Stop processing?");
            seenAtPause = status();
            doneAtPause = probe(*window).filesDone();
            barAtPause = probe(*window).progress()->value();
            drained.arm(app.threadPool, trellin::UiExecutionContext::Executor(&app.uiExecutionContext));
            gateStep.gate().open();
        },
        [&] {
            if (!drained()) return false;
            seenAfterReports = status();
            doneAfterReports = probe(*window).filesDone();
            barAfterReports = probe(*window).progress()->value();
            return true;
        });
    clickRun();
    loop.until([&] { return loop.answeredAll(); });
    ASSERT_FALSE(seenAfterReports.empty());
    // The files in progress went on while the question was open; their counts moved the bar only.
    ASSERT_GT(doneAfterReports, doneAtPause) << "no file was in progress when the run was paused";
    EXPECT_LT(doneAfterReports, kFiles);
    EXPECT_DOUBLE_EQ(barAfterReports, static_cast<double>(doneAfterReports) * 100.0 / kFiles);
    EXPECT_GE(barAfterReports, barAtPause);
    EXPECT_EQ(seenAtPause, "paused — stop this run?");
    EXPECT_EQ(seenAfterReports, "paused — stop this run?");
    // No: the run goes on and says so at once.
    EXPECT_TRUE(status().starts_with("running — ") || status().starts_with("done — ")) << status();
    loop.until([&] { return done(); });
    EXPECT_TRUE(status().starts_with("done — 60 succeeded, 0 failed, 0 skipped in ")) << status();
    for (const std::string& text : loop.statuses)
        EXPECT_TRUE(text.starts_with("running — ") || text.starts_with("paused — ") || text.starts_with("done — ") ||
                    text.starts_with("ready — "))
            << text;
}

// Every file of the run is in progress when Stop is asked: the files finish under the open
// question, and the run's end closes it, since nothing is left to stop.
TEST_F(RunControlTest, TheStopQuestionClosesWhenTheRunItAsksAboutEnds) {
    const std::size_t files = std::min<std::size_t>(4, app.threadPool.size());
    GateStep gateStep;
    gateStep.gate().wakes(trellin::UiExecutionContext::Executor(&app.uiExecutionContext));
    test::makeImages(dir / "few", static_cast<int>(files), 400, 300);
    addFolder(dir / "few");
    probe(*window).pipelineSection()->setSteps(gatedResizeTo(64));
    setOutput(dir / "out");
    clickRun();
    loop.until([&] { return running() && gateStep.gate().held() == files; });

    const auto questionOpen = [&] {
        for (vistral::ui::Window* shown : app.windows())
            if (auto* box = dynamic_cast<vistral::ui::MessageBox*>(shown); box && box->isVisible()) return true;
        return false;
    };
    // The question is never answered here: the box is watched on every turn of its own loop, and
    // answered only once the run has plainly ended under it, so that the test goes on either way.
    bool endedUnderTheQuestion = false;
    std::string whileAsked;
    loop.answerBoxes(
        {1},
        [&](const test::SeenBox& box) {
            EXPECT_EQ(box.title, "Stop processing?");
            whileAsked = status();
            gateStep.gate().open();
        },
        [&] {
            endedUnderTheQuestion = status().starts_with("done — ");
            return endedUnderTheQuestion;
        });
    clickRun();
    loop.until([&] { return !running() && !questionOpen(); });
    loop.answerBoxes({});
    EXPECT_EQ(whileAsked, "paused — stop this run?");
    EXPECT_FALSE(endedUnderTheQuestion) << "the question was still open under: " << status();
    EXPECT_TRUE(status().starts_with(fmt::format("done — {} succeeded, 0 failed, 0 skipped in ", files))) << status();
    EXPECT_EQ(filesIn(dir / "out"), files);
    EXPECT_EQ(probe(*window).runButton()->text(), "Run");
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(probe(*window).job()->state(), pelmor::image::JobState::Finished);
}

TEST_F(RunControlTest, ClosingTheWindowDuringARunAsksNothingAndShowsNothingMore) {
    // The workers' first files are held at the gate, in progress, until the window is gone.
    GateStep gateStep;
    gateStep.gate().wakes(trellin::UiExecutionContext::Executor(&app.uiExecutionContext));
    test::makeImages(dir / "many", 200, 400, 300);
    addFolder(dir / "many");
    probe(*window).pipelineSection()->setSteps(gatedResizeTo(64));
    setOutput(dir / "out");
    clickRun();
    loop.until([&] { return running() && gateStep.gate().held() >= 1; });
    window.reset();
    gateStep.gate().open();
    loop.watchStatus(nullptr);
    loop.settle(app.threadPool);
    EXPECT_TRUE(loop.boxes.empty());
    // Only the files in progress as it closed were written, one at most a worker.
    EXPECT_LE(filesIn(dir / "out"), app.threadPool.size());
}

// Files swapped after the scan for a FIFO and for a link to a device fail at once, without being
// read; the run reaches its summary, and closing the window afterwards ends as well.
TEST_F(RunControlTest, AFifoAndADeviceAmongTheFilesFailAndTheRunEnds) {
    const std::vector<fs::path> images = test::makeImages(dir / "some", 6, 400, 300);
    addFolder(dir / "some");
    probe(*window).pipelineSection()->setSteps(resizeTo(64));
    fs::remove(images[0]);
    ASSERT_EQ(::mkfifo(images[0].c_str(), 0600), 0);
    fs::remove(images[1]);
    fs::create_symlink("/dev/zero", images[1]);
    setOutput(dir / "out");
    std::string title;
    loop.answerBoxes({0}, [&](const test::SeenBox& seen) { title = seen.title; });
    clickRun();
    loop.until([&] { return done(); });
    EXPECT_TRUE(status().starts_with("done — 4 succeeded, 2 failed, 0 skipped in ")) << status();
    EXPECT_EQ(title, "2 files failed");
    EXPECT_EQ(filesIn(dir / "out"), 4u);
    window.reset();
    loop.watchStatus(nullptr);
    loop.settle(app.threadPool);
}

}  // namespace
}  // namespace pelmor::casabel
