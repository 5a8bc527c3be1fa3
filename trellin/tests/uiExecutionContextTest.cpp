/*
 * Exercises an executor whose context passes posted tasks to a callback, the way a UI toolkit
 * takes work for its thread. Some tests connect the callback to UiThread, a queue worked through
 * by one thread, and check where and in what order tasks run. Others give a callback that is
 * empty, keeps the task or throws, to show when the task runs, where a failure surfaces and when
 * the task is destroyed.
 */
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>
#include <gtest/gtest.h>

#include "testing/uiQueue.hpp"
#include "trellin/async/uiExecutionContext.hpp"

namespace {

using trellin::UiExecutionContext;

// A stand-in UI thread: one thread works through the queue in order until told to end.
class UiThread {
public:
    UiThread() : thread_([this] { queue_.runUntil([this] { return quit_; }); }) {}
    ~UiThread() {
        // Set by a task on the UI thread, so quit_ needs no lock and tasks queued earlier come
        // first. The jthread member joins after this body.
        queue_.post([this] { quit_ = true; });
    }

    void post(std::function<void()> task) { queue_.post(std::move(task)); }

    std::thread::id id() const { return thread_.get_id(); }

private:
    testsupport::UiQueue queue_;
    bool quit_ = false;  // the UI thread's own
    // Declared last, so that queue_ and quit_ exist before the thread starts and outlive it:
    // members are destroyed in reverse order, and this one joins.
    std::jthread thread_;
};

TEST(UiExecutionContext, TaskPostedOnTheUiThreadRunsOnALaterTurn) {
    UiThread ui;
    UiExecutionContext context([&ui](std::function<void()> task) { ui.post(std::move(task)); });
    boost::asio::any_io_executor executor = UiExecutionContext::Executor(&context);

    std::promise<std::vector<std::string>> result;
    auto steps = std::make_shared<std::vector<std::string>>();
    boost::asio::post(executor, [&, steps] {
        steps->push_back("first turn begins");
        boost::asio::post(executor, [steps] { steps->push_back("posted"); });
        // Already on the UI thread, dispatch must still queue. Run inline, it would copy out two
        // steps instead of the four expected.
        boost::asio::dispatch(executor, [&, steps] {
            steps->push_back(std::this_thread::get_id() == ui.id() ? "dispatched on ui" : "dispatched elsewhere");
            result.set_value(*steps);
        });
        steps->push_back("first turn ends");
    });
    EXPECT_EQ(result.get_future().get(), (std::vector<std::string>{"first turn begins", "first turn ends", "posted",
                                                                   "dispatched on ui"}));
}

TEST(UiExecutionContext, TasksFromOneThreadRunInPostingOrder) {
    UiThread ui;
    UiExecutionContext context([&ui](std::function<void()> task) { ui.post(std::move(task)); });
    boost::asio::any_io_executor executor = UiExecutionContext::Executor(&context);

    std::vector<int> order;
    std::promise<void> done;
    std::jthread worker([&] {
        for (int i = 0; i < 100; ++i) boost::asio::post(executor, [&order, i] { order.push_back(i); });
        // Posted last by the same thread, so its turn comes after the 100 pushes, and the promise
        // makes them visible to the test body.
        boost::asio::post(executor, [&] { done.set_value(); });
    });
    done.get_future().wait();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(UiExecutionContext, EmptyCallbackThrowsBadFunctionCall) {
    UiExecutionContext context(nullptr);
    boost::asio::any_io_executor executor = UiExecutionContext::Executor(&context);
    // Building the context without a callback is accepted; the exception comes out of post, in the
    // posting thread.
    EXPECT_THROW(boost::asio::post(executor, [] {}), std::bad_function_call);
}

TEST(UiExecutionContext, WrapperRunsTheTaskAtMostOnceAndDroppingItDestroysTheTask) {
    std::vector<std::function<void()>> kept;
    UiExecutionContext context([&kept](std::function<void()> task) { kept.push_back(std::move(task)); });
    boost::asio::any_io_executor executor = UiExecutionContext::Executor(&context);

    int runs = 0;
    auto sentinel = std::make_shared<int>(0);
    boost::asio::post(executor, [&runs, sentinel] { ++runs; });
    // Adds 100 so that a stray run of this task shows up as 101 instead of 1.
    boost::asio::post(executor, [&runs, sentinel] { runs += 100; });
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(runs, 0);

    // Copies of a wrapper share one task: the first call runs it, and the two calls after that
    // find it spent.
    auto copy = kept[0];
    kept[0]();
    copy();
    kept[0]();
    EXPECT_EQ(runs, 1);

    kept.clear();
    copy = nullptr;
    EXPECT_EQ(runs, 1);
    // A count of 1 means that sentinel itself is the last owner, so the captures of both the run
    // task and the dropped one are gone.
    EXPECT_EQ(sentinel.use_count(), 1) << "a dropped task was not destroyed";
}

TEST(UiExecutionContext, CallbackFailurePassesToTheCallerAndTheTaskIsDestroyed) {
    UiExecutionContext context([](std::function<void()>) { throw std::runtime_error("queue closed"); });
    boost::asio::any_io_executor executor = UiExecutionContext::Executor(&context);
    auto sentinel = std::make_shared<int>(0);
    bool ran = false;
    EXPECT_THROW(boost::asio::post(executor, [&ran, sentinel] { ran = true; }), std::runtime_error);
    EXPECT_FALSE(ran);
    EXPECT_EQ(sentinel.use_count(), 1);
}

TEST(UiExecutionContext, ExecutorNamesItsContext) {
    UiExecutionContext context([](std::function<void()>) {});
    UiExecutionContext other([](std::function<void()>) {});
    boost::asio::any_io_executor executor = UiExecutionContext::Executor(&context);
    EXPECT_EQ(&boost::asio::query(executor, boost::asio::execution::context), &context);
    EXPECT_TRUE(UiExecutionContext::Executor(&context) == UiExecutionContext::Executor(&context));
    // Both callbacks do nothing, so it is the context's identity that decides equality.
    EXPECT_FALSE(UiExecutionContext::Executor(&context) == UiExecutionContext::Executor(&other));
}

}  // namespace
