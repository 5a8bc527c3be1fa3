#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/temporaryFile.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/systemCalls/systemCallShim.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "trellin/async/threadPool.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// What reaches the disk, seen through the system calls the shim records and fails.
class SavedToDiskTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(shim.loaded()) << "the test runs with the system call shim preloaded"; }

    std::vector<fs::path> inputs(int count) {
        std::vector<fs::path> paths;
        fs::create_directories(dir / "in");
        for (int i = 0; i < count; ++i) {
            paths.push_back(test::writeImage(dir / "in" / ("p" + std::to_string(i) + ".png")));
        }
        return paths;
    }

    // A whole run, with "reported NAME" in the shim's log as each file's result arrives.
    test::JobRun run(std::vector<fs::path> files, const fs::path& out, ConflictPolicy policy) {
        test::JobRun result;
        std::mutex mutex;
        std::promise<JobSummary> summary;
        {
            trellin::ThreadPool pool{2};
            Job job(std::move(files), {}, out, "{name}", policy, pool.poolExecutor());
            job.start(
                [&](JobFileResult file) {
                    shim.note("reported " + file.output.filename().string());
                    std::lock_guard lock(mutex);
                    result.results.push_back(std::move(file));
                },
                [&](JobSummary done) { summary.set_value(done); });
            result.summary = summary.get_future().get();
        }
        return result;
    }

    static std::set<std::string> temporariesIn(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with(".pelmor-")) names.insert(entry.path().filename());
        }
        return names;
    }

    test::SystemCallShim shim;
    TempDir dir;
};

TEST_F(SavedToDiskTest, AFailingFlushFailsTheFileWithTheSystemsReasonAndLeavesNoTemporary) {
    struct Case {
        int fileError;
        int folderError;
        // The folder is flushed after the move: by then the original is replaced.
        bool originalKept;
    };
    const Case cases[] = {{EIO, 0, true}, {EDQUOT, 0, true}, {0, EIO, false}};
    const std::vector<fs::path> files = inputs(1);
    int n = 0;
    for (const Case& c : cases) {
        const std::string cause = std::strerror(c.fileError != 0 ? c.fileError : c.folderError);
        SCOPED_TRACE(cause + (c.fileError != 0 ? " flushing the file" : " flushing the folder"));
        const fs::path out = dir / ("out" + std::to_string(n++));
        fs::create_directories(out);
        testsupport::writeFile(out / "p0.png", "the original");
        shim.failFsync(c.fileError, c.folderError);
        const test::JobRun done = run(files, out, ConflictPolicy::Overwrite);
        shim.failFsync(0, 0);
        ASSERT_EQ(done.results.size(), 1u);
        EXPECT_EQ(done.summary.failed, 1u);
        EXPECT_EQ(done.results[0].error, make_error_code(ErrorCode::SaveFailed));
        EXPECT_NE(done.results[0].reason.find(cause), std::string::npos) << done.results[0].reason;
        if (c.originalKept) {
            EXPECT_TRUE(testsupport::readFile(out / "p0.png") == "the original") << "the original was replaced";
        } else {
            EXPECT_TRUE(loadImage(out / "p0.png"));
        }
        EXPECT_EQ(temporariesIn(out), std::set<std::string>{});
    }
}

// Each file is flushed under its temporary name, then takes its name, then the folder is flushed,
// all before its result is reported.
TEST_F(SavedToDiskTest, TheFileIsFlushedBeforeItTakesItsNameAndTheFolderAfterBeforeTheResult) {
    const fs::path out = dir / "out";
    fs::create_directories(out);
    const fs::path folder = fs::canonical(out);
    const test::JobRun done = run(inputs(3), out, ConflictPolicy::Rename);
    ASSERT_EQ(done.summary.succeeded, 3u);
    const std::vector<std::string> log = shim.log();
    auto at = [&](const std::string& line, std::size_t from = 0) {
        const auto found = std::find(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end(), line);
        return static_cast<std::size_t>(found - log.begin());
    };
    for (const JobFileResult& result : done.results) {
        const std::string name = result.output.filename();
        SCOPED_TRACE(name);
        const auto moved = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.starts_with("rename ") && line.ends_with(" " + name);
        });
        ASSERT_NE(moved, log.end()) << testing::PrintToString(log);
        const std::size_t move = static_cast<std::size_t>(moved - log.begin());
        const std::string temporary = moved->substr(7, moved->size() - 8 - name.size());
        EXPECT_TRUE(isTemporaryName(temporary)) << temporary;
        const std::size_t reported = at("reported " + name);
        ASSERT_LT(reported, log.size()) << testing::PrintToString(log);
        EXPECT_LT(at("fsync " + (folder / temporary).string()), move) << testing::PrintToString(log);
        EXPECT_LT(at("fsync-folder " + folder.string(), move), reported) << testing::PrintToString(log);
    }
}

// A share without its lock service: every lock fails, every file still saves, and what the sweep
// cannot judge (a temporary of an earlier run) stays.
TEST_F(SavedToDiskTest, WhereLocksFailEveryFileSavesAndNoTemporaryOfTheRunStays) {
    const std::vector<fs::path> files = inputs(4);
    const std::string leftover = ".pelmor-0123456789abcdef.part.png";
    for (const int error : {ENOLCK, EOPNOTSUPP}) {
        SCOPED_TRACE(std::strerror(error));
        const fs::path out = dir / ("out" + std::to_string(error));
        fs::create_directories(out);
        testsupport::writeFile(out / leftover, "");
        shim.failFlock(error);
        const test::JobRun done = run(files, out, ConflictPolicy::Rename);
        shim.failFlock(0);
        EXPECT_EQ(done.summary.succeeded, 4u);
        for (const JobFileResult& result : done.results) {
            EXPECT_FALSE(result.error) << result.reason;
            EXPECT_TRUE(loadImage(result.output)) << result.output;
        }
        EXPECT_EQ(temporariesIn(out), std::set<std::string>{leftover});
    }
}

}  // namespace
}  // namespace pelmor::image
