/*
 * Runs the application shell from command line to exit code, with a small application whose
 * overrides note the order in which they are called. The early tests end in run before the message
 * loop and look at the printed text, the result and the absence of a log file. The later ones
 * enter the loop, where a task posted by createMainWindow runs the test's inLoop hook and then
 * closes the window, which ends the loop. The last group looks at the worker pool: its shutdown
 * order against the UI executor, its size and its thread priority.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/program_options/value_semantic.hpp>

#include "casabel/application.hpp"
#include "testing/commandLine.hpp"
#include "testing/tempDir.hpp"
#include "trellin/common/logging.hpp"
#include "vistral/ui/window.hpp"
#include "winport/windows.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testsupport::readFile;
using testsupport::TempDir;

// A plain toolkit window as the main window; records each step the shell calls it for.
class TestApplication : public casabel::Application {
public:
    // The temporary command line lives until the private constructor has finished, long enough for
    // the base class to read it. The unused 0 selects that constructor.
    explicit TestApplication(std::vector<std::string> words) : TestApplication(commandLine(std::move(words)), 0) {}

    std::string displayName() const override { return "Shell Test"; }

    void addOptions(boost::program_options::options_description& options) override {
        // The int type is what makes "--count many" fail while the command line is parsed.
        options.add_options()("count", boost::program_options::value<int>(), "How many");
    }

    vistral::ui::Window* createMainWindow() override {
        // Noted before the possible throw, so a failing step still appears in the list.
        steps.push_back("createMainWindow");
        if (failIn == "createMainWindow") throw std::runtime_error("no window today");
        window = std::make_unique<vistral::ui::Window>(vistral::ui::Rect(0, 0, 240, 160), "Shell test");
        window->setVisible(true);
        // Runs once the loop is turning. Closing the window comes last because it ends the loop;
        // without it run would not return.
        post([this] {
            steps.push_back(window->isVisible() ? "loop, window shown" : "loop, window hidden");
            TRELLIN_LOG_INFO << "ShellTest: inside the loop";
            TRELLIN_LOG_DEBUG << "ShellTest: below the level";
            if (inLoop) inLoop();
            window->close();
        });
        // The application object keeps ownership, so the window outlives the loop that uses this
        // pointer.
        return window.get();
    }

    std::optional<casabel::update::UpdateOptions> updateOptions() override {
        steps.push_back("updateOptions");
        if (failIn == "updateOptions") throw std::runtime_error("no updates today");
        return std::nullopt;
    }

    casabel::crash::ICrashReportSettings* crashReportSettings() override {
        steps.push_back("crashReportSettings");
        return nullptr;
    }

    ~TestApplication() override {
        // The body of this destructor runs before the base class is torn down, so the hook fires
        // while the pool and the UI executor still exist.
        if (onDestroy) onDestroy();
    }

    std::vector<std::string> steps;
    std::string failIn;
    std::function<void()> onDestroy;
    std::function<void()> inLoop;
    std::unique_ptr<vistral::ui::Window> window;

private:
    // The application copies the command line while it is constructed.
    static testsupport::CommandLine commandLine(std::vector<std::string> words) {
        // The first word stands for the program's own path; options are read from the words after
        // it.
        words.insert(words.begin(), "/opt/tools/shelltest");
        return words;
    }
    TestApplication(testsupport::CommandLine&& arguments, int)
        : casabel::Application(arguments.count(), arguments.data(), "shelltest", nullptr) {}
};

// The application-data folder of every test is a fresh one.
class ShellTest : public ::testing::Test {
protected:
    // Set before a test constructs its application, so the log lands in this test's own folder and
    // the checks for a missing log file mean something.
    void SetUp() override { ::setenv("APPDATA", appData.path().c_str(), 1); }

    std::filesystem::path logFile() const { return appData / "shelltest" / "shelltest.log"; }

    TempDir appData;
};

TEST_F(ShellTest, HelpPrintsTheOptionsAndReturnsZeroWithoutAWindow) {
    for (const char* option : {"-h", "--help"}) {
        TestApplication app({"photo.jpg", option});
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const auto result = app.run();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(result.has_value()) << option;
        EXPECT_EQ(*result, 0);
        EXPECT_THAT(out, StartsWith("Shell Test\n\nOptions:\n  -h [ --help ] "));
        EXPECT_THAT(out, HasSubstr(" Show this help message and exit\n"));
        EXPECT_THAT(out, HasSubstr("  --count arg "));  // the application's own option
        EXPECT_THAT(out, ::testing::EndsWith("\n\n"));
        // No override that notes a step was reached, so help is handled before the window is
        // created.
        EXPECT_TRUE(app.steps.empty()) << option;
    }
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}

TEST_F(ShellTest, ACommandLineErrorIsShownWithTheUsageAndEndsTheRunBeforeAnyWindow) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--help", "--bogus"}, "--bogus"},  // parsing fails before help is looked at
        {{"--count", "many"}, "--count"},
        {{"--count"}, "--count"},
    };
    for (const auto& [words, named] : cases) {
        TestApplication app(words);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const auto result = app.run();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << named;
        ASSERT_TRUE(result.has_value()) << named;
        // A usage error is an ordinary result holding -1, not an empty one.
        EXPECT_EQ(*result, -1);
        EXPECT_THAT(err, StartsWith("Error: ")) << named;
        // Searched in the first line alone: the usage text below also lists --count and would
        // satisfy the check by itself.
        EXPECT_THAT(err.substr(0, err.find('\n')), HasSubstr(named));
        EXPECT_THAT(err, HasSubstr("\n\nShell Test\n\nOptions:\n  -h [ --help ] "));
        EXPECT_TRUE(app.steps.empty()) << named;
    }
}

TEST_F(ShellTest, AFailingStepEndsTheRunWithMinusOneBeforeTheLoop) {
    // The expected steps end with the one that throws. A failure in updateOptions comes after the
    // window was made, yet the posted "loop, ..." step must still be missing.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"createMainWindow", {"createMainWindow"}},
        {"updateOptions", {"createMainWindow", "crashReportSettings", "updateOptions"}},
    };
    for (const auto& [step, steps] : cases) {
        TestApplication app({});
        app.failIn = step;
        ::testing::internal::CaptureStderr();
        const auto result = app.run();
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(result.has_value()) << step;
        EXPECT_EQ(*result, -1);
        EXPECT_EQ(app.steps, steps);  // the loop never ran
        // Both exception texts, "no window today" and "no updates today", begin this way, so the
        // message thrown by the step is what gets printed.
        EXPECT_THAT(err, StartsWith("Error: no ")) << step;
    }
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}

// The tests below run the message loop, which closes the process's task queue for good: under
// CTest every test runs in a process of its own.

TEST_F(ShellTest, RunsTheStepsInOrderAndReturnsTheLoopsExitCode) {
    TestApplication app({"photo.jpg"});  // a word that is no option is ignored
    const auto result = app.run();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 0);  // the main window was closed
    EXPECT_EQ(app.steps, (std::vector<std::string>{"createMainWindow", "crashReportSettings", "updateOptions",
                                                   "loop, window shown"}));
}

TEST_F(ShellTest, LoggingLastsAsLongAsTheLoopAndEndsFlushedWithTheRun) {
    TestApplication app({});
    TRELLIN_LOG_ERROR << "ShellTest: before the run";
    const auto result = app.run();
    ASSERT_TRUE(result.has_value());
    // The logger is gone once run returns, which is why the next line must leave no trace in the
    // file.
    EXPECT_EQ(trellin::trellinLogger(), nullptr);
    TRELLIN_LOG_ERROR << "ShellTest: after the run";

    // Written out by the end of the run, without a flush of our own.
    const std::string log = readFile(logFile());
    EXPECT_THAT(log, HasSubstr("[INFO]: Log level: info\n"));
    EXPECT_THAT(log, HasSubstr("[INFO]: ShellTest: inside the loop\n"));
    // The log level is info, so the debug line written inside the loop is filtered out.
    EXPECT_THAT(log, ::testing::Not(HasSubstr("below the level")));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("before the run")));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("after the run")));
    // Written before the loop, so dropped.
    EXPECT_THAT(log, ::testing::Not(HasSubstr("Self-update disabled")));
}

TEST_F(ShellTest, TheUiExecutorRunsItsTasksLaterInsideTheLoopOnTheUiThread) {
    TestApplication app({});
    const auto uiThread = std::this_thread::get_id();
    std::vector<std::string> ran;
    app.inLoop = [&] {
        trellin::UiExecutionContext::Executor executor(&app.uiExecutionContext);
        // "posted" is noted after this call but must come first in the result: post queues the
        // task even when called on the UI thread.
        boost::asio::post(executor, [&] { ran.push_back(std::this_thread::get_id() == uiThread ? "ui" : "other"); });
        ran.push_back("posted");
        // From a worker too; waiting here keeps the hand-over ahead of the window's closing.
        std::promise<void> handedOver;
        // The executor is captured by value, since the worker uses its own copy. The worker only
        // posts; the noting happens in tasks expected on the UI thread, so the list needs no lock.
        boost::asio::post(app.threadPool.poolExecutor(), [&, executor] {
            boost::asio::post(executor, [&] { ran.push_back(std::this_thread::get_id() == uiThread ? "pool, ui" : "pool, other"); });
            handedOver.set_value();
        });
        handedOver.get_future().wait();
    };
    ASSERT_TRUE(app.run().has_value());
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "ui", "pool, ui"}));
}

// Notes when its execution context first shuts its services down.
class ShutdownWitness : public boost::asio::execution_context::service {
public:
    using key_type = ShutdownWitness;
    // Asio finds a service in a context by this static member. The pool and the UI context are
    // separate contexts, so each can hold one witness.
    static inline boost::asio::execution_context::id id;
    ShutdownWitness(boost::asio::execution_context& context, std::vector<std::string>* log, std::string name)
        : service(context), log_(log), name_(std::move(name)) {}
    void shutdown() override {
        // A context can be shut down explicitly and again by its destructor. Noting just the first
        // call keeps the list to one entry per context, in the order in which shutting down began.
        if (!seen_) log_->push_back(name_);
        seen_ = true;
    }

private:
    // Not owned; the list must outlive both contexts, so the test declares it outside the block
    // that holds the application.
    std::vector<std::string>* log_;
    std::string name_;
    bool seen_ = false;
};

TEST_F(ShellTest, TheWorkersAreJoinedWhileTheUiExecutorStillTakesTheirResults) {
    std::vector<std::string> shutdowns;
    std::atomic<bool> handedOver{false};
    std::promise<void> started;
    std::promise<void> destroying;
    {
        TestApplication app({});
        boost::asio::make_service<ShutdownWitness>(app.threadPool, &shutdowns, "pool");
        boost::asio::make_service<ShutdownWitness>(app.uiExecutionContext, &shutdowns, "ui");
        // A task still running when the application goes hands a result over at the last moment.
        app.onDestroy = [&] { destroying.set_value(); };
        trellin::UiExecutionContext::Executor executor(&app.uiExecutionContext);
        // The task holds its worker until the destructor of the application has begun, then posts
        // to the UI executor. If the pool were not joined first, handedOver could still be false
        // after the block, or the post could meet a UI context already shut down.
        boost::asio::post(app.threadPool.poolExecutor(), [&, executor, going = destroying.get_future()] {
            started.set_value();
            going.wait();
            boost::asio::post(executor, [] {});
            handedOver = true;
        });
        // Waits until the task is running: one still queued might be dropped at shutdown instead
        // of being joined.
        started.get_future().wait();
    }
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(shutdowns, (std::vector<std::string>{"pool", "ui"}));
}

TEST_F(ShellTest, ThePoolHasOneWorkerPerHardwareThreadButAtLeastTwo) {
    // The standard library reports 0 hardware threads when the number is unknown; 0 and 1 are both
    // raised to 2, while 3 and above pass through.
    const std::pair<unsigned, std::size_t> cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {8, 8}};
    for (const auto& [hardware, workers] : cases) EXPECT_EQ(casabel::workerCountFor(hardware), workers) << hardware;
    TestApplication app({});
    EXPECT_EQ(app.threadPool.size(), casabel::workerCountFor(std::thread::hardware_concurrency()));
}

// Workers below the normal level starved beside other busy programs: a run then took several
// times as long. They keep the level the UI thread has.
TEST_F(ShellTest, EveryWorkerRunsAtTheNormalPriority) {
    TestApplication app({});
    // A thread's nice value, which is its level here.
    const auto level = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
    std::vector<std::future<int>> levels;
    for (std::size_t i = 0; i < app.threadPool.size(); ++i) {
        // Shared with the task, because the promise must live on after this turn of the loop.
        auto seen = std::make_shared<std::promise<int>>();
        levels.push_back(seen->get_future());
        // Posted to the executor of worker i rather than to the pool as a whole, where one quick
        // worker could answer several times and leave another unasked.
        boost::asio::post(app.threadPool.executor(i), [seen, level] { seen->set_value(level()); });
    }
    // get blocks until that worker has answered; its level is compared with that of the test's
    // thread, which built the application.
    for (auto& seen : levels) EXPECT_EQ(seen.get(), level());
}

}  // namespace
