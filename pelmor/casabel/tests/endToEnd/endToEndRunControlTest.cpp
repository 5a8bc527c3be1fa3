// Pausing, resuming and stopping a run from the header's Run button, through real clicks on the
// button and on the "Stop processing?" box: what the run leaves on disk is whole and reported.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "casabel/application.hpp"
#include "pelmor/casabel/tests/endToEnd/endToEndSteps.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::casabel::endtoend {
namespace {

constexpr int kPictures = 200;
// The "Stop processing?" box sits centred on the window; its Yes and No buttons side by side.
constexpr int kYesX = 435, kNoX = 525, kBoxButtonY = 415;

// The outputs the run has put in place. Each is written without a name until it is whole, or under
// a hidden one where the file system cannot keep a file without.
std::size_t finishedIn(const fs::path& out) {
    std::size_t count = 0;
    for (const auto& file : filesIn(out))
        if (file.extension() == ".webp" && !file.filename().string().starts_with(".")) ++count;
    return count;
}

// How many files the run can have in progress at once: one a worker of the program's pool. A
// pause or a stop lets at most these finish after it, however long they take; the folder's look
// cannot tell when they have.
std::size_t workers() { return ::casabel::workerCountFor(std::thread::hardware_concurrency()); }

bool stopBoxShown() {
    return Session::run("xdotool search --onlyvisible --name '^Stop processing[?]$' >/dev/null 2>&1") == 0;
}

// Gone only when several searches in a row miss it: one search can also miss when a window it
// walks over disappears under it.
std::function<bool()> stopBoxGone() {
    return [misses = 0]() mutable {
        misses = stopBoxShown() ? 0 : misses + 1;
        return misses >= 3;
    };
}

TEST_F(EndToEnd, RunControl) {
    Session s("runcontrol");
    const fs::path folder = s.root() / "pictures";
    makeManyPictures(folder, kPictures);
    std::map<fs::path, std::size_t> before;
    for (const auto& file : filesIn(folder)) before[file] = std::hash<std::string>{}(testsupport::readFile(file));
    ASSERT_EQ(before.size(), std::size_t(kPictures));
    const fs::path out = s.root() / "out";
    fs::create_directories(out);
    s.start();
    ASSERT_NO_FATAL_FAILURE(prepareRun(s, out, folder, {}, "{name}"));

    s.click(kRunX, kHeaderY);
    if (!waitFor([&] { return finishedIn(out) >= 3; })) {
        s.screenshot("e2e-5-no-outputs");
        std::string names;
        for (const auto& file : filesIn(out)) names += " " + file.filename().string();
        FAIL() << "outputs:" << names << "\n" << s.log();
    }
    s.click(kRunX, kHeaderY);  // it reads Stop now
    ASSERT_TRUE(waitFor(stopBoxShown)) << s.log();
    // Paused before the box showed: what is on disk now, and at most the files then in progress.
    const std::size_t paused = finishedIn(out);
    // The files in progress report while the box waits; the status strip still says paused. Its
    // text is monospaced (7.2 px a character from x 16): the seventh cell is the space of
    // "paused — ", where "running — " has its "g".
    s.settled();
    const auto pausedShot = s.screenshot("e2e-5-paused");
    const auto statusCellInk = [&](int cell) {
        const int left = 16 + cell * 72 / 10;
        return marksIn(pausedShot, left + 1, 690, left + 6, 712, lightPalette().panel);
    };
    EXPECT_GT(statusCellInk(5), 0);
    EXPECT_EQ(statusCellInk(6), 0);
    EXPECT_GT(statusCellInk(7), 0);
    EXPECT_TRUE(stopBoxShown());
    // No file was begun while the box waited.
    EXPECT_LE(finishedIn(out), paused + workers());

    s.click(kNoX, kBoxButtonY);
    ASSERT_TRUE(waitFor(stopBoxGone()));
    // More than the files in progress could have finished: the run went on.
    ASSERT_TRUE(waitFor([&] { return finishedIn(out) > paused + workers(); })) << s.log();
    s.click(kRunX, kHeaderY);
    ASSERT_TRUE(waitFor(stopBoxShown)) << s.log();
    const std::size_t atStop = finishedIn(out);
    s.click(kYesX, kBoxButtonY);
    ASSERT_TRUE(waitFor(stopBoxGone()));
    if (!waitForRunEnd(s)) {
        s.screenshot("e2e-5-no-end");
        FAIL() << "no summary; outputs " << atStop << " at the stop, " << finishedIn(out) << " now\n" << s.log();
    }
    EXPECT_TRUE(s.running());
    s.settled();
    s.screenshot("e2e-5");

    const std::string log = s.log();
    const auto at = log.find("run: stopped \u2014 ");
    ASSERT_NE(at, std::string::npos) << log;
    std::size_t succeeded = 0, failed = 0, skipped = 0, notProcessed = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at,
                          "run: stopped \u2014 %zu succeeded, %zu failed, %zu skipped, %zu not processed in ",
                          &succeeded, &failed, &skipped, &notProcessed),
              4)
        << log;
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(skipped, 0u);
    // The files in progress at the stop finished and reported; none was begun after it.
    EXPECT_GE(succeeded, atStop);
    EXPECT_LE(succeeded, atStop + workers());
    EXPECT_LT(succeeded + failed + skipped, std::size_t(kPictures));
    EXPECT_EQ(succeeded + failed + skipped + notProcessed, std::size_t(kPictures));
    // Every file on disk is a whole picture the run reported done, and nothing half-written is left.
    const auto written = filesIn(out);
    EXPECT_EQ(written.size(), succeeded);
    for (const auto& file : written) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(file.extension(), ".webp");
        EXPECT_TRUE(before.contains(folder / (file.stem().string() + ".jpg")) ||
                    before.contains(folder / (file.stem().string() + ".png")));
        try {
            const vips::VImage image =
                vips::VImage::new_from_file(file.c_str(), vips::VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
            EXPECT_EQ(image.width(), 800);
            EXPECT_EQ(image.height(), 600);
            (void)image.avg();
        } catch (const vips::VError& error) {
            ADD_FAILURE() << error.what();
        }
    }
    for (const auto& [file, hash] : before) EXPECT_EQ(std::hash<std::string>{}(testsupport::readFile(file)), hash) << file;
    EXPECT_EQ(filesIn(folder).size(), before.size());
    EXPECT_EQ(s.quit(), 0);
}

}  // namespace
}  // namespace pelmor::casabel::endtoend
