/*
 * Checks that observers and guarded callables stop working once the life they were made in is
 * over. A Lifetime hands out observers; ending, renewing, moving from or destroying it decides
 * which of them expire. The last test puts this together with a thread pool and a UI queue run by
 * hand, so that a result can be held back until its owner has moved on.
 */
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "trellin/async/lifetime.hpp"
#include "trellin/async/threadPool.hpp"
#include "trellin/async/uiExecutionContext.hpp"

namespace {

using trellin::Lifetime;

TEST(Lifetime, ObserversExpireWithTheLifeTheyWereMadeIn) {
    struct Case {
        std::string name;
        std::function<void(Lifetime&)> change;
        bool earlierExpired;
        bool laterExpired;
    };
    // The flags tell whether an observer made before the change, and one made after it, has
    // expired. Renewing separates them: the old one stays expired while the new one is live. In
    // the last row the life goes to a local that dies inside the lambda, so both are expired.
    const std::vector<Case> cases = {
        {"untouched", [](Lifetime&) {}, false, false},
        {"ended", [](Lifetime& l) { l.end(); }, true, true},
        {"renewed", [](Lifetime& l) { l.renew(); }, true, false},
        {"ended, then renewed", [](Lifetime& l) { l.end(); l.renew(); }, true, false},
        {"moved from", [](Lifetime& l) { Lifetime taken = std::move(l); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lifetime lifetime;
        const Lifetime::Observer earlier = lifetime;
        c.change(lifetime);
        const Lifetime::Observer later = lifetime;
        EXPECT_EQ(earlier.expired(), c.earlierExpired);
        EXPECT_EQ(later.expired(), c.laterExpired);
        EXPECT_EQ(lifetime.ended(), c.laterExpired);
    }
    EXPECT_TRUE(Lifetime::Observer().expired());
}

TEST(Lifetime, ObserversFollowAMovedLifetimeAndExpireWithItsOwner) {
    Lifetime::Observer observer;
    {
        std::vector<Lifetime> owners(1);
        observer = owners.front();
        // Inserting at the front moves the observed element to index 1, so the observer must
        // follow the life and not the address.
        owners.insert(owners.begin(), Lifetime());
        EXPECT_FALSE(observer.expired());
    }
    EXPECT_TRUE(observer.expired());
}

TEST(Lifetime, GuardedCallableRunsWithItsArgumentsOnlyWhileTheLifeLasts) {
    Lifetime lifetime;
    std::vector<std::string> calls;
    // The guard is tied to the life at this moment, so after renew() the call with "second " does
    // nothing.
    auto record = lifetime.guard([&calls](std::string text, int n) { calls.push_back(text + std::to_string(n)); });
    record("first ", 1);
    lifetime.renew();
    record("second ", 2);
    // The owner's own guard: made after the renewal, it sees the new life.
    lifetime.guard([&calls] { calls.emplace_back("renewed"); })();
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "renewed"}));
}

// A worker's result posted back to the owner's thread, as the window's tasks do: the one that
// arrives after its owner ended the work is dropped there.
TEST(Lifetime, ResultOfAWorkerArrivingAfterTheEndIsDropped) {
    std::mutex mutex;
    std::deque<std::function<void()>> uiQueue;
    trellin::UiExecutionContext ui([&](std::function<void()> task) {
        std::lock_guard lock(mutex);
        uiQueue.push_back(std::move(task));
    });
    const auto runUiTasks = [&] {
        std::deque<std::function<void()>> tasks;
        {
            // The queue is swapped out under the lock and run without it; a task that posted to
            // the UI again would otherwise lock the same mutex twice.
            std::lock_guard lock(mutex);
            tasks.swap(uiQueue);
        }
        for (auto& task : tasks) task();
    };
    trellin::ThreadPool pool(2);
    Lifetime work;
    std::vector<int> shown;
    const auto start = [&](int result) {
        std::promise<void> posted;
        // The observer is made here, on the calling thread, so it belongs to the life current when
        // the work starts, not when the result arrives.
        boost::asio::post(pool.poolExecutor(), [&, observer = Lifetime::Observer(work), result] {
            boost::asio::post(trellin::UiExecutionContext::Executor(&ui),
                              observer.guard([&shown, result] { shown.push_back(result); }));
            posted.set_value();
        });
        // Waiting until the result is queued, though not yet run, makes the order below certain.
        posted.get_future().wait();
    };
    // Result 1 runs at once. Result 2 is queued when renew() ends its life, result 3 belongs to
    // the new life, and result 4 is queued when end() comes, which leaves 1 and 3.
    start(1);
    runUiTasks();
    start(2);
    work.renew();
    start(3);
    runUiTasks();
    start(4);
    work.end();
    runUiTasks();
    EXPECT_EQ(shown, (std::vector<int>{1, 3}));
}

}  // namespace
