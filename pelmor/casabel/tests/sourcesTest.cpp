/*
 * Exercises the list of image sources, from adding folders and files to the summaries, previews
 * and path lists read back from it. Scans run on a small thread pool and their results arrive
 * through a queue that the tests run by hand, so a test decides how far a scan has visibly got.
 * The fixture records each report with the summary as it stood at that moment, which allows exact
 * comparison of order and text. Tests that claim nothing more arrives settle the pool and the
 * queue first. One case needs real folder permissions and runs in a child process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pelmor/casabel/data/sources.hpp"
#include "testSupport.hpp"
#include "testing/childTest.hpp"
#include "trellin/async/threadPool.hpp"

namespace pelmor::casabel {
namespace {

using test::makeFile;
using testsupport::TempDir;
namespace fs = std::filesystem;

TEST(SizeText, Boundaries) {
    // The unit is chosen before rounding: 1048575 is still below 1 MB, and 1023.999 KB rounds to
    // "1024.0 KB". TB is the largest unit, so 1024 of them stay in TB.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1024ull * 1024 * 1024 * 1024 * 1024, "1024.0 TB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(formatSize(bytes), text) << bytes;
    }
}

class SourcesTest : public testing::Test {
protected:
    // The members are already built when this body runs, so the callbacks are in place before a
    // test can add anything. The summary is read inside the callback, since by the end of a scan
    // it would show only the final text.
    SourcesTest() {
        sources->onChanged = [this] { ++changes; };
        sources->onEntryUpdated = [this](std::size_t index, SourceUpdateKind kind) {
            reports.push_back({index, kind, sources->summaryText(index)});
        };
    }

    struct Report {
        std::size_t index;
        SourceUpdateKind kind;
        std::string summary;
        bool operator==(const Report&) const = default;
    };

    // Folder of images of 1.5 MB each (sparse files), with a file that is not an image.
    fs::path folderWith(const std::string& name, int images) {
        // Each image has 1536 * 1024 bytes, so 30 of them make the 45.0 MB that several tests
        // expect. readme.txt must never show up in a count or a sum.
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        for (int i = 0; i < images; ++i) {
            makeFile(folder / ("img" + std::to_string(i) + ".jpg"), 1536 * 1024);
        }
        makeFile(folder / "readme.txt", 10);
        return folder;
    }

    std::size_t countOf(std::size_t index, SourceUpdateKind kind) const {
        std::size_t n = 0;
        for (const Report& r : reports) {
            // The comparison counts as 1 or 0, so this adds one for each matching report.
            n += r.index == index && r.kind == kind;
        }
        return n;
    }

    // Size is the last report of a folder scan, after Done, so waiting for it also means that the
    // count is final.
    void runUntilSized(std::size_t index) {
        ui.runUntil([&] { return countOf(index, SourceUpdateKind::Size) > 0; });
    }

    // Needed before a test asserts that a report did not come; without it the check could pass
    // merely because the work was still under way.
    void finishAll() { test::settle(*pool, ui); }

    // Members are destroyed in reverse order: sources goes first, then the pool and the queue
    // whose executors it was given, and the folder on disk last.
    TempDir dir;
    testsupport::UiQueue ui;
    std::unique_ptr<trellin::ThreadPool> pool = std::make_unique<trellin::ThreadPool>(2);
    std::unique_ptr<Sources> sources = std::make_unique<Sources>(pool->poolExecutor(), ui.executor());
    int changes = 0;
    std::vector<Report> reports;
};

using Kind = SourceUpdateKind;

TEST_F(SourcesTest, ReportsAndSummariesOfOneFolderScan) {
    struct Case {
        int images;
        std::vector<Report> reports;
    };
    // Progress comes after every 12 images and once more for the rest: 30 gives 12, 24 and 30. The
    // comparison covers order too, so the single image has its Progress before the Batch, while 30
    // images start with a Batch that still reads "0 images".
    const Case cases[] = {
        {30,
         {{0, Kind::Batch, "0 images"},
          {0, Kind::Progress, "12 images"},
          {0, Kind::Progress, "24 images"},
          {0, Kind::Progress, "30 images"},
          {0, Kind::Done, "30 images"},
          {0, Kind::Size, "30 images \u00B7 45.0 MB"}}},
        {1, {{0, Kind::Progress, "1 image"}, {0, Kind::Batch, "1 image"}, {0, Kind::Done, "1 image"},
             {0, Kind::Size, "1 image \u00B7 1.5 MB"}}},
        {0, {{0, Kind::Batch, "0 images"}, {0, Kind::Done, "0 images"}, {0, Kind::Size, "0 images \u00B7 0 B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.images << " images");
        // From the second case on, clear removes an entry and calls onChanged, so the counters can
        // only be reset after it.
        sources->clear();
        reports.clear();
        changes = 0;
        sources->addFolder(folderWith("f" + std::to_string(c.images), c.images));
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(sources->isScanning());
        // The queue has not run since the folder was added, so the summary is still at zero
        // whatever the workers have found.
        EXPECT_EQ(sources->summaryText(0), "0 images");
        runUntilSized(0);
        EXPECT_EQ(reports, c.reports);
        EXPECT_FALSE(sources->isScanning());
        EXPECT_EQ(sources->collectFiles().size(), static_cast<std::size_t>(c.images));
        // A preview holds at most 12 paths, so 30 images give 12, while 1 and 0 give what there
        // is.
        EXPECT_EQ(sources->previewImages().paths.size(), std::min(c.images, 12));
    }
}

TEST_F(SourcesTest, FileEntries) {
    makeFile(dir / "one.png", 1536);
    // An empty list still calls onChanged, although no entry is added.
    sources->addFiles({});
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(sources->entries().empty());

    // Two files in one call make two entries but a single change. The missing file keeps its
    // entry, with an empty summary, and is passed on to the preview and the run like any other.
    sources->addFiles({dir / "one.png", dir / "missing.jpg"});
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(sources->entries().size(), 2u);
    EXPECT_FALSE(sources->entries()[0].isFolder);
    EXPECT_EQ(sources->summaryText(0), "1.5 KB");
    EXPECT_EQ(sources->summaryText(1), "");
    // An index past the end gives an empty text.
    EXPECT_EQ(sources->summaryText(2), "");
    const SourcePreview preview = sources->previewImages();
    EXPECT_EQ(preview.total, 2u);
    EXPECT_EQ(preview.paths, (std::vector<fs::path>{dir / "one.png", dir / "missing.jpg"}));
    EXPECT_EQ(sources->collectFiles(), preview.paths);
    EXPECT_FALSE(sources->isScanning());
    // Files are not scanned, so even after everything has settled there is no report.
    finishAll();
    EXPECT_TRUE(reports.empty());
}

TEST_F(SourcesTest, PreviewAndRunInputsAcrossEntries) {
    const fs::path a = folderWith("a", 14);
    const fs::path b = folderWith("b", 13);
    makeFile(dir / "single.gif");
    sources->addFolder(a);
    sources->addFolder(b);
    sources->addFiles({dir / "single.gif"});
    // Folder a is done, b may still run: b adds nothing until its scan has finished.
    ui.runUntil([&] { return countOf(0, Kind::Done) > 0; });
    // Folder b may already be done as well by the time the queue stops, so the count of 15 is only
    // checked while a scan is still running.
    if (sources->isScanning()) {
        EXPECT_EQ(sources->collectFiles().size(), 14u + 1u);
    }
    runUntilSized(0);
    runUntilSized(1);
    const SourcePreview preview = sources->previewImages();
    EXPECT_EQ(preview.total, 14u + 13u + 1u);
    ASSERT_EQ(preview.paths.size(), 12u);
    // The preview fills up in entry order, and the 14 images of a are enough for all 12 places.
    for (const fs::path& path : preview.paths) {
        EXPECT_EQ(path.parent_path(), a);
    }
    const auto files = sources->collectFiles();
    ASSERT_EQ(files.size(), 28u);
    EXPECT_EQ(files.back(), dir / "single.gif");
}

// The card counts and sums every picture whatever bytes its name is made of, and the run gets
// each path as the folder has it.
TEST_F(SourcesTest, PicturesWhoseNamesAreNoTextAreCountedSummedAndRun) {
    const fs::path folder = dir / "mixed";
    const std::vector<std::pair<fs::path, std::uintmax_t>> pictures = {
        {folder / "caf\xe9.jpg", 1000},
        {folder / "\xff\xfe.png", 2000},
        {folder / "sub" / "\xe9\xe9" / (std::string(240, 'n') + ".webp"), 3000},
        {folder / "plain.gif", 144},
    };
    // Sets are compared because the order in which a scan finds files is not part of the promise.
    // A set would hide a path listed twice, which is why the number of files is checked as well.
    std::set<fs::path> expected;
    for (const auto& [path, size] : pictures) {
        makeFile(path, size);
        expected.insert(path);
    }
    sources->addFolder(folder);
    runUntilSized(0);
    // 1000 + 2000 + 3000 + 144 = 6144 bytes, exactly 6.0 KB.
    EXPECT_EQ(sources->summaryText(0), "4 images \u00B7 6.0 KB");
    const std::vector<fs::path> files = sources->collectFiles();
    EXPECT_EQ(std::set<fs::path>(files.begin(), files.end()), expected);
    EXPECT_EQ(files.size(), expected.size());
}

// A folder large enough that its size is summed in several parts on several workers: the total
// is every file's size, none lost or counted twice (under a kilobyte, the card tells it in bytes).
TEST_F(SourcesTest, SizeOfALargeFolderIsExact) {
    const fs::path folder = dir / "large";
    std::uintmax_t expected = 0;
    for (int i = 0; i < 2600; ++i) {
        // Every third file has one byte: i = 0, 3, up to 2598 makes 867 files and so 867 bytes.
        // That stays below 1024, where the summary would start to round and could hide a small
        // error.
        const std::uintmax_t size = i % 3 == 0 ? 1 : 0;
        makeFile(folder / ("s" + std::to_string(i / 300)) / ("img" + std::to_string(i) + ".png"), size);
        expected += size;
    }
    sources->addFolder(folder);
    runUntilSized(0);
    ASSERT_EQ(expected, 867u);
    EXPECT_EQ(sources->summaryText(0), "2600 images \u00B7 867 B");
    // Checked again once all work has settled, so that a second Size arriving late would be
    // noticed.
    EXPECT_EQ(countOf(0, Kind::Size), 1u);
    finishAll();
    EXPECT_EQ(countOf(0, Kind::Size), 1u);
}

TEST_F(SourcesTest, SameFolderTwiceIsScannedTwice) {
    const fs::path a = folderWith("a", 3);
    sources->addFolder(a);
    sources->addFolder(a);
    runUntilSized(0);
    runUntilSized(1);
    EXPECT_EQ(sources->entries().size(), 2u);
    // The list does not merge equal folders: the 3 images are collected once per entry, 6 in all.
    EXPECT_EQ(sources->collectFiles().size(), 6u);
}

TEST_F(SourcesTest, RestartWhileScanningDropsTheOldScan) {
    const fs::path top = folderWith("top", 30);
    makeFile(top / "sub/extra.png");
    sources->addFolder(top);
    // Stops at the first Batch, with the rest of the old scan's reports still to come, so that the
    // restart has something to drop.
    ui.runUntil([&] { return countOf(0, Kind::Batch) > 0; });
    sources->setRecursive(0, false);
    EXPECT_EQ(sources->summaryText(0), "0 images");
    EXPECT_TRUE(sources->previewImages().paths.empty());
    EXPECT_FALSE(sources->entries()[0].recursive);
    // Cleared after the restart and before the queue runs again, so whatever is recorded from here
    // on comes after setRecursive.
    reports.clear();
    runUntilSized(0);
    finishAll();
    ASSERT_FALSE(reports.empty());
    // Only the new, non-recursive scan reports: 30 images, never the 31 of the old one.
    EXPECT_EQ(reports.front().kind, Kind::Batch);
    EXPECT_EQ(countOf(0, Kind::Done), 1u);
    EXPECT_EQ(countOf(0, Kind::Size), 1u);
    EXPECT_EQ(sources->summaryText(0), "30 images \u00B7 45.0 MB");
    sources->setRecursive(5, true);  // out of range: nothing
}

TEST_F(SourcesTest, RemovingAnEarlierEntryShiftsLaterReports) {
    const fs::path a = folderWith("a", 2);
    const fs::path b = folderWith("b", 30);
    sources->addFolder(a);
    sources->addFolder(b);
    sources->remove(0);
    // Two additions and one removal.
    EXPECT_EQ(changes, 3);
    reports.clear();
    // Index 0 now means folder b, although its scan was started when b stood at index 1.
    runUntilSized(0);
    finishAll();
    for (const Report& r : reports) {
        EXPECT_EQ(r.index, 0u);
    }
    EXPECT_EQ(sources->summaryText(0), "30 images \u00B7 45.0 MB");
    sources->remove(7);  // out of range: nothing
    EXPECT_EQ(changes, 3);
}

TEST_F(SourcesTest, RemovedBetweenDoneAndSizeGetsNoSize) {
    sources->addFolder(folderWith("a", 5));
    // Returns as soon as Done is recorded, before the Size that follows it, and so hits the gap
    // between the two.
    ui.runUntil([&] { return countOf(0, Kind::Done) > 0; });
    sources->remove(0);
    finishAll();
    EXPECT_EQ(countOf(0, Kind::Size), 0u);
}

TEST_F(SourcesTest, ClearCallsBackOnlyWhenSomethingWasRemoved) {
    sources->clear();
    EXPECT_EQ(changes, 0);
    sources->addFolder(folderWith("a", 20));
    sources->addFiles({dir / "a/img0.jpg"});
    sources->clear();
    // addFolder, addFiles and the second clear make 3; the first clear found an empty list and
    // stayed silent.
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(sources->entries().empty());
    finishAll();
    EXPECT_TRUE(reports.empty());
}

TEST_F(SourcesTest, DestroyedListReceivesNothing) {
    sources->addFolder(folderWith("a", 30));
    sources->addFolder(folderWith("b", 3));
    // The pool and the queue outlive the list, so scans already started can still finish and post
    // their results when there is no list to take them.
    sources.reset();
    finishAll();
    EXPECT_TRUE(reports.empty());
}

TEST_F(SourcesTest, ContainsPath) {
    fs::create_directories(dir / "flat/sub");
    fs::create_directories(dir / "deep/sub");
    fs::create_directories(dir / "pics");
    fs::create_directories(dir / "pics2");
    makeFile(dir / "file.jpg");
    sources->addFolder(dir / "flat");
    // Without recursion the folder covers itself but not "flat/sub"; the folders added after it
    // keep the default and cover all that lies below them.
    sources->setRecursive(0, false);
    sources->addFolder(dir / "deep");
    sources->addFolder(dir / "pics");
    sources->addFiles({dir / "file.jpg"});

    // The path need not exist, as "deep/not/yet/there" shows. Whole path components are compared,
    // so "pics" does not cover "pics2". A file entry does not count as containing its own path,
    // nor does a folder cover its parent.
    const std::pair<fs::path, bool> cases[] = {
        {dir / "flat", true},
        {dir / "flat/", true},
        {dir / "flat/sub", false},
        {dir / "deep/sub", true},
        {dir / "deep/not/yet/there", true},
        {dir / "deep/sub/../sub", true},
        {dir / "pics", true},
        {dir / "pics2", false},
        {dir / "file.jpg", false},
        {dir.path(), false},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(sources->containsPath(path), expected) << path;
    }
    finishAll();
}

// The child half: a fresh process (forking the many-threaded test process could inherit a lock
// another thread held) that gives up root where it has it, so folder permissions hold.
TEST(SourcesChild, DISABLED_CardOfAFolderWithAnUnreadableSubfolder) {
    // The parent test passes the folder in through the environment, and without it there is
    // nothing to scan.
    const char* folder = std::getenv("PELMOR_TEST_FOLDER");
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(testsupport::giveUpRoot());
    testsupport::UiQueue childUi;
    trellin::ThreadPool childPool(1);
    Sources list(childPool.poolExecutor(), childUi.executor());
    bool sized = false;
    list.onEntryUpdated = [&](std::size_t, SourceUpdateKind kind) { sized = sized || kind == Kind::Size; };
    list.addFolder(folder);
    childUi.runUntil([&] { return sized; });
    const std::string text = list.summaryText(0);
    // Only the start and the end of the text are checked, which leaves the size in the middle
    // open.
    EXPECT_TRUE(text.starts_with("1 image \u00B7 ")) << text;
    EXPECT_TRUE(text.ends_with(" \u00B7 some folders could not be read")) << text;
}

TEST_F(SourcesTest, CardTellsOfFoldersThatCouldNotBeRead) {
    makeFile(dir / "a.jpg");
    makeFile(dir / "locked/b.jpg");
    // Permissions go last, since b.jpg has to be created inside the folder first. The child then
    // counts a.jpg alone and must mention the folder it could not enter.
    fs::permissions(dir / "locked", fs::perms::none);
    const auto child =
        testsupport::runChildTest(testsupport::currentProgram(), "SourcesChild.DISABLED_CardOfAFolderWithAnUnreadableSubfolder",
                                  dir.path(), {"PELMOR_TEST_FOLDER=" + dir.path().string()});
    // The child's own checks reach this test only through its exit code, so its output is added to
    // the failure message.
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
}

}  // namespace
}  // namespace pelmor::casabel
