/*
 * Pins down how a worker pool hands out, orders and finishes tasks, using real threads. The tests
 * post through an executor tied to one worker, or through the pool's shared turn, and record which
 * thread ran what. workerThreads asks the workers for their ids up front, and indexOf turns a
 * thread id seen later back into a worker index. Results reach the test body through promises, or
 * are read once the pool's destructor has run, since several tests count on it to finish queued
 * work.
 */
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "trellin/async/threadPool.hpp"

namespace {

using trellin::ThreadPool;

// Waits for one worker's answer before asking the next, so entry i is the id of worker i. Going
// through executor(i) must leave the shared turn alone: callers expect the first pool task on
// worker 0 afterwards.
std::vector<std::thread::id> workerThreads(ThreadPool& pool) {
    std::vector<std::thread::id> ids;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        std::promise<std::thread::id> id;
        boost::asio::post(pool.executor(i), [&] { id.set_value(std::this_thread::get_id()); });
        ids.push_back(id.get_future().get());
    }
    return ids;
}

// A thread that is not a worker gives ids.size(), one past the last index, so a caller can count
// it in a spare slot.
std::size_t indexOf(const std::vector<std::thread::id>& ids, std::thread::id id) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == id) return i;
    }
    return ids.size();
}

TEST(ThreadPool, ZeroThreadsIsRefused) {
    try {
        ThreadPool pool(0);
        FAIL() << "a pool of no threads was built";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "ThreadPool: numThreads must be greater than zero");
    }
}

TEST(ThreadPool, WorkerIndexOutOfRangeThrows) {
    ThreadPool pool(2);
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_NO_THROW(pool.executor(1));
    EXPECT_THROW(pool.executor(2), std::out_of_range);
}

TEST(ThreadPool, PoolExecutorGoesRoundRobinFromTheFirstWorker) {
    ThreadPool pool(2);
    const auto ids = workerThreads(pool);
    std::mutex mutex;
    std::vector<std::size_t> ranOn(4);
    std::vector<std::promise<void>> done(4);
    auto executor = pool.poolExecutor();
    for (std::size_t task = 0; task < 4; ++task) {
        boost::asio::post(executor, [&, task] {
            std::lock_guard lock(mutex);
            ranOn[task] = indexOf(ids, std::this_thread::get_id());
            done[task].set_value();
        });
    }
    // The futures do more than wait: they make the workers' writes to ranOn visible here, so the
    // comparison takes no lock.
    for (auto& d : done) d.get_future().wait();
    EXPECT_EQ(ranOn, (std::vector<std::size_t>{0, 1, 0, 1}));
}

TEST(ThreadPool, TurnIsSharedByAllCallers) {
    constexpr std::size_t kWorkers = 3;
    constexpr std::size_t kCallers = 4;
    constexpr std::size_t kTasksEach = 30;
    ThreadPool pool(kWorkers);
    const auto ids = workerThreads(pool);
    std::vector<std::atomic<int>> perWorker(kWorkers + 1);
    {
        // The jthreads join at the end of this block, so the turns of all 120 tasks are taken
        // before nextExecutor is asked.
        std::vector<std::jthread> callers;
        for (std::size_t c = 0; c < kCallers; ++c) {
            callers.emplace_back([&] {
                // Every caller asks for its own copy of the executor: the turn lives in the pool.
                auto executor = pool.poolExecutor();
                for (std::size_t t = 0; t < kTasksEach; ++t) {
                    boost::asio::post(executor, [&] { ++perWorker[indexOf(ids, std::this_thread::get_id())]; });
                }
            });
        }
    }
    // nextExecutor takes part in the same turn.
    std::promise<std::size_t> next;
    boost::asio::post(pool.nextExecutor(), [&] { next.set_value(indexOf(ids, std::this_thread::get_id())); });
    // 4 callers × 30 tasks = 120 turns, and 120 % 3 = 0, so the next turn falls to worker 0.
    EXPECT_EQ(next.get_future().get(), (kCallers * kTasksEach) % kWorkers);
    std::promise<void> drained;
    std::atomic<int> left{static_cast<int>(kWorkers)};
    // A worker runs its tasks in order, so a marker queued behind the counted tasks on each of the
    // three workers proves, once left reaches 0, that the counters are final.
    for (std::size_t i = 0; i < kWorkers; ++i) {
        boost::asio::post(pool.executor(i), [&] {
            if (--left == 0) drained.set_value();
        });
    }
    drained.get_future().wait();
    for (std::size_t i = 0; i < kWorkers; ++i) {
        EXPECT_EQ(perWorker[i].load(), static_cast<int>(kCallers * kTasksEach / kWorkers)) << "worker " << i;
    }
    EXPECT_EQ(perWorker[kWorkers].load(), 0) << "a task ran outside the workers";
}

TEST(ThreadPool, OneWorkerRunsTasksInSubmissionOrder) {
    // Neither vector has a lock: a single worker writes them, and they are read after the block
    // has destroyed the pool.
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    {
        ThreadPool pool(1);
        auto executor = pool.poolExecutor();
        for (int i = 0; i < 50; ++i) {
            boost::asio::post(executor, [&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
    }
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(threads[static_cast<std::size_t>(i)], threads[0]);
    }
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST(ThreadPool, TaskSubmittedFromATaskNeverRunsNested) {
    ThreadPool pool(1);
    std::promise<std::vector<std::string>> result;
    boost::asio::post(pool.poolExecutor(), [&] {
        auto steps = std::make_shared<std::vector<std::string>>();
        steps->push_back("outer begins");
        boost::asio::post(pool.poolExecutor(), [steps] { steps->push_back("posted"); });
        // Even on the pool's own thread, dispatch has to queue. Run inline, it would hand over the
        // steps before "outer ends" and "posted" were in them.
        boost::asio::dispatch(pool.poolExecutor(), [steps, &result] {
            steps->push_back("dispatched");
            result.set_value(*steps);
        });
        steps->push_back("outer ends");
    });
    EXPECT_EQ(result.get_future().get(),
              (std::vector<std::string>{"outer begins", "outer ends", "posted", "dispatched"}));
}

TEST(ThreadPool, DestructionRunsEveryQueuedTask) {
    std::atomic<int> ran{0};
    std::atomic<int> chained{0};
    {
        ThreadPool pool(2);
        // Hold both workers so that the tasks below are still queued when the pool goes away.
        std::promise<void> gate;
        // The tasks copy this shared_future because gate and open are declared after the pool, and
        // so are destroyed before the pool's destructor runs.
        std::shared_future<void> open = gate.get_future().share();
        boost::asio::post(pool.executor(0), [open] { open.wait(); });
        boost::asio::post(pool.executor(1), [open] { open.wait(); });
        auto executor = pool.poolExecutor();
        for (int i = 0; i < 200; ++i) {
            boost::asio::post(executor, [&] { ++ran; });
        }
        // A task that arrives while its own worker drains still runs.
        boost::asio::post(pool.executor(0), [&pool, &chained] {
            boost::asio::post(pool.executor(0), [&chained] { ++chained; });
        });
        // Opened last, so that the 200 tasks and the chaining one are queued while both workers
        // are still blocked.
        gate.set_value();
    }
    EXPECT_EQ(ran.load(), 200);
    EXPECT_EQ(chained.load(), 1);
}

TEST(ThreadPool, EndedWorkerRefusesNewWorkInTheCaller) {
    bool sawBadExecutor = false;
    int refused = 0;
    std::atomic<int> accepted{0};
    std::atomic<int> acceptedRan{0};
    {
        ThreadPool pool(2);
        std::promise<void> started;
        boost::asio::post(pool.executor(1), [&] {
            started.set_value();
            // Worker 0 ends once the pool's destruction has cancelled it; this task holds worker 1.
            for (;;) {
                try {
                    // Called for its exception alone. The loop spins until the destructor, running
                    // in the main thread, has let worker 0 end.
                    pool.executor(0);
                } catch (const boost::asio::bad_executor&) {
                    sawBadExecutor = true;
                    break;
                }
                std::this_thread::yield();
            }
            // The pool executor now hands one of every two tasks to the ended worker.
            for (int i = 0; i < 2; ++i) {
                try {
                    // With two workers, two turns in a row reach each worker once, wherever the
                    // turn stands: one post throws here in the caller, skipping ++accepted, and
                    // the other is queued on worker 1 and still runs.
                    boost::asio::post(pool.poolExecutor(), [&] { ++acceptedRan; });
                    ++accepted;
                } catch (const boost::asio::bad_executor&) {
                    ++refused;
                }
            }
        });
        started.get_future().wait();
    }
    EXPECT_TRUE(sawBadExecutor);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(accepted.load(), 1);
    EXPECT_EQ(acceptedRan.load(), 1);
}

}  // namespace
