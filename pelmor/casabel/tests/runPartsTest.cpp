/*
 * Checks the parts that a run is built from, without opening a window: the record of failed files,
 * the elapsed-time text, the choice of progress steps and the questions asked about inputs and the
 * output folder. The failure tests feed file results to the log, most of them made by hand and one
 * delivered by a real job, then compare the counters, the list prepared for the message box and
 * the captured log lines. The input tests lay out real files and links in a temporary folder,
 * since paths that differ as text can lead to the same file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pelmor/casabel/data/sources.hpp"
#include "pelmor/casabel/mainWindow/jobFailureLog.hpp"
#include "pelmor/casabel/mainWindow/runInputs.hpp"
#include "pelmor/casabel/mainWindow/runProgress.hpp"
#include "pelmor/image/actions/rotateAction.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "testSupport.hpp"
#include "trellin/async/threadPool.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace pelmor::casabel {
namespace {

using namespace std::chrono_literals;
using pelmor::image::ErrorCode;
using pelmor::image::JobFileResult;
namespace fs = std::filesystem;

// Input and output share a name but lie in different folders, so "a.png" becomes /in/put/a.png and
// /out/a.png and an expected text shows which of the two was used. These files need not exist, as
// the log works on the result alone. Left out, the reason is empty.
JobFileResult failed(const std::string& name, ErrorCode code, std::string reason = {}) {
    return JobFileResult{fs::path("/in/put") / name, fs::path("/out") / name, code, std::move(reason)};
}

// An entry of the box's list as its parts read in a row, each shortened part between brackets.
std::string joined(const vistral::ui::MessageBox::ListEntry& entry) {
    std::string text;
    // Brackets turn the shortened flag into text, so one string comparison checks wording, order
    // and flags together: a shortened "a.png" followed by a plain " failed" reads "[a.png]
    // failed".
    for (const auto& part : entry) text += part.shortened ? "[" + part.text + "]" : part.text;
    return text;
}

TEST(JobFailureLog, SuccessesAndSkipsAreNoFailures) {
    JobFailureLog log;
    log.record(JobFileResult{"/in/a.jpg", "/out/a.jpg", {}, {}});
    // A skipped file carries an error code as well, so a set code alone must not count as a
    // failure.
    log.record(failed("b.jpg", ErrorCode::FileSkipped));
    EXPECT_EQ(log.failedCount, 0u);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(failureList(log).entries.empty());
    EXPECT_EQ(failureList(log).count, 0u);
}

TEST(JobFailureLog, ASuccessWithANoteIsLoggedAndNoFailure) {
    // The capture stands before the call to record, so that it is in place when the line is
    // written.
    test::LogCapture capture;
    JobFailureLog log;
    JobFileResult result{"/in/a.gif", "/out/a.gif", {}, {}};
    result.note = "GIF keeps no copyright, author or description: the file was written without them";
    log.record(result);
    EXPECT_EQ(log.failedCount, 0u);
    EXPECT_TRUE(failureList(log).entries.empty());
    const auto logged = capture.linesContaining("run: /in/a.gif: GIF keeps no copyright");
    // Exactly one line: the note must be neither dropped nor logged twice. The assertion stops the
    // test here because front() needs an element.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(test::hasLevel(logged.front(), "info")) << logged.front();
}

// A scan of three pages, turned into a new folder by a real run: a success whose line in the log
// says that only the first page was written.
TEST(JobFailureLog, AScanWrittenWithItsFirstPageAloneSaysSoInTheLog) {
    testsupport::TempDir dir{"pages-note"};
    pelmor::image::ensureVipsStarted();
    // Band 1 of xyz holds the row number. The 36 rows give values from 0 to 35, which fit the
    // unsigned char format without clipping.
    vips::VImage pages = vips::VImage::xyz(16, 3 * 12)[1].cast(VIPS_FORMAT_UCHAR);
    // The page height is what makes one tall image a file of several pages: 36 rows at 12 a page
    // are three pages. Without it the scan would be a single page and there would be nothing to
    // note.
    pages.set("page-height", 12);
    const fs::path scan = dir / "scan.tif";
    pages.write_to_file(scan.c_str());

    std::vector<std::unique_ptr<pelmor::image::Action>> actions;
    actions.push_back(*pelmor::image::RotateAction::create({{"degrees", 90.0}}));
    test::LogCapture capture;
    JobFailureLog log;
    // The promise and the log are declared outside the block, so they outlive the pool and the job
    // whose callbacks refer to them.
    std::promise<void> finished;
    {
        // Declared before the job and therefore destroyed after it, so the executor handed to the
        // job has its pool for the job's whole life.
        trellin::ThreadPool pool{1};
        pelmor::image::Job job({scan}, std::move(actions), dir / "out", "{name}",
                               pelmor::image::ConflictPolicy::Skip, pool.poolExecutor());
        job.start([&](JobFileResult result) { log.record(result); },
                  [&](pelmor::image::JobSummary) { finished.set_value(); });
        // The run goes on in the pool's thread, so the test waits for the summary callback before
        // it looks at the log or the output folder.
        finished.get_future().wait();
    }
    EXPECT_EQ(log.failedCount, 0u);
    EXPECT_TRUE(fs::exists(dir / "out" / "scan.tif"));
    const auto logged =
        capture.linesContaining("run: " + scan.string() + ": The file has 3 pages; Pelmor wrote only the first");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(test::hasLevel(logged.front(), "info")) << logged.front();
}

TEST(JobFailureLog, KeepsFifteenLinesCountsAllAndLogsEach) {
    // The counts surround the limit of 15 kept entries: one failure, exactly full, the first one
    // too many, and far beyond. The total must go on counting after the list has stopped growing.
    for (const int count : {1, 15, 16, 40}) {
        test::LogCapture capture;
        JobFailureLog log;
        for (int i = 0; i < count; ++i) {
            log.record(failed("f" + std::to_string(i) + ".png", ErrorCode::LoadFailed, "not a known file format"));
        }
        EXPECT_EQ(log.failedCount, static_cast<std::uint64_t>(count));
        const auto list = failureList(log);
        EXPECT_EQ(list.count, static_cast<std::uint64_t>(count));
        ASSERT_EQ(list.entries.size(), std::min<std::size_t>(static_cast<std::size_t>(count), 15));
        EXPECT_EQ(joined(list.entries.front()), "[f0.png] — Failed to load image: not a known file format");
        // The earliest failures are the ones kept: with 40 recorded, the last entry in the list is
        // f14, not f39.
        EXPECT_EQ(joined(list.entries.back()),
                  "[f" + std::to_string(list.entries.size() - 1) + ".png] — Failed to load image: not a known file format");
        // The box names how many it leaves out, those it could not fit counted with those never kept.
        EXPECT_EQ(list.more(25), "…and 25 more (the log file has the full list)");
        // Every failure reaches the log with its full path and libvips' reason, also those the box leaves out.
        const auto logged = capture.linesContaining("run: failed /in/put/f");
        ASSERT_EQ(logged.size(), static_cast<std::size_t>(count));
        // Log lines come in the order of recording, so with 40 failures the last one names f39,
        // which the box's list no longer holds.
        EXPECT_NE(logged.back().find("f" + std::to_string(count - 1) + ".png: Failed to load image (not a known file format)"),
                  std::string::npos)
            << logged.back();
        EXPECT_TRUE(test::hasLevel(logged.back(), "warning")) << logged.back();
    }
}

// Each entry says why in the engine's words, whole; the name and the file's paths in the reason are
// the parts the box may shorten.
TEST(JobFailureLog, EachEntryKeepsItsCauseWholeAndMarksTheNameAndPathsToShorten) {
    // The 600 extra characters make a reason far longer than a normal one, so a cut anywhere in
    // the entry would show in the comparison.
    const std::string longReason = "write error; unix error: No space left on device; " + std::string(600, 'x');
    // Each case gives the file name, the reason reported and the entry expected, with the parts
    // that may be shortened in brackets. A reason that is empty must leave no colon behind.
    const struct {
        std::string name;
        std::string reason;
        std::string entry;
    } cases[] = {
        {"disk 005.jpg", longReason, "[disk 005.jpg] — Failed to save image: " + longReason},
        {"full.jpg", "No space left on device", "[full.jpg] — Failed to save image: No space left on device"},
        {"quiet.jpg", "", "[quiet.jpg] — Failed to save image"},
        // The output's path, its folder and the input's path, wherever they stand.
        {"out.jpg", "/out/out.jpg: No space left on device",
         "[out.jpg] — Failed to save image: [/out/out.jpg]: No space left on device"},
        {"d.jpg", "Permission denied: /out", "[d.jpg] — Failed to save image: Permission denied: [/out]"},
        {"in.jpg", "\"/in/put/in.jpg\" is not a known file format, nor is \"/in/put/in.jpg\"",
         "[in.jpg] — Failed to save image: \"[/in/put/in.jpg]\" is not a known file format, nor is \"[/in/put/in.jpg]\""},
        {"long.jpg", "File name too long: long.jpg", "[long.jpg] — Failed to save image: File name too long: [long.jpg]"},
    };
    for (const auto& c : cases) {
        test::LogCapture capture;
        JobFailureLog log;
        log.record(failed(c.name, ErrorCode::SaveFailed, c.reason));
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(joined(log.entries[0]), c.entry);
        // The log keeps the reason whole, with the full path.
        const auto logged = capture.linesContaining("run: failed /in/put/" + c.name + ": Failed to save image");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(c.reason), std::string::npos) << logged[0];
    }
}

// The log keeps what the box leaves out: the output and libvips' own lines.
TEST(JobFailureLog, TheLogKeepsTheOutputAndTheDetails) {
    test::LogCapture capture;
    JobFailureLog log;
    JobFileResult result = failed("full.jpg", ErrorCode::SaveFailed, "No space left on device");
    result.details = {"target_custom: write error", "unix error: No space left on device"};
    log.record(result);
    const auto logged = capture.linesContaining("run: failed /in/put/full.jpg: ");
    ASSERT_EQ(logged.size(), 1u);
    // Checking the end of the line proves that the details are not appended to it; they belong to
    // the second line, looked up below by its different opening, "run: the failed".
    EXPECT_TRUE(logged[0].ends_with("full.jpg: Failed to save image (No space left on device)")) << logged[0];
    const auto details = capture.linesContaining("run: the failed /in/put/full.jpg ");
    ASSERT_EQ(details.size(), 1u);
    EXPECT_TRUE(details[0].ends_with("full.jpg was to be /out/full.jpg; target_custom: write error; "
                                     "unix error: No space left on device"))
        << details[0];
    ASSERT_EQ(log.entries.size(), 1u);
    // The entry for the box must not carry the details either, though the result it was made from
    // holds them.
    EXPECT_EQ(joined(log.entries[0]).find("target_custom"), std::string::npos);
}

TEST(JobFailureLog, WorkersRecordAtOnce) {
    JobFailureLog log;
    std::vector<std::jthread> workers;
    for (int w = 0; w < 4; ++w) {
        // The log is shared by reference, while the worker's number is copied because the loop
        // changes it. Names run from 0 to 49 for the first worker, 100 to 149 for the second and
        // so on, so no two results are alike.
        workers.emplace_back([&log, w] {
            for (int i = 0; i < 50; ++i) log.record(failed(std::to_string(w * 100 + i) + ".tif", ErrorCode::SaveFailed));
        });
    }
    // Destroying a jthread joins it, so all four workers have finished before the log is read
    // below. Without this the counts could be read while still changing.
    workers.clear();
    EXPECT_EQ(log.failedCount, 200u);
    // The limit must hold under contention too. Which 15 of the 200 are kept depends on timing, so
    // just the number is checked.
    EXPECT_EQ(log.entries.size(), 15u);
    EXPECT_EQ(failureList(log).count, 200u);
}

TEST(RunProgress, ElapsedTimeFormats) {
    // Below ten seconds the time is rounded to tenths, so 9960 ms gives "10.0s", while exactly 10
    // s moves on to whole seconds and gives "10s". From there fractions are dropped: 59900 ms
    // stays "59s". Minutes do not roll over into hours: 3725 s is 62 times 60 plus 5, "62m 05s".
    const std::pair<std::chrono::nanoseconds, const char*> cases[] = {
        {0ns, "0.0s"},
        {9940ms, "9.9s"},
        {9960ms, "10.0s"},
        {9'999'999'999ns, "10.0s"},
        {10s, "10s"},
        {59900ms, "59s"},
        {60s, "1m 00s"},
        {3725s, "62m 05s"},
    };
    for (const auto& [elapsed, text] : cases) {
        EXPECT_EQ(formatElapsed(elapsed), text) << elapsed.count();
    }
}

TEST(RunProgress, OneStepPerWholePercentAndTheLastFile) {
    std::vector<std::size_t> steps;
    for (std::size_t d = 1; d <= 200; ++d) {
        if (isProgressStep(d, 200)) steps.push_back(d);
    }
    ASSERT_EQ(steps.size(), 100u);
    // With 200 files a whole percent is two files, so the steps are 2, 4 and so on up to 200.
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], 2 * (i + 1));
    // With fewer than a hundred files each one passes at least one new percent: of three, they
    // reach 33, 66 and 100.
    for (std::size_t d = 1; d <= 3; ++d) EXPECT_TRUE(isProgressStep(d, 3));
    std::size_t posted = 0;
    // The bool adds 0 or 1. A percent is 1000 files here, so the number of steps stays at 100
    // however large the run.
    for (std::size_t d = 1; d <= 100000; ++d) posted += isProgressStep(d, 100000);
    EXPECT_EQ(posted, 100u);
    // A run without files counts as a step and must not lead to a division by zero.
    EXPECT_TRUE(isProgressStep(0, 0));
}

class RunInputs : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::UiQueue ui;
    std::unique_ptr<trellin::ThreadPool> pool = std::make_unique<trellin::ThreadPool>(2);
    // Works with executors from both the pool and the UI queue, so it is declared after them.
    std::unique_ptr<Sources> sources = std::make_unique<Sources>(pool->poolExecutor(), ui.executor());

    ~RunInputs() override {
        // The sources go first, while the pool and the queue they were given still exist. Settling
        // follows in this body because the members themselves are destroyed only after it.
        sources.reset();
        test::settle(*pool, ui);
    }
};

TEST_F(RunInputs, AFileSourceMatchesTheFolderItLiesIn) {
    fs::create_directories(dir / "flat/sub");
    test::makeFile(dir / "loose/one.jpg");
    test::makeFile(dir / "flat/two.jpg");
    sources->addFolder(dir / "flat");
    // Index 0 is the folder just added. Without recursion its subfolder supplies no inputs, which
    // is why flat/sub is expected not to match.
    sources->setRecursive(0, false);
    sources->addFiles({dir / "loose/one.jpg"});
    // Paths are compared by the place they name, so a trailing slash or a detour through ".."
    // changes nothing. Neither a parent nor a child of an input's folder matches, and loose/sub
    // gets an answer although it was never created.
    const std::pair<fs::path, bool> cases[] = {
        {dir / "loose", true},
        {dir / "loose/", true},
        {dir / "flat/../loose", true},
        {dir / "loose/sub", false},
        {dir.path(), false},
        {dir / "flat", true},
        {dir / "flat/sub", false},
    };
    for (const auto& [folder, expected] : cases) {
        EXPECT_EQ(outputMatchesInput(*sources, folder), expected) << folder;
    }
}

TEST_F(RunInputs, AnInputReachedThroughALinkIsWrittenOver) {
    using pelmor::image::ImageFormat;
    test::makeFile(dir / "photos/beach.png");
    test::makeFile(dir / "photos/sea.png");
    fs::create_directories(dir / "links");
    // A relative link target is resolved from the folder holding the link, so this one leads to
    // photos/beach.png.
    fs::create_symlink("../photos/beach.png", dir / "links/beach.png");
    // A real file, not a link. Written to photos under its own name it would land on
    // photos/sea.png, the file that links/other.png leads to.
    test::makeFile(dir / "links/sea.png");
    fs::create_symlink("../photos/sea.png", dir / "links/other.png");
    fs::create_symlink("photos", dir / "photolink");
    // An output name that is itself a link: the move replaces the link, not the file it leads to.
    fs::create_directories(dir / "out");
    fs::create_symlink("../photos/sea.png", dir / "out/sea.png");
    const std::vector<fs::path> linked{dir / "links/beach.png"};
    struct Case {
        std::vector<fs::path> inputs;
        fs::path output;
        std::string pattern;
        std::optional<ImageFormat> format;
        bool expected;
    };
    // Without a format the extension stays, so links/beach.png written to photos as "{name}" hits
    // the file it was read from. WEBP or a fixed suffix gives another name and no hit, whereas a
    // pattern holding {width} is expected to count as one. Writing into links replaces the link
    // itself and leaves the picture alone.
    const Case cases[] = {
        {linked, dir / "photos", "{name}", std::nullopt, true},
        {linked, dir / "photolink", "{name}", std::nullopt, true},
        {linked, dir / "photos", "{name}", ImageFormat::PNG, true},
        {linked, dir / "photos", "{name}", ImageFormat::WEBP, false},
        {linked, dir / "photos", "{name}_small", std::nullopt, false},
        {linked, dir / "photos", "{name}-{width}", std::nullopt, true},
        {linked, dir / "links", "{name}", std::nullopt, false},
        {{dir / "links/beach.png", dir / "photos/sea.png"}, dir / "photos", "{counter}", std::nullopt, false},
        {{dir / "photos/sea.png"}, dir / "out", "{name}", std::nullopt, false},
        // One input's target is the file another input's link leads to.
        {{dir / "links/sea.png", dir / "links/other.png"}, dir / "photos", "{name}", std::nullopt, true},
        {{dir / "links/sea.png", dir / "links/other.png"}, dir / "photos", "{name}", ImageFormat::WEBP, false},
        {{dir / "links/sea.png", dir / "links/other.png"}, dir / "photos", "{name}-{width}", std::nullopt, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inputWouldBeWrittenOver(c.inputs, c.output, c.pattern, c.format), c.expected)
            << c.output << " " << c.pattern;
    }
}

TEST_F(RunInputs, EachFileRunsOnce) {
    test::makeFile(dir / "pics/a.jpg");
    test::makeFile(dir / "pics/b.jpg");
    // Six paths name three files: a.jpg and missing.jpg each come in two spellings, and b.jpg is
    // given twice in the same one.
    const std::vector<fs::path> inputs{dir / "pics/a.jpg", dir / "pics/b.jpg", dir / "pics/../pics/a.jpg",
                                       dir / "pics/b.jpg", dir / "missing.jpg", dir / "./missing.jpg"};
    // The first spelling and the order of first appearance are kept. A file that does not exist
    // stays in the list, and its repeat is still recognised.
    EXPECT_EQ(distinctInputs(inputs), (std::vector<fs::path>{dir / "pics/a.jpg", dir / "pics/b.jpg", dir / "missing.jpg"}));
}

}  // namespace
}  // namespace pelmor::casabel
