/*
 * Checks the folder scan that walks on a thread pool and reports through callbacks on a UI
 * executor. The fixture supplies a temporary folder, a pool and a UI queue that runs only when a
 * test tells it to, so a test can cancel, relaunch or destroy a scan while results are still
 * waiting for delivery. The recorder turns each callback into a short string, and tests compare
 * the whole sequence, which checks order, counts and absence at once. Where nothing more may
 * arrive, finishAll comes before the comparison.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "pelmor/casabel/data/inputScan.hpp"
#include "testSupport.hpp"
#include "trellin/async/threadPool.hpp"

namespace pelmor::casabel {
namespace {

using test::makeFile;
using testsupport::TempDir;
namespace fs = std::filesystem;

// One scan with its callbacks recorded as "first:N", "progress:N" and "done:N", plus what the
// scan looked like when done arrived.
struct Recorder {
    std::vector<std::string> events;
    std::vector<fs::path> firstBatch;
    bool done = false;
    // Kept apart from done because the total size arrives later; a test that wants it must wait
    // for this flag.
    bool sized = false;
    // Starts as true so that a done callback that never came fails the check just like one that
    // came while the scan still counted as running.
    bool runningAtDone = true;
    std::size_t pathsAtDone = 0;

    // The callbacks hold the recorder's address and a reference to the scan, so both must exist
    // whenever the queue may still deliver to them. A callback that is switched off is passed as
    // an empty function, which the scan has to accept.
    void launch(InputScan& scan, const fs::path& root, bool withProgress = true, bool withSizes = false) {
        scan.launch(
            root,
            [this](std::vector<fs::path> paths) {
                // The size is noted before the paths are moved away.
                events.push_back("first:" + std::to_string(paths.size()));
                firstBatch = std::move(paths);
            },
            [this, &scan](std::size_t count) {
                events.push_back("done:" + std::to_string(count));
                done = true;
                // Sampled inside the callback, since the state after the wait would not show
                // whether the scan had already stopped and filled its list when done was
                // delivered.
                runningAtDone = scan.isRunning();
                pathsAtDone = scan.paths().size();
            },
            withProgress ? InputScan::CountCallback([this](std::size_t count) {
                events.push_back("progress:" + std::to_string(count));
            })
                         : InputScan::CountCallback(),
            withSizes ? InputScan::SizeCallback([this](std::uint64_t total) {
                events.push_back("size:" + std::to_string(total));
                sized = true;
            })
                      : InputScan::SizeCallback());
    }
};

// The text file must never be counted, so each expected number also proves that other files are
// skipped. It also gives the case with no images a file of its own.
void fillFolder(const fs::path& folder, int images) {
    for (int i = 0; i < images; ++i) {
        makeFile(folder / ("img" + std::to_string(i) + ".jpg"));
    }
    makeFile(folder / "notes.txt");
}

class InputScanTest : public testing::Test {
protected:
    InputScanOptions options(bool recursive = true) {
        InputScanOptions chosen;
        chosen.recursive = recursive;
        // The expected events follow from this size: 30 images make batches of 12, 12 and 6.
        chosen.batchSize = 12;
        return chosen;
    }

    // Lets every walk end and runs what it posted to the UI thread.
    void finishAll() { test::settle(*pool, ui); }

    TempDir dir;
    testsupport::UiQueue ui;
    // Declared last and so destroyed first, before the queue and the folder its walks use. It is a
    // pointer so that a test can swap in a pool with one worker.
    std::unique_ptr<trellin::ThreadPool> pool = std::make_unique<trellin::ThreadPool>(2);
};

TEST_F(InputScanTest, CallbackOrderByNumberOfImages) {
    struct Case {
        int images;
        std::vector<std::string> events;
    };
    // Progress counts are running totals. With 12 images the full batch is also the end, so no
    // second progress follows. With 5 the batch never fills and the first paths are handed over
    // only at the end, after the progress. An empty folder reports no progress but still delivers
    // an empty first batch.
    const Case cases[] = {
        {30, {"first:12", "progress:12", "progress:24", "progress:30", "done:30"}},
        {12, {"first:12", "progress:12", "done:12"}},
        {5, {"progress:5", "first:5", "done:5"}},
        {0, {"first:0", "done:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.images << " images");
        const fs::path folder = dir / std::to_string(c.images);
        fillFolder(folder, c.images);
        InputScan scan(options(), pool->poolExecutor(), ui.executor());
        Recorder recorder;
        recorder.launch(scan, folder);
        EXPECT_TRUE(scan.isRunning());
        ui.runUntil([&] { return recorder.done; });
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_FALSE(recorder.runningAtDone);
        EXPECT_EQ(recorder.pathsAtDone, static_cast<std::size_t>(c.images));
        // The first batch holds the first paths in the walk's order.
        ASSERT_LE(recorder.firstBatch.size(), scan.paths().size());
        // std::equal reads as many elements from the full list as the first batch has, which is
        // why the size check above must stop the test.
        EXPECT_TRUE(std::equal(recorder.firstBatch.begin(), recorder.firstBatch.end(), scan.paths().begin()));
    }
}

// With an interval, a batch is reported only once the interval has passed since the last
// report; the count held back at the end is still reported, so the last one is the total. The
// clock moves 5 ms per batch of 12, the interval is 16 ms: batch 1 (at 0 ms), batch 5 (at 20 ms),
// batch 9 (at 40 ms) are due.
TEST_F(InputScanTest, ProgressWithAnIntervalSkipsBatchesButEndsWithTheTotal) {
    struct Case {
        int images;
        std::vector<std::string> events;
    };
    // With 90 images the totals 72 and 84 fall at 25 and 30 ms, within 16 ms of the report at 20
    // ms, and are skipped; the last 90 still comes out as the total.
    const Case cases[] = {
        {100, {"first:12", "progress:12", "progress:60", "progress:100", "done:100"}},
        {90, {"first:12", "progress:12", "progress:60", "progress:90", "done:90"}},
        {5, {"progress:5", "first:5", "done:5"}},
        {0, {"first:0", "done:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.images << " images");
        const fs::path folder = dir / ("interval" + std::to_string(c.images));
        fillFolder(folder, c.images);
        InputScanOptions paced = options();
        paced.progressInterval = std::chrono::milliseconds(16);
        // The counter is shared, so copies of the clock go on counting together. Each reading
        // moves time by 5 ms, which makes the result independent of the machine's speed.
        auto ticks = std::make_shared<int>(0);
        paced.clock = [ticks] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(5 * (*ticks)++)); };
        InputScan scan(paced, pool->poolExecutor(), ui.executor());
        Recorder recorder;
        recorder.launch(scan, folder);
        ui.runUntil([&] { return recorder.done; });
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_EQ(scan.paths().size(), static_cast<std::size_t>(c.images));
    }
}

// A finished scan's list is shared, not copied; a later scan replaces it and leaves the shared
// one as it was.
TEST_F(InputScanTest, SharedPathsOutliveARelaunch) {
    fillFolder(dir / "a", 3);
    fillFolder(dir / "b", 2);
    InputScan scan(options(), pool->poolExecutor(), ui.executor());
    Recorder first;
    first.launch(scan, dir / "a");
    ui.runUntil([&] { return first.done; });
    const auto shared = scan.sharedPaths();
    // The same address, so a large list is handed on without a copy.
    EXPECT_EQ(shared.get(), &scan.paths());
    Recorder second;
    second.launch(scan, dir / "b");
    ui.runUntil([&] { return second.done; });
    EXPECT_EQ(shared->size(), 3u);
    EXPECT_EQ(scan.paths().size(), 2u);
}

// The sizes are summed in parts while the walk goes on; their exact total arrives once, after
// the end, and a scan relaunched before its total arrived never reports one.
TEST_F(InputScanTest, SizesArriveOnceAfterTheEnd) {
    // Every third file holds one byte, so 2500 files add up to 834. They are spread over ten
    // folders of 250.
    std::uintmax_t expected = 0;
    for (int i = 0; i < 2500; ++i) {
        const std::uintmax_t size = i % 3 == 0 ? 1 : 0;
        makeFile(dir / "big" / ("s" + std::to_string(i / 250)) / ("img" + std::to_string(i) + ".jpg"), size);
        expected += size;
    }
    // A link counts its target's size; a folder with a picture's name is no picture.
    makeFile(dir / "small/a.png", 7);
    fs::create_symlink(dir / "small/a.png", dir / "small/link.png");
    fs::create_directories(dir / "small/folder.png");
    InputScan scan(options(), pool->poolExecutor(), ui.executor());
    Recorder recorder;
    recorder.launch(scan, dir / "big", false, true);
    ui.runUntil([&] { return recorder.sized; });
    // Waiting for the first total alone would miss a second one; this lets a repeated report show
    // up in the events.
    finishAll();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"first:12", "done:2500", "size:" + std::to_string(expected)}));

    Recorder dropped;
    // The queue does not run between the two launches, so the first one is replaced before it
    // could deliver anything.
    dropped.launch(scan, dir / "big", false, true);
    Recorder kept;
    kept.launch(scan, dir / "small", false, true);
    ui.runUntil([&] { return kept.sized; });
    finishAll();
    EXPECT_TRUE(dropped.events.empty());
    // The picture and the link to it count 7 bytes each, giving 14, and the folder named like a
    // picture is missing from the count of 2.
    EXPECT_EQ(kept.events, (std::vector<std::string>{"first:2", "done:2", "size:14"}));
}

TEST_F(InputScanTest, RecursiveFlagDecidesOnSubfolders) {
    makeFile(dir / "top.png");
    makeFile(dir / "a/b/c/deep.webp");
    // The folder x.jpg is not a picture itself but is entered when recursive, which makes 3 paths
    // instead of 1.
    makeFile(dir / "x.jpg/inside.gif");
    for (const bool recursive : {false, true}) {
        InputScan scan(options(recursive), pool->poolExecutor(), ui.executor());
        Recorder recorder;
        recorder.launch(scan, dir.path());
        ui.runUntil([&] { return recorder.done; });
        EXPECT_EQ(scan.paths().size(), recursive ? 3u : 1u);
    }
}

TEST_F(InputScanTest, CancelRightAfterLaunchDeliversNothing) {
    fillFolder(dir.path(), 30);
    InputScan scan(options(), pool->poolExecutor(), ui.executor());
    Recorder recorder;
    recorder.launch(scan, dir.path());
    // The walk may be anywhere between not started and finished here; nothing may be delivered in
    // either case.
    scan.cancel();
    EXPECT_FALSE(scan.isRunning());
    finishAll();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(scan.paths().empty());
    scan.cancel();  // harmless again
}

TEST_F(InputScanTest, CancelAfterTheFirstBatchKeepsThePreviousPaths) {
    fillFolder(dir.path(), 30);
    InputScan scan(options(), pool->poolExecutor(), ui.executor());
    Recorder first;
    first.launch(scan, dir.path());
    ui.runUntil([&] { return first.done; });

    Recorder second;
    second.launch(scan, dir.path());
    // Stops at the first event, so the cancel lands in the middle of the deliveries.
    ui.runUntil([&] { return !second.events.empty(); });
    ASSERT_EQ(second.events, std::vector<std::string>{"first:12"});
    scan.cancel();
    finishAll();
    EXPECT_EQ(second.events, std::vector<std::string>{"first:12"});
    // The earlier scan's list stays whole: it is neither cleared by the new launch nor cut to the
    // 12 paths already delivered.
    EXPECT_EQ(scan.paths().size(), 30u);
    EXPECT_FALSE(scan.isRunning());
}

TEST_F(InputScanTest, RelaunchSilencesResultsAlreadyPosted) {
    fillFolder(dir / "old", 30);
    fillFolder(dir / "new", 5);
    // One worker: once the marker has run, the first walk has posted all of its results.
    pool = std::make_unique<trellin::ThreadPool>(1);
    InputScan scan(options(), pool->poolExecutor(), ui.executor());
    Recorder first;
    first.launch(scan, dir / "old");
    std::promise<void> marker;
    boost::asio::post(pool->poolExecutor(), [&marker] { marker.set_value(); });
    // Only the worker has been waited for. The UI queue has not run, so the old results are
    // already posted when the second launch happens and must be dropped on delivery.
    marker.get_future().wait();

    Recorder second;
    second.launch(scan, dir / "new");
    ui.runUntil([&] { return second.done; });
    finishAll();
    EXPECT_TRUE(first.events.empty());
    EXPECT_EQ(second.events, (std::vector<std::string>{"progress:5", "first:5", "done:5"}));
    EXPECT_EQ(scan.paths().size(), 5u);
}

TEST_F(InputScanTest, DestroyedScanReceivesNothing) {
    fillFolder(dir.path(), 30);
    Recorder recorder;
    {
        // The scan ends with this block while its walk may still be running or have results
        // queued.
        InputScan scan(options(), pool->poolExecutor(), ui.executor());
        recorder.launch(scan, dir.path());
    }
    finishAll();
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(InputScanTest, EmptyProgressCallback) {
    fillFolder(dir.path(), 30);
    InputScan scan(options(), pool->poolExecutor(), ui.executor());
    Recorder recorder;
    recorder.launch(scan, dir.path(), false);
    ui.runUntil([&] { return recorder.done; });
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"first:12", "done:30"}));
}

TEST_F(InputScanTest, MissingFolderFinishesEmpty) {
    const test::LogCapture log;
    InputScan scan(options(), pool->poolExecutor(), ui.executor());
    Recorder recorder;
    recorder.launch(scan, dir / "absent");
    ui.runUntil([&] { return recorder.done; });
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"first:0", "done:0"}));
    // The problem is logged once, by the scanner below, and the scan does not repeat it; to the
    // caller a missing folder looks like an empty one.
    EXPECT_EQ(log.linesContaining("DirectoryScanner::scan: ").size(), 1u);
    EXPECT_TRUE(log.linesContaining("InputScan::scan: ").empty());
}

TEST_F(InputScanTest, FolderRemovedWhileScanning) {
    for (int i = 0; i < 40; ++i) {
        makeFile(dir / "sub" / ("img" + std::to_string(i) + ".jpg"));
    }
    InputScan scan(options(), pool->poolExecutor(), ui.executor());
    Recorder recorder;
    recorder.launch(scan, dir.path());
    // Races with the walk on purpose, so no fixed count can be expected. The checks only ask that
    // the scan ends and that its last event agrees with its list.
    fs::remove_all(dir / "sub");
    ui.runUntil([&] { return recorder.done; });
    // However far the walk got, the scan finishes and reports what it handed over.
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back(), "done:" + std::to_string(scan.paths().size()));
    EXPECT_FALSE(scan.isRunning());
}

TEST_F(InputScanTest, EngineTemporariesAndBareSuffixesAreNoPictures) {
    makeFile(dir / "a.jpg");
    makeFile(dir / ".pelmor-0123456789abcdef.part.jpg");
    makeFile(dir / "sub/.pelmor-1a2b3c4d-7.part.png");
    // These two names come close to a temporary but are pictures: the first has no ".part." and in
    // the second ".part" is merely the start of a longer word.
    makeFile(dir / "sub/.pelmor-trip.png");
    makeFile(dir / "sub/.pelmor-0.partition-notes.png");
    // A name that is only a suffix has no stem for an output; one with a stem, hidden or not, does.
    makeFile(dir / ".png");
    makeFile(dir / "sub/.JPEG");
    makeFile(dir / "..png");
    makeFile(dir / ".beach.png");
    InputScan scan(options(), pool->poolExecutor(), ui.executor());
    Recorder recorder;
    recorder.launch(scan, dir.path());
    ui.runUntil([&] { return recorder.done; });
    // Compared as sets, since the order of the walk does not matter here. Of the nine files made,
    // five remain.
    std::set<fs::path> found(scan.paths().begin(), scan.paths().end());
    const std::set<fs::path> pictures{dir / "a.jpg", dir / "sub/.pelmor-trip.png",
                                      dir / "sub/.pelmor-0.partition-notes.png", dir / "..png", dir / ".beach.png"};
    EXPECT_EQ(found, pictures);
}

}  // namespace
}  // namespace pelmor::casabel
