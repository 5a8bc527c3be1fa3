#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "pelmor/image/actions/autoOrientAction.hpp"
#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/tests/testJpegs.hpp"
#include "testing/childTest.hpp"
#include "testing/fileSizeLimit.hpp"
#include "testing/hang.hpp"
#include "trellin/async/threadPool.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::error_code code(ErrorCode value) {
    return make_error_code(value);
}

// Replaces the image by its negative, so that outputs differ from inputs.
class InvertAction : public Action {
public:
    std::error_code perform(vips::VImage& image) override {
        image = image.invert();
        return {};
    }
    ActionMeta meta() override { return {"Invert", {}, "invert", "", "Adjust"}; }
    ParamMap params() override { return {}; }
};

// Fails on images of one width.
class FailOnWidthAction : public Action {
public:
    explicit FailOnWidthAction(int width) : width_(width) {}
    std::error_code perform(vips::VImage& image) override {
        return image.width() == width_ ? code(ErrorCode::OperationFailed) : std::error_code{};
    }
    ActionMeta meta() override { return {"Fail", {}, "", "", ""}; }
    ParamMap params() override { return {}; }

private:
    int width_;
};

class ThrowingAction : public Action {
public:
    std::error_code perform(vips::VImage&) override { throw std::runtime_error("boom"); }
    ActionMeta meta() override { return {"Throw", {}, "", "", ""}; }
    ParamMap params() override { return {}; }
};

using FormatAction = test::FormatOnlyAction;

// Holds the first image it sees until released, so a test can act while a file is in progress.
class GateAction : public Action {
public:
    struct Gate {
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> first{true};
    };
    explicit GateAction(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    std::error_code perform(vips::VImage&) override {
        if (gate_->first.exchange(false)) {
            gate_->entered.set_value();
            gate_->released.wait();
        }
        return {};
    }
    ActionMeta meta() override { return {"Gate", {}, "", "", ""}; }
    ParamMap params() override { return {}; }

private:
    std::shared_ptr<Gate> gate_;
};

// Returns once every task posted before it has run (on a one-thread pool: in order).
void drain(trellin::ThreadPool& pool) {
    std::promise<void> done;
    boost::asio::post(pool.poolExecutor(), [&] { done.set_value(); });
    done.get_future().wait();
}

// Says that it streams, but turns the image, which reads it out of order.
class TurningAction : public Action {
public:
    std::error_code perform(vips::VImage& image) override {
        image = image.rot90();
        return {};
    }
    ActionMeta meta() override { return {"Crop", {}, "", "", ""}; }
    ParamMap params() override { return {}; }
    bool streams(const ImageShape&) const override { return true; }
};

// Records how the job read the file: the shape it was asked to shrink for, the image it was
// given and whether that image streams.
class ProbeAction : public Action {
public:
    struct Seen {
        std::mutex mutex;
        ImageShape askedToShrink;
        int width = 0;
        int height = 0;
        bool sequential = false;
        int performs = 0;
    };
    ProbeAction(std::shared_ptr<Seen> seen, std::string name, bool streams, int shrink)
        : seen_(std::move(seen)), name_(std::move(name)), streams_(streams), shrink_(shrink) {}
    std::error_code perform(vips::VImage& image) override {
        std::lock_guard lock(seen_->mutex);
        seen_->width = image.width();
        seen_->height = image.height();
        seen_->sequential = vips_image_get_typeof(image.get_image(), VIPS_META_SEQUENTIAL) != 0;
        ++seen_->performs;
        return {};
    }
    ActionMeta meta() override { return {name_, {}, "", "", ""}; }
    ParamMap params() override { return {}; }
    bool streams(const ImageShape&) const override { return streams_; }
    int loadShrink(int width, int height) const override {
        std::lock_guard lock(seen_->mutex);
        seen_->askedToShrink = ImageShape{width, height, 0};
        return shrink_;
    }

private:
    std::shared_ptr<Seen> seen_;
    std::string name_;
    bool streams_;
    int shrink_;
};

template <class... Actions>
std::vector<std::unique_ptr<Action>> pipeline(std::unique_ptr<Actions>... actions) {
    std::vector<std::unique_ptr<Action>> list;
    (list.push_back(std::move(actions)), ...);
    return list;
}

// Collects what a job reports; wait() returns once the summary arrived.
class Recorder {
public:
    Job::FileCallback fileCallback() {
        return [this](JobFileResult result) {
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(result));
            changed_.notify_all();
        };
    }
    Job::SummaryCallback summaryCallback() {
        return [this](JobSummary summary) {
            std::lock_guard lock(mutex_);
            summary_ = summary;
            ++summaries_;
            summaryThread_ = std::this_thread::get_id();
            changed_.notify_all();
        };
    }
    JobSummary wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return summaries_ > 0; });
        return *summary_;
    }
    void waitForResults(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return results_.size() >= count; });
    }
    // False when the deadline passed first.
    bool waitForResultsUntil(std::size_t count, std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        return changed_.wait_until(lock, deadline, [&] { return results_.size() >= count; });
    }
    std::vector<JobFileResult> results() {
        std::lock_guard lock(mutex_);
        return results_;
    }
    JobFileResult resultFor(const fs::path& input) {
        std::lock_guard lock(mutex_);
        for (const auto& result : results_) {
            if (result.input == input) {
                return result;
            }
        }
        ADD_FAILURE() << "no result for " << input;
        return {};
    }
    int summaries() {
        std::lock_guard lock(mutex_);
        return summaries_;
    }
    std::thread::id summaryThread() {
        std::lock_guard lock(mutex_);
        return summaryThread_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<JobFileResult> results_;
    std::optional<JobSummary> summary_;
    int summaries_ = 0;
    std::thread::id summaryThread_;
};

class JobTest : public ::testing::Test {
protected:
    fs::path input(const std::string& name, int width = 16) {
        const fs::path path = dir / "in" / name;
        fs::create_directories(path.parent_path());
        return test::writeImage(path, width);
    }
    std::set<std::string> outputNames() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(out)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    JobSummary run(Job& job) {
        job.start(recorder.fileCallback(), recorder.summaryCallback());
        return recorder.wait();
    }
    // Each form a JPEG of its own in "in", run to PNG twice: streamed from loader to saver, and
    // decoded whole for a step that reads lines twice; check sees each run's inputs and results.
    template <typename Form, typename Check>
    void runStreamedAndWhole(const std::vector<Form>& forms, Check check) {
        fs::create_directories(dir / "in");
        std::vector<fs::path> inputs;
        for (const Form& form : forms) {
            inputs.push_back(dir / "in" / (form.name + ".jpg"));
            testsupport::writeFile(inputs.back(), form.bytes);
        }
        for (const bool streams : {true, false}) {
            SCOPED_TRACE(streams ? "streamed" : "random access");
            const fs::path output = out / (streams ? "streamed" : "random");
            Recorder runRecorder;
            Job job(inputs,
                    pipeline(std::make_unique<ProbeAction>(std::make_shared<ProbeAction::Seen>(), "Probe", streams, 1),
                             std::make_unique<FormatAction>(OutputFormat{ImageFormat::PNG, {}})),
                    output, "{name}", ConflictPolicy::Skip, pool.poolExecutor());
            job.start(runRecorder.fileCallback(), runRecorder.summaryCallback());
            runRecorder.wait();
            check(streams, output, inputs, runRecorder);
        }
    }
    TempDir dir;
    fs::path out = dir / "out";
    Recorder recorder;
    // Declared last so that its workers are joined before anything they report to goes away.
    trellin::ThreadPool pool{3};
};

void expectSummary(const JobSummary& summary, std::uint64_t succeeded, std::uint64_t failed, std::uint64_t skipped) {
    EXPECT_EQ(summary.succeeded, succeeded);
    EXPECT_EQ(summary.failed, failed);
    EXPECT_EQ(summary.skipped, skipped);
}

TEST_F(JobTest, WritesOneOutputPerInputWithCountersAndFormat) {
    const std::vector<fs::path> inputs{input("a.png"), input("b.png", 20), input("c.png", 24)};
    Job job(inputs, pipeline(std::make_unique<InvertAction>(), std::make_unique<FormatAction>(OutputFormat{ImageFormat::PNG, {}}),
                             std::make_unique<FormatAction>(OutputFormat{ImageFormat::WEBP, {80, true, {}}})),
            out, "{name}_{counter}-{width}", ConflictPolicy::Skip, pool.poolExecutor());
    expectSummary(run(job), 3, 0, 0);
    EXPECT_EQ(outputNames(), (std::set<std::string>{"a_1-16.webp", "b_2-20.webp", "c_3-24.webp"}));
    EXPECT_EQ(recorder.resultFor(inputs[1]).output, out / "b_2-20.webp");
    // Lossless WebP of the inverted input: the last format's options applied.
    auto written = loadImage(out / "a_1-16.webp");
    ASSERT_TRUE(written);
    EXPECT_EQ(((*written).cast(VIPS_FORMAT_FLOAT) - test::makeImage(16, 12).invert()).abs().max(), 0.0);
    EXPECT_EQ(job.state(), JobState::Finished);
}

TEST_F(JobTest, EmptyJobReportsAtOnceOnTheCallingThread) {
    Job job({}, {}, out, "{name}", ConflictPolicy::Skip, pool.poolExecutor());
    job.start(recorder.fileCallback(), recorder.summaryCallback());
    EXPECT_EQ(recorder.summaries(), 1);
    EXPECT_EQ(recorder.summaryThread(), std::this_thread::get_id());
    expectSummary(recorder.wait(), 0, 0, 0);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(job.state(), JobState::Finished);

    Recorder second;
    job.start(second.fileCallback(), second.summaryCallback());
    EXPECT_EQ(second.summaries(), 0);
}

TEST_F(JobTest, SkipReportsTakenNamesWithoutLoading) {
    fs::create_directories(out);
    testsupport::writeFile(out / "taken.png", "existing");
    const fs::path garbage = dir / "in" / "taken.png";
    fs::create_directories(garbage.parent_path());
    testsupport::writeFile(garbage, "not an image");
    const fs::path a = input("a.png");
    const fs::path sameName = dir / "other" / "a.png";
    fs::create_directories(sameName.parent_path());
    test::writeImage(sameName);

    Job job({garbage, a, sameName}, {}, out, "{name}", ConflictPolicy::Skip, pool.poolExecutor());
    expectSummary(run(job), 1, 0, 2);
    const auto skipped = recorder.resultFor(garbage);
    EXPECT_EQ(skipped.error, code(ErrorCode::FileSkipped));  // not loaded: no load error
    EXPECT_EQ(skipped.output, out / "taken.png");
    EXPECT_EQ(testsupport::readFile(out / "taken.png"), "existing");
    EXPECT_EQ(outputNames(), (std::set<std::string>{"a.png", "taken.png"}));
}

TEST_F(JobTest, WidthInThePatternLoadsBeforeTheClaim) {
    fs::create_directories(out);
    testsupport::writeFile(out / "x-16.png", "existing");
    const fs::path garbage = dir / "x.png";
    testsupport::writeFile(garbage, "not an image");
    Job job({garbage, input("x.png")}, {}, out, "{name}-{width}", ConflictPolicy::Skip, pool.poolExecutor());
    expectSummary(run(job), 0, 1, 1);
    EXPECT_EQ(recorder.resultFor(garbage).error, code(ErrorCode::LoadFailed));
    EXPECT_EQ(recorder.resultFor(dir / "in" / "x.png").error, code(ErrorCode::FileSkipped));
}

TEST_F(JobTest, RenameNumbersAcrossClaimsAndFilesOnDisk) {
    fs::create_directories(out);
    testsupport::writeFile(out / "a.png", "first");
    testsupport::writeFile(out / "a (1).png", "second");
    std::vector<fs::path> inputs;
    for (const char* folder : {"one", "two"}) {
        inputs.push_back(dir / folder / "a.png");
        fs::create_directories(inputs.back().parent_path());
        test::writeImage(inputs.back());
    }
    Job job(inputs, {}, out, "{name}", ConflictPolicy::Rename, pool.poolExecutor());
    expectSummary(run(job), 2, 0, 0);
    EXPECT_EQ(outputNames(), (std::set<std::string>{"a.png", "a (1).png", "a (2).png", "a (3).png"}));
    EXPECT_EQ(testsupport::readFile(out / "a.png"), "first");
    EXPECT_EQ(testsupport::readFile(out / "a (1).png"), "second");
}

TEST_F(JobTest, OverwriteReplacesFilesOnDiskButNotItsOwnClaims) {
    fs::create_directories(out);
    testsupport::writeFile(out / "a.png", "old");
    std::vector<fs::path> inputs;
    for (const char* folder : {"one", "two"}) {
        inputs.push_back(dir / folder / "a.png");
        fs::create_directories(inputs.back().parent_path());
        test::writeImage(inputs.back());
    }
    Job job(inputs, {}, out, "{name}", ConflictPolicy::Overwrite, pool.poolExecutor());
    expectSummary(run(job), 2, 0, 0);
    EXPECT_EQ(outputNames(), (std::set<std::string>{"a.png", "a (1).png"}));
    EXPECT_TRUE(loadImage(out / "a.png"));
}

// The user answered Yes to "Output matches input": each original may be replaced by its own
// output, never read after another file's output took its name.
TEST_F(JobTest, OverwriteIntoTheSourceFolderReadsEveryInputBeforeAnotherOutputTakesItsName) {
    for (const std::size_t workers : {1u, 2u}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << workers << " workers, round " << round);
            const fs::path folder = dir / fmt::format("source{}-{}", workers, round);
            fs::create_directories(folder);
            // The JPEG of a stem comes first, so that its output, named as the PNG, would be made
            // before the PNG is read.
            std::vector<fs::path> inputs;
            test::PictureSizes sizes;
            for (int i = 0; i < 12; ++i) {
                for (const char* extension : {".jpg", ".png"}) {
                    const int width = 20 + 2 * i + (extension[1] == 'p' ? 1 : 0);
                    inputs.push_back(test::writeImage(folder / fmt::format("p{}{}", i, extension), width, 10 + i));
                    sizes[inputs.back()] = {width, 10 + i};
                }
            }
            const test::JobRun done =
                test::runJob(inputs, test::actionList(std::make_unique<FormatAction>(OutputFormat{ImageFormat::PNG, {}})),
                             folder, ConflictPolicy::Overwrite, "{name}", workers);
            expectSummary(done.summary, inputs.size(), 0, 0);
            EXPECT_EQ(test::picturesLost(done, sizes).size(), 0u);
            // A PNG's own output replaced it; the JPEG's took the first number.
            for (const JobFileResult& result : done.results) {
                const std::string stem = result.input.stem().string();
                EXPECT_EQ(result.output.filename(), result.input.extension() == ".png" ? stem + ".png" : stem + " (1).png");
            }
        }
    }
}

// A file that claimed a name and failed, leaving nothing under it, gives the name back: the next
// file of that name is written, not skipped.
TEST_F(JobTest, ANameWhoseFileFailedIsGivenBackBeforeAnotherFileAsksForIt) {
    fs::create_directories(dir / "in");
    const fs::path cut = dir / "in" / "x.jpg";
    testsupport::writeFile(cut, test::cutAt(test::jpegOf(test::makeImage(64, 48), false), 0.2, ""));
    const fs::path garbage = testsupport::writeFile(dir / "in" / "y.jpg", "not an image");
    const fs::path goodX = input("x.png");
    const fs::path goodY = input("y.png");
    for (const std::size_t workers : {1u, 2u}) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(testing::Message() << workers << " workers, round " << round);
            const fs::path output = out / fmt::format("{}-{}", workers, round);
            // With two workers, each good file is asked for while the failing one of its name is on
            // its way on the other worker.
            const test::JobRun done = test::runJob(
                {cut, goodX, garbage, goodY},
                test::actionList(std::make_unique<FormatAction>(OutputFormat{ImageFormat::WEBP, {}})), output,
                ConflictPolicy::Skip, "{name}", workers);
            // A failing file that asks after the good one is skipped instead.
            EXPECT_EQ(done.summary.succeeded, 2u);
            EXPECT_EQ(done.summary.failed + done.summary.skipped, 2u);
            for (const JobFileResult& result : done.results) {
                if (result.input.extension() == ".png") {
                    EXPECT_FALSE(result.error) << result.input << ": " << result.error.message();
                    EXPECT_EQ(result.output, output / (result.input.stem().string() + ".webp"));
                }
            }
        }
    }
}

// A camera card's two folders of the same names, run again and again into one folder: each run
// replaces what the last one wrote, numbered names too.
TEST_F(JobTest, OverwriteRunAgainReplacesTheNumberedNamesOfTheRunBefore) {
    std::vector<fs::path> inputs;
    for (const char* folder : {"100CANON", "101CANON"}) {
        fs::create_directories(dir / "DCIM" / folder);
        for (int i = 1; i <= 3; ++i) {
            inputs.push_back(test::writeImage(dir / "DCIM" / folder / fmt::format("IMG_000{}.JPG", i)));
        }
    }
    std::set<fs::path> first;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const test::JobRun done = test::runJob(inputs, {}, out, ConflictPolicy::Overwrite);
        expectSummary(done.summary, inputs.size(), 0, 0);
        std::set<fs::path> written;
        for (const JobFileResult& result : done.results) {
            written.insert(result.output);
        }
        EXPECT_EQ(written.size(), inputs.size());
        if (round == 0) {
            first = written;
        }
        EXPECT_EQ(written, first);
    }
    EXPECT_TRUE(first.contains(out / "IMG_0001 (1).JPG"));
}

TEST_F(JobTest, OverwritingTheInputItselfKeepsItReadable) {
    // Output folder = source folder, same name and extension: the saver must not truncate the
    // file that the lazy loader is still reading.
    const fs::path folder = dir / "in";
    const fs::path a = input("a.jpg", 64);
    Job job({a}, pipeline(std::make_unique<InvertAction>()), folder, "{name}", ConflictPolicy::Overwrite,
            pool.poolExecutor());
    expectSummary(run(job), 1, 0, 0);
    EXPECT_EQ(recorder.resultFor(a).output, a);
    auto written = loadImage(a);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->width(), 64);
    // The negative of a picture that starts dark on the left starts bright.
    EXPECT_GT(written->extract_area(0, 0, 2, 2).avg(), 200.0);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
}

TEST_F(JobTest, FailedSaveLeavesNothingBehind) {
    fs::create_directories(out);
    testsupport::writeFile(out / "a.xyz", "keep me");
    const fs::path a = dir / "a.xyz";  // a PNG under a name no saver knows
    test::writeImage(dir / "a.png");
    fs::rename(dir / "a.png", a);
    Job job({a}, {}, out, "{name}", ConflictPolicy::Overwrite, pool.poolExecutor());
    expectSummary(run(job), 0, 1, 0);
    EXPECT_EQ(recorder.resultFor(a).error, code(ErrorCode::SaveFailed));
    EXPECT_EQ(testsupport::readFile(out / "a.xyz"), "keep me");
    EXPECT_EQ(outputNames(), (std::set<std::string>{"a.xyz"}));
}

TEST_F(JobTest, NamesLeavingTheOutputFolderAreRefused) {
    const fs::path a = input("a.png");
    const std::pair<std::string, std::error_code> cases[] = {
        {"../{name}", code(ErrorCode::OutputOutsideDirectory)},
        {"sub/../../{name}", code(ErrorCode::OutputOutsideDirectory)},
        {(dir / "abs-{name}").string(), code(ErrorCode::OutputOutsideDirectory)},
        {"../{name}-{width}", code(ErrorCode::OutputOutsideDirectory)},
        {"./{name}", {}},
    };
    for (const auto& [pattern, expected] : cases) {
        Recorder attempt;
        Job job({a}, {}, out, pattern, ConflictPolicy::Overwrite, pool.poolExecutor());
        job.start(attempt.fileCallback(), attempt.summaryCallback());
        attempt.wait();
        EXPECT_EQ(attempt.resultFor(a).error, expected) << pattern;
    }
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    EXPECT_FALSE(fs::exists(dir / "abs-a.png"));
    EXPECT_EQ(outputNames(), (std::set<std::string>{"a.png"}));
    EXPECT_EQ(code(ErrorCode::OutputOutsideDirectory).message(), "Output name leads outside the output directory");
}

TEST_F(JobTest, OutputFolderThatCannotBeCreatedFailsEveryFile) {
    testsupport::writeFile(dir / "blocker", "a file where a folder should be");
    const fs::path blocked = dir / "blocker" / "out";
    const std::vector<fs::path> inputs{input("a.png"), input("b.png")};
    Job job(inputs, {}, blocked, "{name}", ConflictPolicy::Skip, pool.poolExecutor());
    expectSummary(run(job), 0, 2, 0);
    for (const auto& path : inputs) {
        const auto result = recorder.resultFor(path);
        EXPECT_EQ(result.error, code(ErrorCode::OutputDirectoryFailed));
        EXPECT_EQ(result.output, blocked / path.filename());
    }
}

TEST_F(JobTest, ActionFailureAndThrowAreReportedPerFile) {
    auto& log = test::LogCapture::instance();
    const fs::path narrow = input("narrow.png", 7);
    const fs::path wide = input("wide.png", 9);
    {
        Job job({narrow, wide}, pipeline(std::make_unique<FailOnWidthAction>(7)), out, "{name}", ConflictPolicy::Skip,
                pool.poolExecutor());
        expectSummary(run(job), 1, 1, 0);
        EXPECT_EQ(recorder.resultFor(narrow).error, code(ErrorCode::OperationFailed));
        EXPECT_EQ(recorder.resultFor(narrow).output, out / "narrow.png");
        EXPECT_EQ(outputNames(), (std::set<std::string>{"wide.png"}));
    }
    Recorder thrown;
    Job job({narrow}, pipeline(std::make_unique<ThrowingAction>()), out, "t-{name}", ConflictPolicy::Skip,
            pool.poolExecutor());
    job.start(thrown.fileCallback(), thrown.summaryCallback());
    expectSummary(thrown.wait(), 0, 1, 0);
    const auto result = thrown.resultFor(narrow);
    EXPECT_EQ(result.error.value(), 13);
    EXPECT_EQ(&result.error.category(), &imageErrorCategory());
    EXPECT_TRUE(result.output.empty());
    EXPECT_NE(log.text().find("Job::runFile: \"" + narrow.string() + "\": boom"), std::string::npos);
}

TEST_F(JobTest, ThrowingCallbackStillCountsEachFileOnce) {
    std::vector<fs::path> inputs;
    for (int i = 0; i < 6; ++i) {
        inputs.push_back(input("f" + std::to_string(i) + ".png"));
    }
    std::atomic<int> calls{0};
    Job job(inputs, {}, out, "{name}", ConflictPolicy::Skip, pool.poolExecutor());
    job.start(
        [&](JobFileResult) {
            ++calls;
            throw std::runtime_error("callback failed");
        },
        recorder.summaryCallback());
    expectSummary(recorder.wait(), 6, 0, 0);
    EXPECT_EQ(calls, 6);
    // The workers survived: the pool still runs work.
    drain(pool);
}

// A one-worker run whose first file holds the worker in a gated action until the test lets it go.
class GatedRun : public ::testing::Test {
protected:
    std::unique_ptr<Job> startGated(int files, const std::string& pattern) {
        for (int i = 0; i < files; ++i) {
            inputs.push_back(test::writeImage(dir / ("g" + std::to_string(i) + ".png")));
        }
        auto job = std::make_unique<Job>(inputs, pipeline(std::make_unique<GateAction>(gate)), dir / "out", pattern,
                                         ConflictPolicy::Skip, onePool.poolExecutor());
        job->start(recorder.fileCallback(), recorder.summaryCallback());
        gate->entered.get_future().wait();
        return job;
    }

    TempDir dir;
    trellin::ThreadPool onePool{1};
    std::vector<fs::path> inputs;
    std::shared_ptr<GateAction::Gate> gate = std::make_shared<GateAction::Gate>();
    Recorder recorder;
};

TEST_F(GatedRun, PauseParksFilesAndResumeRunsThemWithTheirIndexes) {
    auto job = startGated(3, "{counter}");
    job->pause();
    EXPECT_EQ(job->state(), JobState::Paused);
    gate->release.set_value();
    recorder.waitForResults(1);

    drain(onePool);
    EXPECT_EQ(recorder.results().size(), 1U);
    EXPECT_EQ(recorder.summaries(), 0);

    std::thread([&] { job->resume(); }).join();
    expectSummary(recorder.wait(), 3, 0, 0);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"1.png", "2.png", "3.png"}));
    EXPECT_EQ(job->state(), JobState::Finished);
}

TEST_F(GatedRun, CancellingWhilePausedReportsOnTheCancellingThread) {
    auto job = startGated(3, "{counter}");
    job->pause();
    gate->release.set_value();
    recorder.waitForResults(1);
    drain(onePool);

    std::thread::id cancellingThread;
    std::thread([&] {
        cancellingThread = std::this_thread::get_id();
        job->cancel();
    }).join();
    expectSummary(recorder.wait(), 1, 0, 0);
    EXPECT_EQ(recorder.summaryThread(), cancellingThread);
    EXPECT_EQ(recorder.results().size(), 1U);
    EXPECT_EQ(job->state(), JobState::Cancelled);
}

TEST_F(GatedRun, CancelFromAnotherThreadLetsTheRunningFileFinish) {
    auto job = startGated(4, "{name}");
    std::thread([&] { job->cancel(); }).join();
    EXPECT_EQ(job->state(), JobState::Cancelled);
    gate->release.set_value();
    expectSummary(recorder.wait(), 1, 0, 0);
    drain(onePool);
    EXPECT_EQ(recorder.results().size(), 1U);
    EXPECT_EQ(recorder.results().front().input, inputs.front());
    EXPECT_EQ(job->state(), JobState::Cancelled);
}

TEST_F(GatedRun, DestroyingTheJobDuringARunStillReports) {
    // Destroying the job cancels it; the file in progress still finishes and reports.
    startGated(4, "{name}").reset();
    gate->release.set_value();
    expectSummary(recorder.wait(), 1, 0, 0);
    drain(onePool);
    EXPECT_EQ(recorder.results().size(), 1U);
    EXPECT_EQ(recorder.summaries(), 1);
}

TEST(JobCancel, CancelBeforeStartOrAfterFinishDoesNothing) {
    TempDir dir;
    trellin::ThreadPool onePool{1};
    Recorder recorder;
    Job job({test::writeImage(dir / "a.png")}, {}, dir / "out", "{name}", ConflictPolicy::Skip,
            onePool.poolExecutor());
    job.cancel();
    EXPECT_EQ(job.state(), JobState::Idle);
    job.start(recorder.fileCallback(), recorder.summaryCallback());
    expectSummary(recorder.wait(), 1, 0, 0);
    drain(onePool);
    EXPECT_EQ(job.state(), JobState::Finished);
    job.cancel();
    EXPECT_EQ(job.state(), JobState::Finished);
}

TEST_F(JobTest, StreamedFileThatFailsIsDoneAgainWithRandomAccess) {
    const fs::path tall = input("tall.jpg", 200);
    test::makeImage(200, 3000).write_to_file(tall.c_str());
    // The fixture shows the problem: streamed, this pipeline cannot be computed.
    auto streamed = loadImage(tall, LoadAccess::Sequential);
    ASSERT_TRUE(streamed);
    EXPECT_TRUE(saveImage(streamed->rot90(), dir / "direct.jpg", {}));

    Job job({tall}, pipeline(std::make_unique<TurningAction>()), out, "{name}", ConflictPolicy::Skip,
            pool.poolExecutor());
    expectSummary(run(job), 1, 0, 0);
    EXPECT_FALSE(recorder.resultFor(tall).error) << recorder.resultFor(tall).reason;
    auto written = loadImage(out / "tall.jpg");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->width(), 3000);
    EXPECT_EQ(outputNames(), (std::set<std::string>{"tall.jpg"}));
}

TEST_F(JobTest, EmptyPatternWithAFormatWritesTheDotName) {
    const fs::path photo = input("photo.jpg");
    Job job({photo}, pipeline(std::make_unique<FormatAction>(OutputFormat{ImageFormat::PNG, {}})), out, "",
            ConflictPolicy::Skip, pool.poolExecutor());
    expectSummary(run(job), 1, 0, 0);
    EXPECT_EQ(recorder.resultFor(photo).output, out / ".png");
    EXPECT_EQ(outputNames(), (std::set<std::string>{".png"}));
    auto written = loadImage(out / ".png");
    ASSERT_TRUE(written);
    EXPECT_EQ(std::string(written->get_string(VIPS_META_LOADER)), "pngload_source");
}

// Whether a file streams is each action's to say, whatever its name.
TEST_F(JobTest, ActionsSayWhetherTheFileStreams) {
    for (const bool streams : {false, true}) {
        SCOPED_TRACE(streams ? "streams" : "does not stream");
        auto seen = std::make_shared<ProbeAction::Seen>();
        const fs::path photo = input(streams ? "s.jpg" : "r.jpg");
        Job job({photo}, pipeline(std::make_unique<ProbeAction>(seen, "Resize", streams, 1)), out, "{name}",
                ConflictPolicy::Skip, pool.poolExecutor());
        Recorder own;
        job.start(own.fileCallback(), own.summaryCallback());
        expectSummary(own.wait(), 1, 0, 0);
        EXPECT_EQ(seen->sequential, streams);
    }
}

// Auto-orient first, the most common pipeline, keeps the shrink of the step after it, decided on
// the turned shape, and streams where the orientation keeps the lines in place.
TEST_F(JobTest, ShrinkAndStreamingSeeThroughStepsThatOnlyTurn) {
    struct Case {
        int orientation;
        ImageShape asked;
        int width;
        int height;
        bool sequential;
    };
    fs::create_directories(dir / "in");
    for (const Case& c : {Case{1, {80, 60, 0}, 20, 15, true}, Case{2, {80, 60, 0}, 20, 15, true},
                          Case{6, {60, 80, 0}, 15, 20, false}, Case{3, {80, 60, 0}, 20, 15, false}}) {
        SCOPED_TRACE(c.orientation);
        const fs::path photo = dir / "in" / ("o" + std::to_string(c.orientation) + ".jpg");
        vips::VImage picture = test::makeImage(80, 60).copy();
        picture.set(VIPS_META_ORIENTATION, c.orientation);
        picture.write_to_file(photo.c_str());
        auto seen = std::make_shared<ProbeAction::Seen>();
        Job job({photo}, pipeline(std::make_unique<AutoOrientAction>(), std::make_unique<ProbeAction>(seen, "Probe", true, 4)), out,
                "{name}", ConflictPolicy::Skip, pool.poolExecutor());
        Recorder own;
        job.start(own.fileCallback(), own.summaryCallback());
        expectSummary(own.wait(), 1, 0, 0);
        EXPECT_EQ(seen->askedToShrink.width, c.asked.width);
        EXPECT_EQ(seen->askedToShrink.height, c.asked.height);
        EXPECT_EQ(seen->width, c.width);
        EXPECT_EQ(seen->height, c.height);
        EXPECT_EQ(seen->sequential, c.sequential);
    }
}

// A save that fails for its own reason fails once, with libvips' reason reported and logged.
TEST_F(JobTest, SaveFailureIsNotRetriedAndCarriesLibvipsReason) {
    auto& log = test::LogCapture::instance();
    const fs::path wide = dir / "in" / "wide.jpg";
    fs::create_directories(wide.parent_path());
    test::makeImage(16500, 4).write_to_file(wide.c_str());
    auto seen = std::make_shared<ProbeAction::Seen>();
    Job job({wide},
            pipeline(std::make_unique<ProbeAction>(seen, "Probe", true, 1),
                     std::make_unique<FormatAction>(OutputFormat{ImageFormat::WEBP, {}})),
            out, "{name}", ConflictPolicy::Skip, pool.poolExecutor());
    expectSummary(run(job), 0, 1, 0);
    const JobFileResult result = recorder.resultFor(wide);
    EXPECT_EQ(result.error, code(ErrorCode::SaveFailed));
    EXPECT_NE(result.reason.find("too large"), std::string::npos) << result.reason;
    EXPECT_EQ(seen->performs, 1);
    EXPECT_NE(log.text().find("wide.jpg\": Failed to save image: " + result.reason), std::string::npos);
}

// libvips keeps one error text for the process; with many files failing at once each file must
// still carry the reason of its own fault, once, and nothing of the others'.
// Each test runs in a process of its own: here the job is the first to touch libvips, whose
// error text exists only once libvips has started.
TEST_F(JobTest, AJobIsTheFirstUseOfLibvipsInItsProcess) {
    const fs::path garbage = dir / "in" / "garbage.png";
    fs::create_directories(garbage.parent_path());
    testsupport::writeFile(garbage, std::string(4000, 'g'));
    Job job({garbage}, pipeline(std::make_unique<InvertAction>()), out, "{name}", ConflictPolicy::Skip,
            pool.poolExecutor());
    expectSummary(run(job), 0, 1, 0);
    ASSERT_EQ(recorder.results().size(), 1u);
    EXPECT_NE(recorder.results()[0].reason.find("is not a known file format"), std::string::npos)
        << recorder.results()[0].reason;
}

TEST_F(JobTest, EveryFailureCarriesItsOwnReason) {
    struct Kind {
        std::string name;
        std::string fault;  // empty: the file is written
    };
    const std::vector<Kind> kinds{
        {"cut.jpg", "The file ends before the picture does"}, {"scribbled.jpg", "The picture data is damaged"},
        {"cut.png", "The file ends before the picture does"}, {"garbage.png", "is not a known file format"},
        {"empty.jpg", "The file is empty"}, {"stray.jpg", ""},
        {"fine.png", ""}};
    const std::string jpeg = testsupport::readFile(test::writeImage(dir / "whole.jpg", 300, 200));
    const std::string png = testsupport::readFile(test::writeImage(dir / "whole.png", 300, 200));
    const std::size_t scan = jpeg.find("\xff\xda");
    ASSERT_NE(scan, std::string::npos);
    std::string scribbled = jpeg;
    std::fill_n(scribbled.begin() + static_cast<std::ptrdiff_t>(scan + (jpeg.size() - scan) / 2), 16, '\x55');
    const std::map<std::string, std::string> contents{
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2)},
        {"scribbled.jpg", scribbled},
        {"cut.png", png.substr(0, png.size() / 2)},
        {"garbage.png", std::string(4000, 'g')},
        {"empty.jpg", ""},
        // Stray bytes before a marker: libjpeg only warns, and every line is decoded.
        {"stray.jpg", jpeg.substr(0, scan) + std::string(3, '\0') + jpeg.substr(scan)},
        {"fine.png", png}};

    std::vector<fs::path> inputs;
    std::map<fs::path, const Kind*> kindOf;
    fs::create_directories(dir / "in");
    for (int copy = 0; copy < 6; ++copy) {
        for (const Kind& kind : kinds) {
            const fs::path path = dir / "in" / (std::to_string(copy) + "-" + kind.name);
            testsupport::writeFile(path, contents.at(kind.name));
            inputs.push_back(path);
            kindOf[path] = &kind;
        }
    }
    trellin::ThreadPool workers{8};
    Job job(inputs, pipeline(std::make_unique<InvertAction>()), out, "{name}", ConflictPolicy::Skip,
            workers.poolExecutor());
    expectSummary(run(job), 12, 30, 0);

    const auto count = [](const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    for (const JobFileResult& result : recorder.results()) {
        const Kind& kind = *kindOf.at(result.input);
        SCOPED_TRACE(result.input.filename().string() + ": " + result.reason);
        if (kind.fault.empty()) {
            EXPECT_FALSE(result.error);
            EXPECT_EQ(result.reason, "");
            continue;
        }
        EXPECT_TRUE(result.error);
        EXPECT_EQ(count(result.reason, kind.fault), 1u);
        for (const Kind& other : kinds) {
            if (other.fault != kind.fault && !other.fault.empty()) {
                EXPECT_EQ(count(result.reason, other.fault), 0u) << other.fault;
            }
        }
        EXPECT_EQ(count(result.reason, "extraneous"), 0u);
        for (const fs::path& input : inputs) {
            if (input != result.input) {
                EXPECT_EQ(count(result.reason, input.filename().string() + "\""), 0u) << input;
            }
        }
        if (kind.fault == "is not a known file format") {
            EXPECT_EQ(count(result.reason, result.input.filename().string()), 1u);
        }
    }
}

// A picture read in any order is decoded whole first, by several of libvips' workers when
// libvips decodes it: a PNG that ends early must fail as it is read, every time, however its
// lines fall to them, and never be written with its missing lines black; so too when the
// decoder budget, spent, leaves libvips to decide where the picture goes. Many files at once
// make every sharing of the workers likely.
TEST_F(JobTest, EveryPngThatEndsEarlyFailsWhenDecodedWhole) {
    const std::string png = testsupport::readFile(test::writeImage(dir / "whole.png", 300, 200));
    fs::create_directories(dir / "in");
    std::mt19937 random(7);
    // Cut anywhere in the picture's data, past the header and before its last lines.
    std::uniform_int_distribution<std::size_t> cut(png.size() / 8, png.size() * 7 / 8);
    std::vector<fs::path> inputs;
    for (int copy = 0; copy < 256; ++copy) {
        inputs.push_back(dir / "in" / (std::to_string(copy) + "-cut.png"));
        testsupport::writeFile(inputs.back(), png.substr(0, cut(random)));
    }
    for (const bool spent : {false, true}) {
        SCOPED_TRACE(spent ? "budget spent" : "budget free");
        // The whole budget, to the byte: no picture's share fits beside it.
        std::vector<DecodeBudget::Reservation> held;
        for (std::uint64_t bytes = std::uint64_t{1} << 62; spent && bytes > 0; bytes /= 2) {
            while (true) {
                DecodeBudget::Reservation share = DecodeBudget::process().reserve(bytes);
                if (!share.held()) {
                    break;
                }
                held.push_back(std::move(share));
            }
        }
        const fs::path output = out / (spent ? "spent" : "free");
        Recorder runRecorder;
        trellin::ThreadPool workers{8};
        auto seen = std::make_shared<ProbeAction::Seen>();
        Job job(inputs,
                pipeline(std::make_unique<ProbeAction>(seen, "Probe", false, 1), std::make_unique<InvertAction>()),
                output, "{name}", ConflictPolicy::Skip, workers.poolExecutor());
        job.start(runRecorder.fileCallback(), runRecorder.summaryCallback());
        expectSummary(runRecorder.wait(), 0, inputs.size(), 0);
        for (const JobFileResult& result : runRecorder.results()) {
            SCOPED_TRACE(result.input.filename().string() + ": " + result.reason);
            EXPECT_EQ(result.error, code(ErrorCode::LoadFailed));
            EXPECT_EQ(result.reason, "The file ends before the picture does");
        }
        EXPECT_TRUE(fs::is_empty(output));
        // Each fails as it is read, before any step is given its picture.
        EXPECT_EQ(seen->performs, 0);
    }
}

// A name longer than a file name may be fails with a reason that says so, and the name it tried.
TEST_F(JobTest, OutputNameTooLongFailsWithItsReason) {
    const fs::path a = input("a.png");
    for (const std::string& pattern : {std::string(247, 'a') + "{date}", std::string(247, 'a') + "{width}{date}"}) {
        Recorder attempt;
        Job job({a}, {}, out, pattern, ConflictPolicy::Skip, pool.poolExecutor());
        job.start(attempt.fileCallback(), attempt.summaryCallback());
        expectSummary(attempt.wait(), 0, 1, 0);
        const JobFileResult result = attempt.resultFor(a);
        EXPECT_EQ(result.error, code(ErrorCode::SaveFailed)) << pattern;
        ASSERT_EQ(result.output.parent_path(), out) << pattern;
        const std::string name = result.output.filename().string();
        EXPECT_EQ(name.substr(0, 247), std::string(247, 'a'));
        EXPECT_GT(name.size(), 255u);
        EXPECT_NE(result.reason.find("File name too long"), std::string::npos) << result.reason;
        EXPECT_NE(result.reason.find(name), std::string::npos) << result.reason;
    }
    EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out));
}

TEST_F(JobTest, ExtensionComesFromTheInputWithoutAFormat) {
    const fs::path upper = input("photo.JPG");
    const fs::path bare = dir / "in" / "bare";
    test::writeImage(dir / "in" / "bare.png");
    fs::rename(dir / "in" / "bare.png", bare);
    // A name that is only a suffix has no extension either.
    const fs::path dotName = input(".png");
    Job job({upper, bare, dotName}, {}, out, "{name}_{counter}", ConflictPolicy::Skip, pool.poolExecutor());
    run(job);
    EXPECT_EQ(recorder.resultFor(upper).output, out / "photo_1.JPG");
    EXPECT_FALSE(recorder.resultFor(upper).error);
    // Without any extension libvips knows no saver for the name; the reason names the output.
    for (const auto& [path, name] : {std::pair{bare, "bare_2"}, std::pair{dotName, ".png_3"}}) {
        const JobFileResult result = recorder.resultFor(path);
        EXPECT_EQ(result.output, out / name);
        EXPECT_EQ(result.error, code(ErrorCode::SaveFailed));
        EXPECT_NE(result.reason.find(fmt::format("\"{}\"", name)), std::string::npos) << result.reason;
        EXPECT_EQ(result.reason.find(".part"), std::string::npos) << result.reason;
    }

    // An extension from the pattern chooses the saver.
    Recorder named;
    Job again({bare}, {}, out, "{name}.png", ConflictPolicy::Skip, pool.poolExecutor());
    again.start(named.fileCallback(), named.summaryCallback());
    expectSummary(named.wait(), 1, 0, 0);
    EXPECT_EQ(named.resultFor(bare).output, out / "bare.png");
    auto written = loadImage(out / "bare.png");
    ASSERT_TRUE(written);
    EXPECT_TRUE(vips_foreign_is_a("pngload", (out / "bare.png").c_str()));
}

// Writes another program's file under a name while the job has the file in hand: after the
// claim, before the finished file moves into place.
class PlantAction : public Action {
public:
    explicit PlantAction(fs::path path) : path_(std::move(path)) {}
    std::error_code perform(vips::VImage&) override {
        testsupport::writeFile(path_, "another program's");
        return {};
    }
    ActionMeta meta() override { return {"Plant", {}, "", "", ""}; }
    ParamMap params() override { return {}; }

private:
    fs::path path_;
};

TEST_F(JobTest, AFileCreatedAfterTheClaimIsReplacedOnlyUnderOverwrite) {
    struct Case {
        ConflictPolicy policy;
        std::error_code error;
        std::string written;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {ConflictPolicy::Skip, code(ErrorCode::FileSkipped), "a.png", {"a.png"}},
        {ConflictPolicy::Rename, {}, "a (1).png", {"a.png", "a (1).png"}},
        {ConflictPolicy::Overwrite, {}, "a.png", {"a.png"}},
    };
    const fs::path a = input("a.png");
    for (const auto& c : cases) {
        fs::remove_all(out);
        Recorder attempt;
        Job job({a}, pipeline(std::make_unique<PlantAction>(out / "a.png")), out, "{name}", c.policy,
                pool.poolExecutor());
        job.start(attempt.fileCallback(), attempt.summaryCallback());
        attempt.wait();
        const JobFileResult result = attempt.resultFor(a);
        const int policy = static_cast<int>(c.policy);
        EXPECT_EQ(result.error, c.error) << policy;
        EXPECT_EQ(result.output, out / c.written) << policy;
        // Nothing else is left behind, no temporary either.
        EXPECT_EQ(outputNames(), c.names) << policy;
        EXPECT_EQ(testsupport::readFile(out / "a.png") == "another program's", c.policy != ConflictPolicy::Overwrite)
            << policy;
        if (!c.error) {
            EXPECT_TRUE(loadImage(out / c.written)) << policy;
        }
    }
}

// Holds a file until a second job's file has come as far: both have claimed the same free name
// before either moves its file into place.
class MeetAction : public Action {
public:
    explicit MeetAction(std::shared_ptr<std::latch> meeting) : meeting_(std::move(meeting)) {}
    std::error_code perform(vips::VImage&) override {
        meeting_->arrive_and_wait();
        return {};
    }
    ActionMeta meta() override { return {"Meet", {}, "", "", ""}; }
    ParamMap params() override { return {}; }

private:
    std::shared_ptr<std::latch> meeting_;
};

TEST_F(JobTest, TwoRenameRunsIntoOneFolderWriteTwoFiles) {
    const fs::path a = input("a.png");
    auto meeting = std::make_shared<std::latch>(2);
    Recorder first;
    Recorder second;
    Job one({a}, pipeline(std::make_unique<MeetAction>(meeting)), out, "{name}", ConflictPolicy::Rename,
            pool.poolExecutor());
    Job two({a}, pipeline(std::make_unique<MeetAction>(meeting)), out, "{name}", ConflictPolicy::Rename,
            pool.poolExecutor());
    one.start(first.fileCallback(), first.summaryCallback());
    two.start(second.fileCallback(), second.summaryCallback());
    expectSummary(first.wait(), 1, 0, 0);
    expectSummary(second.wait(), 1, 0, 0);
    EXPECT_EQ(outputNames(), (std::set<std::string>{"a.png", "a (1).png"}));
    EXPECT_NE(first.resultFor(a).output, second.resultFor(a).output);
}

TEST_F(JobTest, ANumberedNameLostAfterTheClaimTakesTheNextNumber) {
    fs::create_directories(out);
    testsupport::writeFile(out / "x.png", "existing");
    const fs::path x = input("x.png");
    Job job({x}, pipeline(std::make_unique<PlantAction>(out / "x (1).png")), out, "{name}", ConflictPolicy::Rename,
            pool.poolExecutor());
    expectSummary(run(job), 1, 0, 0);
    EXPECT_EQ(recorder.resultFor(x).output, out / "x (2).png");
    EXPECT_EQ(outputNames(), (std::set<std::string>{"x.png", "x (1).png", "x (2).png"}));
    EXPECT_EQ(testsupport::readFile(out / "x (1).png"), "another program's");
}

// Replaces every temporary created in the folder by a link to another file, as someone else who
// may write the folder could, from its own thread until it is dropped.
class TemporarySwapper {
public:
    TemporarySwapper(const fs::path& folder, fs::path target) : target_(std::move(target)) {
        folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        watch_ = ::inotify_init1(IN_CLOEXEC);
        EXPECT_GE(::inotify_add_watch(watch_, folder.c_str(), IN_CREATE), 0);
        EXPECT_EQ(::pipe2(stop_, O_CLOEXEC), 0);
        thread_ = std::thread([this] { swap(); });
    }
    ~TemporarySwapper() {
        EXPECT_EQ(::write(stop_[1], "x", 1), 1);
        thread_.join();
        for (const int fd : {folder_, watch_, stop_[0], stop_[1]}) {
            ::close(fd);
        }
    }
    TemporarySwapper(const TemporarySwapper&) = delete;
    TemporarySwapper& operator=(const TemporarySwapper&) = delete;

    int swaps() const { return swaps_.load(); }

private:
    void swap() {
        std::set<std::string> planted;
        alignas(inotify_event) char events[4096];
        for (;;) {
            pollfd wait[2] = {{watch_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(wait, 2, -1) < 0) {
                return;
            }
            // Every temporary named before the stop is swapped, however late this thread runs:
            // a temporary may have its name for a moment only.
            if ((wait[0].revents & POLLIN) == 0) {
                return;
            }
            const ssize_t n = ::read(watch_, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string name = event->len > 0 ? event->name : "";
                // Its own links raise events too.
                if (!name.starts_with(".pelmor-") || !planted.insert(name).second) {
                    continue;
                }
                ::unlinkat(folder_, name.c_str(), 0);
                if (::symlinkat(target_.c_str(), folder_, name.c_str()) == 0) {
                    ++swaps_;
                }
            }
        }
    }

    fs::path target_;
    int folder_ = -1;
    int watch_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<int> swaps_{0};
    std::thread thread_;
};

TEST_F(JobTest, ATemporarySwappedForALinkAfterItsCreationLeadsNothingElsewhere) {
    // A folder that anyone may write, without the sticky bit; the user's own file is private.
    fs::create_directories(out);
    fs::permissions(out, fs::perms::all);
    const fs::path own = dir / "own";
    fs::create_directories(own);
    fs::permissions(own, fs::perms::owner_all);
    const fs::path diary = testsupport::writeFile(own / "diary.txt", "mine alone");
    fs::permissions(diary, fs::perms::owner_read | fs::perms::owner_write);
    // Pictures large enough that the saves overlap the swaps of the temporaries before them.
    fs::create_directories(dir / "in");
    std::vector<fs::path> inputs;
    for (int i = 0; i < 12; ++i) {
        inputs.push_back(test::writeImage(dir / "in" / fmt::format("p{}.png", i), 256, 256));
        // Overwrite names a temporary only to replace a file; a free name takes it unnamed.
        testsupport::writeFile(out / fmt::format("p{}.png", i), "old");
    }
    {
        TemporarySwapper swapper(out, diary);
        Job job(inputs, {}, out, "{name}", ConflictPolicy::Overwrite, pool.poolExecutor());
        run(job);
        EXPECT_GT(swapper.swaps(), 0);
    }
    EXPECT_TRUE(testsupport::readFile(diary) == "mine alone");
    for (const auto& path : inputs) {
        const JobFileResult result = recorder.resultFor(path);
        EXPECT_FALSE(fs::is_symlink(result.output)) << result.output;
        if (result.error) {
            EXPECT_EQ(result.error, code(ErrorCode::SaveFailed)) << path;
            EXPECT_NE(result.reason.find("replaced under its temporary name"), std::string::npos) << result.reason;
        } else {
            EXPECT_TRUE(loadImage(result.output)) << result.output;
        }
    }
}

// Points a link at another folder while the first file is in hand.
class RepointAction : public Action {
public:
    RepointAction(fs::path link, fs::path target) : link_(std::move(link)), target_(std::move(target)) {}
    std::error_code perform(vips::VImage&) override {
        if (!done_.exchange(true)) {
            const fs::path next = link_.string() + ".next";
            fs::create_symlink(target_, next);
            fs::rename(next, link_);
        }
        return {};
    }
    ActionMeta meta() override { return {"Repoint", {}, "", "", ""}; }
    ParamMap params() override { return {}; }

private:
    fs::path link_;
    fs::path target_;
    std::atomic<bool> done_{false};
};

TEST_F(JobTest, AnOutputFolderLinkRepointedMidRunLeavesTheOtherFolderAlone) {
    const std::vector<std::string> names{"a.png", "b.png", "c.png", "d.png", "e.png"};
    fs::create_directories(dir / "first");
    fs::create_directories(dir / "second");
    std::vector<fs::path> inputs;
    for (const auto& name : names) {
        inputs.push_back(input(name));
        testsupport::writeFile(dir / "second" / name, "original");
    }
    fs::create_symlink("first", out);
    Job job(inputs, pipeline(std::make_unique<RepointAction>(out, "second")), out, "{name}",
            ConflictPolicy::Overwrite, pool.poolExecutor());
    expectSummary(run(job), 5, 0, 0);
    EXPECT_EQ(fs::read_symlink(out), "second");
    std::set<std::string> second;
    for (const auto& entry : fs::directory_iterator(dir / "second")) {
        second.insert(entry.path().filename().string());
    }
    EXPECT_EQ(second, std::set<std::string>(names.begin(), names.end()));
    for (const auto& name : names) {
        EXPECT_TRUE(testsupport::readFile(dir / "second" / name) == "original") << name;
        EXPECT_TRUE(loadImage(dir / "first" / name)) << name;
    }
}

// Run by the test below in a process of its own, as an ordinary user.
TEST(JobChild, DISABLED_WritesIntoAFolderItMayNotList) {
    const char* folder = std::getenv("PELMOR_TEST_FOLDER");
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(testsupport::giveUpRoot());
    trellin::ThreadPool childPool{2};
    Recorder recorder;
    Job job({fs::path(folder) / "a.png"}, {}, fs::path(folder) / "out", "{name}", ConflictPolicy::Skip,
            childPool.poolExecutor());
    job.start(recorder.fileCallback(), recorder.summaryCallback());
    expectSummary(recorder.wait(), 1, 0, 0);
}

TEST(JobFolder, AFolderThatMayBeWrittenButNotListedTakesTheOutputs) {
    TempDir dir;
    test::writeImage(dir / "a.png");
    fs::create_directories(dir / "out");
    fs::permissions(dir / "out", fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
    const auto child =
        testsupport::runChildTest(testsupport::currentProgram(), "JobChild.DISABLED_WritesIntoAFolderItMayNotList",
                                  dir.path(), {"PELMOR_TEST_FOLDER=" + dir.path().string()});
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_TRUE(loadImage(dir / "out" / "a.png"));
}

TEST(JobSweep, LeftoversAreClearedByTheFilesTasksNotByStart) {
    TempDir dir;
    const fs::path out = dir / "out";
    fs::create_directories(out);
    const fs::path leftover = testsupport::writeFile(out / ".pelmor-00c0ffee00c0ffee.part.png", "left by a kill");
    const fs::path a = test::writeImage(dir / "a.png");
    boost::asio::io_context tasks;
    Recorder recorder;
    Job job({a}, {}, out, "{name}", ConflictPolicy::Skip, tasks.get_executor());
    job.start(recorder.fileCallback(), recorder.summaryCallback());
    EXPECT_TRUE(fs::exists(leftover));
    tasks.run();
    expectSummary(recorder.wait(), 1, 0, 0);
    EXPECT_FALSE(fs::exists(leftover));
}

// The name a temporary after this one would get were names counted: the hexadecimal digits
// before ".part" plus one.
std::string followingName(std::string name) {
    const std::size_t end = name.find(".part");
    std::size_t begin = end;
    while (begin > 0 && std::isxdigit(static_cast<unsigned char>(name[begin - 1]))) {
        --begin;
    }
    const std::string digits = name.substr(begin, end - begin);
    const bool decimal = digits.find_first_not_of("0123456789") == std::string::npos;
    const std::uint64_t next = std::stoull(digits, nullptr, decimal ? 10 : 16) + 1;
    const std::string text = decimal ? std::to_string(next) : fmt::format("{:0{}x}", next, digits.size());
    return name.replace(begin, end - begin, text);
}

// Under Overwrite, whose file takes a temporary's name for its move: a file that must not replace
// one never has such a name to plant a link under.
TEST_F(JobTest, ALinkPlantedUnderTheNextTemporaryNameIsNotFollowed) {
    fs::create_directories(out);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
    const fs::path a = input("a.png");
    // Overwrite names a temporary only to replace a file; a free name takes it unnamed.
    testsupport::writeFile(out / "first-a.png", "old");
    testsupport::writeFile(out / "second-a.png", "old");
    {
        Job job({a}, {}, out, "first-{name}", ConflictPolicy::Overwrite, pool.poolExecutor());
        expectSummary(run(job), 1, 0, 0);
    }
    std::string temporary;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0 && std::string_view(event->name).starts_with(".pelmor-")) {
                temporary = event->name;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    ASSERT_FALSE(temporary.empty());

    const fs::path victim = testsupport::writeFile(dir / "victim.txt", "mine");
    fs::create_symlink(victim, out / followingName(temporary));
    Recorder again;
    Job job({a}, {}, out, "second-{name}", ConflictPolicy::Overwrite, pool.poolExecutor());
    job.start(again.fileCallback(), again.summaryCallback());
    expectSummary(again.wait(), 1, 0, 0);
    EXPECT_EQ(testsupport::readFile(victim), "mine");
    EXPECT_FALSE(fs::is_symlink(out / "second-a.png"));
    EXPECT_TRUE(loadImage(out / "second-a.png"));
}

TEST_F(JobTest, ARunRemovesLeftoverTemporariesButNotOnesInUse) {
    fs::create_directories(out);
    testsupport::writeFile(out / ".pelmor-00c0ffee00c0ffee.part.png", "left by a kill");
    testsupport::writeFile(out / ".pelmor-1a2b3c4d-7.part.jpg", "left by an older run");
    testsupport::writeFile(out / ".pelmor-notes.txt", "the user's");
    // Names that only begin like the engine's are the user's too.
    const std::set<std::string> lookAlikes{".pelmor-cafe.party-notes.txt", ".pelmor-0.partition-notes.txt",
                                           ".pelmor-00c0ffee00c0ffee.part.png.txt", ".pelmor-00c0ffee00c0ffee.part.txt",
                                           ".pelmor-00c0ffee.part.png", ".pelmor-1a2b3c4d-7.part"};
    for (const auto& name : lookAlikes) {
        testsupport::writeFile(out / name, "the user's");
    }
    const fs::path inUse = testsupport::writeFile(out / ".pelmor-0123456789abcdef.part.png", "being saved");
    const int held = ::open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    Job job({input("a.png")}, {}, out, "{name}", ConflictPolicy::Skip, pool.poolExecutor());
    expectSummary(run(job), 1, 0, 0);
    ::close(held);
    std::set<std::string> kept{"a.png", ".pelmor-notes.txt", ".pelmor-0123456789abcdef.part.png"};
    kept.insert(lookAlikes.begin(), lookAlikes.end());
    EXPECT_EQ(outputNames(), kept);
}

}  // namespace
}  // namespace pelmor::image

namespace pelmor::image {
namespace {

// The JPEG forms that real encoders and damage give, made from one clean picture.
namespace jpegForms {

std::size_t scanStart(const std::string& jpeg) { return jpeg.find("\xff\xda"); }

// An APP0 JFIF header of the given revision right after the start marker.
std::string withJfif(const std::string& jpeg, char major, char minor) {
    return jpeg.substr(0, 2) + std::string("\xff\xe0\x00\x10JFIF\x00", 9) + major + minor +
           std::string("\x01\x00\x48\x00\x48\x00\x00", 7) + jpeg.substr(2);
}

// An Adobe marker with a colour transform code that libjpeg does not know.
std::string withAdobe(const std::string& jpeg) {
    return jpeg.substr(0, 2) + std::string("\xff\xee\x00\x0e" "Adobe\x00\x64\x00\x00\x00\x00\x07", 16) + jpeg.substr(2);
}

// An ICC marker whose chunk numbers are bogus.
std::string withBogusIcc(const std::string& jpeg) {
    return jpeg.substr(0, 2) + std::string("\xff\xe2\x00\x12" "ICC_PROFILE\x00\x00\x00" "abcd", 20) + jpeg.substr(2);
}

// The scan header says its spectral selection ends at 0, as many phone cameras write it.
std::string withSpectralEndZero(std::string jpeg) {
    const std::size_t scan = scanStart(jpeg);
    const auto components = static_cast<std::size_t>(static_cast<unsigned char>(jpeg[scan + 4]));
    jpeg[scan + 5 + 2 * components + 1] = '\0';
    return jpeg;
}

std::string withStrayBytes(const std::string& jpeg) {
    const std::size_t scan = scanStart(jpeg);
    return jpeg.substr(0, scan) + std::string(3, '\0') + jpeg.substr(scan);
}

std::string withTrailingBytes(const std::string& jpeg) { return jpeg + "trailing bytes after the end"; }

std::string cut(const std::string& jpeg) { return jpeg.substr(0, jpeg.size() / 2); }

std::string scribbled(std::string jpeg) {
    const std::size_t scan = scanStart(jpeg);
    std::fill_n(jpeg.begin() + static_cast<std::ptrdiff_t>(scan + (jpeg.size() - scan) / 2), 16, '\x55');
    return jpeg;
}

// The first restart marker of a file written with restarts turned into another.
std::string withLostRestart(std::string jpeg) {
    jpeg[jpeg.find("\xff\xd0", scanStart(jpeg)) + 1] = '\xd5';
    return jpeg;
}

}  // namespace jpegForms

// Warnings that lose nothing let the file through with every pixel of the clean one; any warning
// that lost picture data fails it with the decoder's own words, also after a harmless one.
TEST_F(JobTest, JpegWarningsFailOnlyTheFilesThatLostData) {
    using namespace jpegForms;
    const vips::VImage picture = test::makeImage(300, 200);
    const fs::path cleanFile = dir / "clean.jpg";
    picture.write_to_file(cleanFile.c_str());
    const std::string clean = testsupport::readFile(cleanFile);
    const fs::path restartsFile = dir / "restarts.jpg";
    picture.write_to_file(restartsFile.c_str(), vips::VImage::option()->set("restart_interval", 4));
    const std::string restarts = testsupport::readFile(restartsFile);

    struct Form {
        std::string name;
        std::string bytes;
        std::string lost = {};  // the decoder's line, kept in the details; empty: written, pixel for pixel the clean file's
        std::string words = {};  // the reason
    };
    const std::string cutShort = "The file ends before the picture does: its last rows are missing";
    const std::string missing = "The picture data is damaged: part of it is missing";
    const std::string outOfOrder = "The picture data is damaged: parts of it are missing or out of order";
    const std::vector<Form> forms{
        {"clean", clean},
        {"se-zero", withSpectralEndZero(clean)},
        {"jfif-3-01", withJfif(clean, 3, 1)},
        {"stray", withStrayBytes(clean)},
        {"adobe", withAdobe(clean)},
        {"icc", withBogusIcc(clean)},
        {"trailing", withTrailingBytes(clean)},
        {"restarts", restarts},
        {"all-harmless", withTrailingBytes(withStrayBytes(withSpectralEndZero(withAdobe(withJfif(clean, 3, 1)))))},
        {"cut", cut(clean), "Premature end of input file", cutShort},
        {"scribbled", scribbled(clean), "Corrupt JPEG data: premature end of data segment", missing},
        {"lost-restart", withLostRestart(restarts), "Corrupt JPEG data: found marker 0xd5 instead of RST0", outOfOrder},
        {"jfif-then-scribbled", scribbled(withJfif(clean, 3, 1)), "Corrupt JPEG data: premature end of data segment",
         missing},
        {"se-zero-then-cut", cut(withSpectralEndZero(clean)), "Premature end of JPEG file", cutShort},
        {"stray-then-lost-restart", withLostRestart(withStrayBytes(restarts)),
         "Corrupt JPEG data: found marker 0xd5 instead of RST0", outOfOrder},
    };
    const vips::VImage expected = vips::VImage::new_from_file(cleanFile.c_str());
    runStreamedAndWhole(forms, [&](bool, const fs::path& output, const std::vector<fs::path>& inputs,
                                   Recorder& runRecorder) {
        for (std::size_t i = 0; i < forms.size(); ++i) {
            const Form& form = forms[i];
            const JobFileResult result = runRecorder.resultFor(inputs[i]);
            SCOPED_TRACE(form.name + ": " + result.error.message() + ": " + result.reason);
            if (form.lost.empty()) {
                ASSERT_FALSE(result.error);
                const vips::VImage written = vips::VImage::new_from_file(result.output.c_str());
                EXPECT_EQ((written.cast(VIPS_FORMAT_FLOAT) - expected.cast(VIPS_FORMAT_FLOAT)).abs().max(), 0.0);
            } else {
                EXPECT_EQ(result.error, code(ErrorCode::LoadFailed));
                EXPECT_EQ(result.reason, form.words);
                EXPECT_TRUE(std::ranges::any_of(result.details, [&](const std::string& line) {
                    return line.ends_with(form.lost);
                })) << fmt::format("{}", fmt::join(result.details, "; "));
                EXPECT_FALSE(fs::exists(output / (form.name + ".png")));
            }
        }
    });
}

// Zero bytes before the end marker, as encoders pad their data.
std::string withFillBeforeEnd(const std::string& jpeg) {
    return jpeg.substr(0, jpeg.size() - 2) + std::string(32, '\0') + jpeg.substr(jpeg.size() - 2);
}

// Bytes that scanners and webcams write after whole scan data: before the end marker, or
// before the restart markers (before the one of the given number, or before each).
std::string withStrayBeforeEnd(const std::string& jpeg, const std::string& stray) {
    return jpeg.substr(0, jpeg.size() - 2) + stray + jpeg.substr(jpeg.size() - 2);
}

std::string withStrayBeforeRestarts(const std::string& jpeg, const std::string& stray, int only = -1) {
    std::string result = jpeg.substr(0, test::scanDataStart(jpeg));
    int restart = 0;
    for (std::size_t at = result.size(); at < jpeg.size(); ++at) {
        const auto next = at + 1 < jpeg.size() ? static_cast<unsigned char>(jpeg[at + 1]) : 0;
        if (static_cast<unsigned char>(jpeg[at]) == 0xFF && next >= 0xD0 && next <= 0xD7) {
            if (only < 0 || restart == only) {
                result += stray;
            }
            ++restart;
        }
        result.push_back(jpeg[at]);
    }
    return result;
}

// Bytes astray before the first table marker of the header.
std::string withStrayBytesInHeader(const std::string& jpeg) {
    const std::size_t table = jpeg.find("\xff\xc4");
    return jpeg.substr(0, table) + "stray" + jpeg.substr(table);
}

// The first scan after the first of a progressive file, and the marker segment just before it.
std::pair<std::size_t, std::size_t> secondScanAndSegmentBefore(const std::string& jpeg) {
    const std::size_t second = jpeg.find("\xff\xda", jpeg.find("\xff\xda") + 2);
    std::size_t segment = jpeg.rfind("\xff\xc4", second);
    return {second, segment};
}

// Bytes astray between the tables and the header of the second scan.
std::string withStrayBytesBetweenScans(const std::string& jpeg) {
    const std::size_t second = secondScanAndSegmentBefore(jpeg).first;
    return jpeg.substr(0, second) + "stray" + jpeg.substr(second);
}

// Bytes right after the first scan's data, before the tables of the next.
std::string afterFirstScanData(const std::string& jpeg, const std::string& bytes) {
    const std::size_t tables = secondScanAndSegmentBefore(jpeg).second;
    return jpeg.substr(0, tables) + bytes + jpeg.substr(tables);
}

// What a row of the damaged-JPEG table must give.
enum class Verdict {
    // Written, with every pixel of the clean file.
    Whole,
    // Damage: failed, or written with every pixel of the clean file.
    FailsOrWhole,
    // The same, but damage that libjpeg itself says nothing of (its decoder fell back in step with
    // the same count of blocks) no reader can tell; it is counted.
    FailsOrWholeIfSeen,
    // Failed, with the row's reason.
    FailsSaying,
    // Damage inside one restart interval after which the decoder fell back in step and ended on
    // the encoder's padding: its stray bytes look like any writer's, and only the picture tells.
    // Failed, or counted.
    FailsOrCounted,
};

// Damage as disks, copies and downloads do it, early, midway and late in the scan data of a
// photo-like picture, baseline and progressive, and the forms that encoders write: a file is
// written only with every pixel of the clean one.
TEST_F(JobTest, DamagedJpegsFailOrKeepEveryPixel) {
    using namespace jpegForms;
    const vips::VImage picture = test::photoImage(600, 400);
    struct Form {
        std::string name;
        std::string bytes;
        Verdict verdict;
        std::string clean;
        std::string reason = {};
    };
    std::vector<Form> forms;
    std::mt19937 random(55);
    std::mt19937 overruns(63);
    for (const bool progressive : {false, true}) {
        const std::string kind = progressive ? "progressive-" : "baseline-";
        const std::string clean = test::jpegOf(picture, progressive);
        const auto add = [&](const std::string& name, std::string bytes, bool harmless,
                             Verdict damaged = Verdict::FailsOrWholeIfSeen) {
            forms.push_back(Form{kind + name, std::move(bytes), harmless ? Verdict::Whole : damaged, clean});
        };
        add("clean", clean, true);
        add("jfif-3-01", withJfif(clean, 3, 1), true);
        add("fill-before-end", withFillBeforeEnd(clean), true);
        add("stray-in-header", withStrayBytesInHeader(clean), true);
        add("trailing", withTrailingBytes(clean), true);
        if (progressive) {
            add("stray-between-scans", withStrayBytesBetweenScans(clean), true);
            add("fill-after-a-scan", afterFirstScanData(clean, std::string(24, '\0')), true);
            add("garbage-after-a-scan", afterFirstScanData(clean, test::markerFreeBytes(random, 24)), false);
            for (const int missing : {1, 2, 3}) {
                forms.push_back({fmt::format("{}last-{}-scans-missing", kind, missing),
                                 test::withoutLastScans(clean, missing), Verdict::FailsSaying, clean,
                                 "The picture's detail is incomplete: the file lacks some of the scans that would "
                                 "finish it"});
            }
        } else {
            add("se-zero", withSpectralEndZero(clean), true);
        }
        for (const auto& [place, share] : {std::pair{"early", 0.1}, {"midway", 0.5}, {"late", 0.9}}) {
            add(std::string("inserted-") + place, test::withInserted(clean, share, random), false);
            add(std::string("deleted-") + place, test::withDeleted(clean, share), false);
        }
        for (int i = 1; i <= 4; ++i) {
            add(fmt::format("overwritten-{}", i), test::withOverwritten(clean, random), false);
        }
        // After a run of garbage libjpeg often falls back in step and says nothing; in a baseline
        // photo the DCs it decoded from the garbage mostly carry the rest of the picture out of
        // the samples' range, and what stays within passes. A progressive file's damage may stay
        // in its refinement bits.
        for (int i = 1; i <= (progressive ? 6 : 12); ++i) {
            add(fmt::format("overrun-{}", i), test::withOverrun(clean, overruns), false,
                progressive ? Verdict::FailsOrWholeIfSeen : Verdict::FailsOrCounted);
        }
        if (!progressive) {
            add("stray-before-end", withStrayBeforeEnd(clean, "\x01\x02\x03\x04\x05"), true);
        }
    }
    // A larger photo written with restart markers, 56 of them, as scanners write it.
    const std::string restarts = test::jpegOf(test::photoImage(800, 533), false, 30);
    const auto addRestarts = [&](const std::string& name, std::string bytes, bool harmless) {
        forms.push_back(
            Form{"restarts-" + name, std::move(bytes), harmless ? Verdict::Whole : Verdict::FailsOrWholeIfSeen, restarts});
    };
    addRestarts("clean", restarts, true);
    addRestarts("stray-before-each", withStrayBeforeRestarts(restarts, test::markerFreeBytes(random, 7)), true);
    addRestarts("stray-before-one", withStrayBeforeRestarts(restarts, test::markerFreeBytes(random, 200), 20), true);
    addRestarts("stray-before-end", withStrayBeforeEnd(restarts, test::markerFreeBytes(random, 16)), true);
    for (const auto& [place, share] : {std::pair{"early", 0.1}, {"midway", 0.5}, {"late", 0.9}}) {
        addRestarts(std::string("inserted-") + place, test::withInserted(restarts, share, random), false);
    }
    // A page as document scanners write it: a restart marker after every MCU, 1,700 of them,
    // each after a few stray bytes; libvips alone gives up on its hundredth warning.
    const std::string page = test::jpegOf(test::photoImage(800, 533), false, 1);
    forms.push_back({"page-stray-before-every-restart", withStrayBeforeRestarts(page, test::markerFreeBytes(random, 3)),
                     Verdict::Whole, page});
    for (int i = 1; i <= 8; ++i) {
        forms.push_back({fmt::format("restarts-overrun-{}", i), test::withOverrun(restarts, overruns),
                         Verdict::FailsOrCounted, restarts});
    }
    // A CMYK file whose Adobe marker's transform went from 0 to 7: libjpeg reads it as YCCK.
    const std::string cmyk = test::jpegOf(picture.colourspace(VIPS_INTERPRETATION_CMYK), false);
    forms.push_back({"cmyk-adobe-transform-7", test::withAdobeTransform(cmyk, 7), Verdict::FailsSaying, cmyk,
                     "The file's Adobe marker names a colour transform that does not exist (code 7), so its colours "
                     "cannot be read right"});
    forms.push_back({"cmyk-clean", cmyk, Verdict::Whole, cmyk});
    // Arithmetic-coded files as libjpeg's encoder writes them, which leaves out the zero bytes that
    // end a scan, and such files cut short at an end marker or at another file's start. A last scan
    // that stops early at the end marker reads as whole, as the encoder's own end does; libjpeg
    // says nothing of either.
    for (const bool progressive : {false, true}) {
        const std::string kind = progressive ? "arithmetic-progressive-" : "arithmetic-sequential-";
        const std::string clean = test::arithmeticJpegOf(picture, progressive);
        forms.push_back({kind + "clean", clean, Verdict::Whole, clean});
        for (const int margin : {64, 200}) {
            const std::string flat = test::arithmeticJpegOf(test::withFlatBottom(picture, margin), progressive);
            forms.push_back({fmt::format("{}flat-bottom-{}", kind, margin), flat, Verdict::Whole, flat});
        }
        // Flat pictures, whose data the encoder ends rows early, lacking only their end marker.
        for (const int quality : {10, 50, 90}) {
            for (const double grey : {0.0, 96.0, 255.0}) {
                corpus::EncodeOptions options;
                options.arithmetic = true;
                options.progressive = progressive;
                options.quality = quality;
                const std::string flat = test::libjpegOf(test::solidImage(96, 64, {grey, 255.0 - grey, 40.0}), options);
                forms.push_back({fmt::format("{}flat-{}-q{}-without-end", kind, grey, quality),
                                 flat.substr(0, flat.size() - 2), Verdict::Whole, flat});
            }
        }
        const std::string flatBottom = test::arithmeticJpegOf(test::withFlatBottom(picture, 64), progressive);
        forms.push_back({kind + "flat-bottom-without-end", flatBottom.substr(0, flatBottom.size() - 2), Verdict::Whole,
                         flatBottom});
        for (const double share : {0.2, 0.4, 0.6, 0.8}) {
            forms.push_back({fmt::format("{}cut-at-end-{}", kind, share), test::cutAt(clean, share, "\xff\xd9"),
                             Verdict::FailsOrWholeIfSeen, clean});
            forms.push_back({fmt::format("{}cut-at-start-{}", kind, share), test::cutAt(clean, share, clean),
                             Verdict::FailsOrWhole, clean});
        }
    }
    // A picture whose progressive scans, all there, end early at the next scan's header.
    const std::string narrow = test::arithmeticJpegOf(test::photoImage(200, 400), true);
    forms.push_back({"arithmetic-progressive-200x400", narrow, Verdict::Whole, narrow});
    runStreamedAndWhole(forms, [&](bool streams, const fs::path& output, const std::vector<fs::path>& inputs,
                                   Recorder& runRecorder) {
        std::vector<std::string> unseen;
        std::vector<std::string> counted;
        for (std::size_t i = 0; i < forms.size(); ++i) {
            const Form& form = forms[i];
            const JobFileResult result = runRecorder.resultFor(inputs[i]);
            SCOPED_TRACE(form.name + ": " + result.error.message() + ": " + result.reason);
            const vips::VImage expected = vips::VImage::new_from_buffer(form.clean, "");
            if (form.verdict == Verdict::Whole) {
                ASSERT_FALSE(result.error);
            } else if (form.verdict == Verdict::FailsSaying) {
                EXPECT_EQ(result.error, code(ErrorCode::LoadFailed));
                EXPECT_EQ(result.reason, form.reason);
            } else if (form.verdict == Verdict::FailsOrCounted && !result.error) {
                counted.push_back(form.name);
                continue;
            } else if (form.verdict == Verdict::FailsOrWholeIfSeen && !test::libjpegWarns(form.bytes)) {
                unseen.push_back(form.name);
                continue;
            }
            if (result.error) {
                EXPECT_EQ(result.error, code(ErrorCode::LoadFailed));
                EXPECT_FALSE(result.reason.empty());
                EXPECT_FALSE(fs::exists(output / (form.name + ".png")));
                continue;
            }
            const vips::VImage written = vips::VImage::new_from_file(result.output.c_str());
            // A CMYK picture is written to PNG as 16-bit RGB.
            const vips::VImage inWritten =
                expected.bands() == written.bands() ? expected : expected.colourspace(VIPS_INTERPRETATION_RGB16);
            EXPECT_EQ((written.cast(VIPS_FORMAT_FLOAT) - inWritten.cast(VIPS_FORMAT_FLOAT)).abs().max(), 0.0);
        }
        RecordProperty(streams ? "unseenStreamed" : "unseenRandom", fmt::format("{}", fmt::join(unseen, ", ")));
        RecordProperty(streams ? "inStepStreamed" : "inStepRandom", fmt::format("{}", fmt::join(counted, ", ")));
        // An inserted run always throws the decoder out of step.
        for (const std::string& name : unseen) {
            EXPECT_EQ(name.find("inserted"), std::string::npos) << name;
        }
    });
}

// A progressive JPEG of a few hundred bytes that claims 65000 × 65000 pixels would have its
// decoder hold every coefficient, 12 GiB (32 GiB as CMYK); the job refuses it from the header,
// before the decoder takes any of it.
TEST_F(JobTest, AJpegThatAsksForMoreMemoryThanThereIsFailsAsTooLarge) {
    const vips::VImage colour = test::photoImage(16, 16);
    const vips::VImage cmyk =
        colour.bandjoin_const({128.0}).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
    // The job's budget is a quarter of the machine's memory.
    const auto memory = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                        static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    if (memory / 4 >= 128 * (std::uint64_t{8126} * 8126 + 2 * std::uint64_t{4063} * 4063)) {
        GTEST_SKIP() << "the budget of this machine's memory holds such a picture";
    }
    fs::create_directories(dir / "in");
    const std::vector<fs::path> inputs{
        testsupport::writeFile(dir / "in" / "claims.jpg", test::claimingSize(test::jpegOf(colour, true), 65000, 65000)),
        testsupport::writeFile(dir / "in" / "claims-cmyk.jpg",
                               test::claimingSize(test::jpegOf(cmyk, true), 65000, 65000)),
    };
    Job job(inputs, {}, out, "{name}", ConflictPolicy::Skip, pool.poolExecutor());
    expectSummary(run(job), 0, 2, 0);
    for (const fs::path& input : inputs) {
        const JobFileResult result = recorder.resultFor(input);
        EXPECT_EQ(result.error, code(ErrorCode::LoadFailed)) << input;
        EXPECT_EQ(result.reason,
                  "The picture's declared size, 65000 × 65000 pixels, is too large to decode in the memory available");
        EXPECT_EQ(result.output, out / input.filename());
    }
    EXPECT_FALSE(fs::exists(out / "claims.jpg"));
}

// However the files' workers share the cores, a streamed JPEG whose decoder lost data is never
// written: many at once give the threads every chance to pass over its warning.
TEST_F(JobTest, StreamedJpegsThatLostDataFailAtAnyShareOfTheCores) {
    using namespace jpegForms;
    const std::string clean = testsupport::readFile(test::writeImage(dir / "clean.jpg", 300, 200));
    const std::vector<std::string> damaged{scribbled(clean), scribbled(withJfif(clean, 3, 1))};
    fs::create_directories(dir / "in");
    std::vector<fs::path> inputs;
    for (int i = 0; i < 64; ++i) {
        inputs.push_back(dir / "in" / fmt::format("{}.jpg", i));
        testsupport::writeFile(inputs.back(), damaged[static_cast<std::size_t>(i) % damaged.size()]);
    }
    Job job(inputs,
            pipeline(std::make_unique<ProbeAction>(std::make_shared<ProbeAction::Seen>(), "Probe", true, 1),
                     std::make_unique<FormatAction>(OutputFormat{ImageFormat::PNG, {}})),
            out, "{name}", ConflictPolicy::Skip, pool.poolExecutor());
    job.start(recorder.fileCallback(), recorder.summaryCallback());
    recorder.wait();
    for (const fs::path& input : inputs) {
        const JobFileResult result = recorder.resultFor(input);
        SCOPED_TRACE(input.filename().string() + ": " + result.error.message() + ": " + result.reason);
        EXPECT_EQ(result.error, code(ErrorCode::LoadFailed));
        EXPECT_EQ(result.reason, "The picture data is damaged: part of it is missing");
        EXPECT_FALSE(fs::exists(out / input.filename().replace_extension(".png")));
    }
}

// A failing file's reason is its own while other files are inside libvips: it neither waits for
// them nor holds them up.
TEST_F(JobTest, AFailureIsReportedWhileAnotherFileIsInsideLibvips) {
    const fs::path held = input("held.png", 40);
    const fs::path cutFile = dir / "in" / "cut.jpg";
    const std::string whole = testsupport::readFile(test::writeImage(dir / "whole.jpg", 300, 200));
    testsupport::writeFile(cutFile, whole.substr(0, whole.size() / 2));
    auto gate = std::make_shared<GateAction::Gate>();
    Job job({held, cutFile}, pipeline(std::make_unique<GateAction>(gate)), out, "{name}", ConflictPolicy::Skip,
            pool.poolExecutor());
    job.start(recorder.fileCallback(), recorder.summaryCallback());
    gate->entered.get_future().wait();
    // The held file is between its load and its save; the damaged one is done meanwhile.
    const bool reported = recorder.waitForResultsUntil(1, std::chrono::steady_clock::now() + testsupport::hangLimit());
    gate->release.set_value();
    expectSummary(recorder.wait(), 1, 1, 0);
    ASSERT_TRUE(reported);
    const JobFileResult result = recorder.resultFor(cutFile);
    EXPECT_EQ(result.error, code(ErrorCode::LoadFailed));
    EXPECT_EQ(result.reason, "The file ends before the picture does: its last rows are missing");
}

// A save that the system refused says the system's cause alone; the output asked for is the
// result's, and the details say each of libvips' lines once, never the hidden temporary that was
// written, though a JPEG's header warning comes with every read.
TEST_F(JobTest, SaveReasonNamesTheOutputNotItsTemporary) {
    // Noise does not compress: no output of these fits under the limit.
    const vips::VImage noise = vips::VImage::gaussnoise(600, 600)
                                   .bandjoin({vips::VImage::gaussnoise(600, 600), vips::VImage::gaussnoise(600, 600)})
                                   .cast(VIPS_FORMAT_UCHAR)
                                   .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    fs::create_directories(dir / "in");
    const fs::path png = dir / "in" / "picture.png";
    noise.pngsave(png.c_str());
    const fs::path tiff = dir / "in" / "scan.tif";
    noise.tiffsave(tiff.c_str());
    const fs::path jfif = dir / "in" / "revision.jpg";
    void* buffer = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(vips_jpegsave_buffer(noise.get_image(), &buffer, &size, "Q", 100, nullptr), 0);
    testsupport::writeFile(jfif, jpegForms::withJfif(std::string(static_cast<const char*>(buffer), size), 3, 1));
    g_free(buffer);
    Job job({png, tiff, jfif}, pipeline(std::make_unique<InvertAction>()), out, "{name}", ConflictPolicy::Skip,
            pool.poolExecutor());
    JobSummary summary;
    {
        const testsupport::FileSizeLimit limit(64u << 10);
        summary = run(job);
    }
    expectSummary(summary, 0, 3, 0);
    for (const fs::path& input : {png, tiff, jfif}) {
        const JobFileResult result = recorder.resultFor(input);
        const std::string details = fmt::format("{}", fmt::join(result.details, "\n"));
        SCOPED_TRACE(result.reason + "\n" + details);
        EXPECT_EQ(result.error, code(ErrorCode::SaveFailed));
        EXPECT_EQ(result.output, out / input.filename());
        EXPECT_EQ(result.reason, "File too large");
        // Without capture libvips' line of it is learnt only alone, where such a file is not done.
        if (VipsErrorText::capturing()) {
            EXPECT_NE(details.find("unix error: File too large"), std::string::npos);
        }
        EXPECT_EQ(details.find("Unknown error"), std::string::npos);
        EXPECT_EQ(details.find(".pelmor-"), std::string::npos);
        EXPECT_EQ(details.find(".part"), std::string::npos);
        const std::set<std::string> lines(result.details.begin(), result.details.end());
        EXPECT_EQ(lines.size(), result.details.size());
        EXPECT_FALSE(fs::exists(out / input.filename()));
    }
    const std::vector<std::string> warned = recorder.resultFor(jfif).details;
    const std::string warning = "unknown JFIF revision number 3.01";
    EXPECT_EQ(std::count_if(warned.begin(), warned.end(),
                            [&](const std::string& line) { return line.find(warning) != std::string::npos; }),
              1)
        << fmt::format("{}", fmt::join(warned, "\n"));
}

TEST_F(JobTest, AnOutputOfUnknownSuffixIsRefusedByItsName) {
    const fs::path odd = dir / "in" / "picture.xyz";
    fs::create_directories(odd.parent_path());
    testsupport::writeFile(odd, testsupport::readFile(test::writeImage(dir / "picture.png")));
    Job job({odd}, pipeline(std::make_unique<InvertAction>()), out, "{name}", ConflictPolicy::Skip,
            pool.poolExecutor());
    expectSummary(run(job), 0, 1, 0);
    const JobFileResult result = recorder.resultFor(odd);
    EXPECT_EQ(result.error, code(ErrorCode::SaveFailed));
    EXPECT_EQ(result.output, out / "picture.xyz");
    EXPECT_EQ(result.reason, "\"picture.xyz\" has no extension of a known file format");
    EXPECT_TRUE(fs::is_empty(out));
}

// Anything but a regular file is refused before it is read: a FIFO without a writer would block a
// worker for ever, and a device would feed libvips' format detection without end.
TEST_F(JobTest, InputsThatAreNotRegularFilesFailAtOnce) {
    const fs::path fine = input("fine.png");
    const fs::path fifo = dir / "in" / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = dir / "in" / "zero.jpg";
    fs::create_symlink("/dev/zero", zero);
    const fs::path folder = dir / "in" / "folder.png";
    fs::create_directories(folder);
    // Were the FIFO opened to be read, this writer lets that read end; never needed otherwise.
    std::mutex unblockMutex;
    std::condition_variable unblockChanged;
    std::atomic<bool> done{false};
    std::thread unblocker([&] {
        std::unique_lock lock(unblockMutex);
        unblockChanged.wait_for(lock, testsupport::hangLimit(), [&] { return done.load(); });
        if (!done) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
    });
    Job job({fine, fifo, zero, folder}, pipeline(std::make_unique<InvertAction>()), out, "{name}",
            ConflictPolicy::Skip, pool.poolExecutor());
    const JobSummary summary = run(job);
    {
        std::lock_guard lock(unblockMutex);
        done = true;
    }
    unblockChanged.notify_all();
    unblocker.join();
    expectSummary(summary, 1, 3, 0);
    for (const fs::path& path : {fifo, zero, folder}) {
        const JobFileResult result = recorder.resultFor(path);
        EXPECT_EQ(result.error, code(ErrorCode::LoadFailed)) << path;
        EXPECT_EQ(result.reason, "Not a regular file") << path;
    }
}


// Renames another file over the input the first time it runs, while the file is in progress:
// once its header planned the decode, or in the pass. Any later read of the input by its name
// would find the other picture.
class ReplaceInputAction : public Action {
public:
    enum class When { Planning, Performing };
    ReplaceInputAction(fs::path other, fs::path input, When when)
        : other_(std::move(other)), input_(std::move(input)), when_(when) {}
    std::error_code perform(vips::VImage&) override {
        replace(When::Performing);
        return {};
    }
    ActionMeta meta() override { return {"Replace", {}, "", "", ""}; }
    ParamMap params() override { return {}; }
    bool streams(const ImageShape&) const override { return true; }
    int loadShrink(int, int) const override {
        replace(When::Planning);
        return 1;
    }

private:
    void replace(When now) const {
        if (now == when_ && !replaced_.exchange(true)) {
            fs::rename(other_, input_);
        }
    }

    fs::path other_;
    fs::path input_;
    When when_;
    mutable std::atomic<bool> replaced_{false};
};

// Every read of a file is of the file opened first, whatever its name leads to meanwhile: the
// decode that its header planned, a pass done again after a streamed one read out of order, and
// the damage read and the second pass of a JPEG whose strict read warned harmlessly.
TEST_F(JobTest, AnInputReplacedUnderItsNameIsReadAsItWasOpened) {
    using When = ReplaceInputAction::When;
    fs::create_directories(dir / "in");
    const vips::VImage picture = test::makeImage(300, 200);
    const fs::path cleanFile = dir / "clean.jpg";
    picture.write_to_file(cleanFile.c_str());
    const fs::path planned = dir / "in" / "planned.jpg";
    fs::copy_file(cleanFile, planned);
    const fs::path tall = dir / "in" / "tall.jpg";
    test::makeImage(200, 3000).write_to_file(tall.c_str());
    const fs::path seZero = dir / "in" / "se-zero.jpg";
    testsupport::writeFile(seZero, jpegForms::withSpectralEndZero(testsupport::readFile(cleanFile)));
    const vips::VImage expected = vips::VImage::new_from_file(cleanFile.c_str());

    struct Case {
        fs::path input;
        When when;
        bool turns;  // else written as PNG, pixel for pixel the clean file's
        int width;
        int height;
    };
    for (const Case& c : {Case{planned, When::Planning, false, 300, 200}, Case{tall, When::Performing, true, 3000, 200},
                          Case{seZero, When::Performing, false, 300, 200}}) {
        SCOPED_TRACE(c.input.filename().string());
        const fs::path other = test::writeImage(dir / "other.jpg", 64, 48);
        auto steps = pipeline(std::make_unique<ReplaceInputAction>(other, c.input, c.when));
        if (c.turns) {
            steps.push_back(std::make_unique<TurningAction>());
        } else {
            steps.push_back(std::make_unique<FormatAction>(OutputFormat{ImageFormat::PNG, {}}));
        }
        Recorder own;
        Job job({c.input}, std::move(steps), out, "{name}", ConflictPolicy::Skip, pool.poolExecutor());
        job.start(own.fileCallback(), own.summaryCallback());
        own.wait();
        ASSERT_FALSE(fs::exists(other));
        const JobFileResult result = own.resultFor(c.input);
        ASSERT_FALSE(result.error) << result.error.message() << ": " << result.reason;
        const vips::VImage written = vips::VImage::new_from_file(result.output.c_str());
        EXPECT_EQ(written.width(), c.width);
        EXPECT_EQ(written.height(), c.height);
        if (!c.turns && written.width() == c.width && written.height() == c.height) {
            EXPECT_EQ((written.cast(VIPS_FORMAT_FLOAT) - expected.cast(VIPS_FORMAT_FLOAT)).abs().max(), 0.0);
        }
    }
}

}  // namespace
}  // namespace pelmor::image

