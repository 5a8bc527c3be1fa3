#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fmt/format.h>

#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/jpeg/jpegDamage.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/tests/testJpegs.hpp"
#include "testing/childTest.hpp"
#include "testing/hang.hpp"
#include "trellin/async/threadPool.hpp"

// Every wait of a file's worker ends: for the decoder's memory, for a turn at libvips' shared
// text, and when the run is stopped. These run once as built and once with libvips marked
// DF_SYMBOLIC (".symbolicVips"), where a failure in libvips' words is done again alone.

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The job's decoder budget: a quarter of the machine's memory.
std::uint64_t processBudget() { return DecodeBudget::process().limit(); }

std::uint64_t decoderBytesOf(const fs::path& jpeg) {
    const int descriptor = ::open(jpeg.c_str(), O_RDONLY | O_CLOEXEC);
    const std::optional<JpegHeader> header = readJpegHeader(descriptor);
    ::close(descriptor);
    return header ? header->decoderBytes : 0;
}

// A few hundred bytes of progressive JPEG whose frame header claims a side that makes its
// decoder take more than half the budget and no more than all of it: one such file at a time.
std::string claimingMostOfTheBudget(const fs::path& folder, unsigned& side) {
    const std::string small = test::jpegOf(test::photoImage(16, 16), true);
    const fs::path probe = testsupport::writeFile(folder / "probe.jpg", test::claimingSize(small, 8000, 8000));
    const double perPixel = static_cast<double>(decoderBytesOf(probe)) / (8000.0 * 8000.0);
    side = std::min(65500u, static_cast<unsigned>(std::sqrt(0.6 * static_cast<double>(processBudget()) / perPixel)));
    fs::remove(probe);
    return test::claimingSize(small, side, side);
}

// Refuses every image in libvips' own words, before any pixel is computed.
class RefusedStep : public Action {
public:
    std::error_code perform(vips::VImage& image) override {
        try {
            image = image.extract_area(0, 0, image.width() + 1, 1);
        } catch (const vips::VError&) {
            return make_error_code(ErrorCode::OperationFailed);
        }
        return {};
    }
    ActionMeta meta() override { return {"Refused", {}, "", "", ""}; }
    ParamMap params() override { return {}; }
    bool streams(const ImageShape&) const override { return true; }
};

class WebpAction : public Action {
public:
    std::error_code perform(vips::VImage&) override { return {}; }
    ActionMeta meta() override { return {"Convert", {}, "", "", ""}; }
    ParamMap params() override { return {}; }
    std::optional<OutputFormat> outputFormat() const override { return OutputFormat{ImageFormat::WEBP, {}}; }
    bool streams(const ImageShape&) const override { return true; }
};

// Run by the test below in a process of its own, which the hang limit ends if the run does not.
TEST(JobWaitsChild, DISABLED_RunsHugeJpegs) {
    const TempDir dir;
    fs::create_directories(dir / "in");
    unsigned side = 0;
    const std::string jpeg = claimingMostOfTheBudget(dir.path(), side);
    std::vector<fs::path> inputs;
    for (int i = 0; i < 12; ++i) {
        inputs.push_back(testsupport::writeFile(dir / "in" / fmt::format("panorama {}.jpg", i), jpeg));
    }
    const std::uint64_t bytes = decoderBytesOf(inputs.front());
    ASSERT_GT(bytes, processBudget() / 2);
    ASSERT_LE(bytes, processBudget());
    if (side <= 16383) {
        GTEST_SKIP() << "this machine's budget holds no picture beyond WebP's limit";
    }
    struct Row {
        std::string name;
        std::vector<std::unique_ptr<Action>> actions;
        ErrorCode error;
        std::string reason;
    };
    std::vector<Row> rows;
    // Refused in the program's own words.
    rows.push_back({"webp", test::actionList(std::make_unique<WebpAction>()), ErrorCode::SaveFailed,
                    fmt::format("This picture of {} × {} pixels is too large for WebP, which holds at most 16383 × 16383",
                                side, side)});
    // Refused in libvips' words: without capture each file is done again alone.
    rows.push_back(
        {"refused", test::actionList(std::make_unique<RefusedStep>()), ErrorCode::OperationFailed, "Bad extract area"});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test::JobRun run =
            test::runJob(inputs, std::move(row.actions), dir / row.name, ConflictPolicy::Skip, "{name}", 8);
        EXPECT_EQ(run.summary.failed, 12u);
        ASSERT_EQ(run.results.size(), 12u);
        for (const JobFileResult& result : run.results) {
            SCOPED_TRACE(result.input.filename().string());
            EXPECT_EQ(result.error, make_error_code(row.error)) << result.error.message();
            EXPECT_EQ(result.reason, row.reason);
        }
    }
    EXPECT_EQ(DecodeBudget::process().inUse(), 0u);
}

// Twelve JPEGs of a few hundred bytes, each claiming a panorama whose decoder takes more than
// half the memory budget, on eight workers: one file at a time holds that memory, and every file
// fails with its reason, also where libvips' failures are done again alone.
TEST(JobWaits, FilesThatEachTakeMostOfTheMemoryFailWithTheirReasonsAndTheRunEnds) {
    const TempDir dir;
    const testsupport::ChildOutcome child = testsupport::runChildTest(
        testsupport::currentProgram(), "JobWaitsChild.DISABLED_RunsHugeJpegs", dir.path());
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out << child.err;
}

// The inputs of a folder as they are opened, seen through inotify.
class Opened {
public:
    explicit Opened(const fs::path& folder) : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(::inotify_add_watch(watch_, folder.c_str(), IN_OPEN), 0);
    }
    ~Opened() { ::close(watch_); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    // Waits until `count` different files were opened; false at the hang limit.
    bool waitFor(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + testsupport::hangLimit();
        while (names_.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            pollfd entry{watch_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            alignas(inotify_event) char events[4096];
            const ssize_t got = ::read(watch_, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0) {
                    names_.insert(event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return true;
    }

private:
    int watch_;
    std::set<std::string> names_;
};

// While the test holds the whole budget, the files in progress wait for their decoders' memory:
// a stop ends those waits at once, and those files, like the ones not begun, are not reported.
TEST(JobWaits, AStopEndsTheWaitsForMemoryAtOnce) {
    const TempDir dir;
    fs::create_directories(dir / "in");
    const std::string jpeg = test::claimingSize(test::jpegOf(test::photoImage(16, 16), true), 2000, 2000);
    std::vector<fs::path> inputs;
    for (int i = 0; i < 8; ++i) {
        inputs.push_back(testsupport::writeFile(dir / "in" / fmt::format("{}.jpg", i), jpeg));
    }
    ASSERT_GT(decoderBytesOf(inputs.front()), 0u);
    DecodeBudget::Reservation everything = DecodeBudget::process().reserve(processBudget());
    ASSERT_TRUE(everything.held());

    constexpr std::size_t kWorkers = 4;
    std::mutex mutex;
    std::vector<JobFileResult> results;
    std::promise<JobSummary> summary;
    std::future<JobSummary> ended = summary.get_future();
    trellin::ThreadPool pool{kWorkers};
    {
        Opened opened(dir / "in");
        Job job(inputs, {}, dir / "out", "{name}", ConflictPolicy::Skip, pool.poolExecutor());
        job.start(
            [&](JobFileResult result) {
                const std::lock_guard lock(mutex);
                results.push_back(std::move(result));
            },
            [&](JobSummary done) { summary.set_value(done); });
        // Each worker is inside a file, whose decoder's memory it waits for.
        const bool inside = opened.waitFor(kWorkers);
        job.cancel();
        const bool stopped = ended.wait_for(testsupport::hangLimit()) == std::future_status::ready;
        // Only now may the files have their memory, should the stop not have ended their waits.
        everything = {};
        ASSERT_TRUE(inside) << "the workers did not open their files";
        ASSERT_TRUE(stopped) << "the run did not end when stopped";
    }
    const JobSummary done = ended.get();
    EXPECT_EQ(done.succeeded + done.failed + done.skipped, 0u);
    const std::lock_guard lock(mutex);
    EXPECT_TRUE(results.empty()) << results.size() << " files reported, the first " << results.front().input;
}

}  // namespace
}  // namespace pelmor::image
