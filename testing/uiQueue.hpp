#pragma once

// The test thread playing the UI thread: tasks posted from any thread, directly or through a real
// UI execution context, wait in this queue until the test runs them. For tests and benchmarks
// alike (no test framework needed); a wait past the hang limit throws a Hang.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>

#include "testing/hang.hpp"
#include "trellin/async/uiExecutionContext.hpp"

namespace testsupport {

class UiQueue {
public:
    // What one turn of runUntil runs before it asks its condition again.
    enum class Turn {
        OneTask,     // the next task
        AllPending,  // every queued task, those they queue meanwhile included
        // The tasks queued when the turn began, as the program's message loop runs them: at most one
        // wake-up is outstanding, and it runs the whole batch.
        Batch,
    };

    explicit UiQueue(Turn turn = Turn::OneTask)
        : turn_(turn), context_([this](std::function<void()> task) { post(std::move(task)); }) {}
    UiQueue(const UiQueue&) = delete;
    UiQueue& operator=(const UiQueue&) = delete;

    boost::asio::any_io_executor executor() { return trellin::UiExecutionContext::Executor(&context_); }

    // Any thread.
    void post(std::function<void()> task) {
        bool wake = true;
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            ++posted_;
            if (turn_ == Turn::Batch) {
                wake = !wakePending_;
                wakePending_ = true;
            }
        }
        if (wake) ready_.notify_all();
    }

    // How many tasks were ever posted.
    std::size_t posted() {
        std::lock_guard lock(mutex_);
        return posted_;
    }

    // Waits for the next task and runs it (with Turn::Batch, the batch it is in).
    void runOne(const Awaited& awaited = {}) {
        for (auto& task : take(std::chrono::steady_clock::now() + hangLimit(), awaited)) task();
    }

    // Runs tasks, a turn at a time, waiting whenever there is none, until `done` holds.
    void runUntil(const std::function<bool()>& done, const Awaited& awaited = {}) {
        const auto deadline = std::chrono::steady_clock::now() + hangLimit();
        for (;;) {
            if (turn_ == Turn::AllPending) runPending();
            if (done()) return;
            for (auto& task : take(deadline, awaited)) task();
        }
    }

    // Runs every task queued so far, and those they queue, without waiting; returns how many ran.
    std::size_t runPending() {
        for (std::size_t ran = 0;; ++ran) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty()) return ran;
                task = std::move(tasks_.front());
                tasks_.pop_front();
                wakePending_ = !tasks_.empty();
            }
            task();
        }
    }

private:
    // The tasks of one turn, waited for until the deadline.
    std::deque<std::function<void()>> take(std::chrono::steady_clock::time_point deadline, const Awaited& awaited) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) throw Hang(awaited);
        std::deque<std::function<void()>> turn;
        if (turn_ == Turn::Batch) {
            turn.swap(tasks_);
        } else {
            turn.push_back(std::move(tasks_.front()));
            tasks_.pop_front();
        }
        wakePending_ = !tasks_.empty();
        return turn;
    }

    const Turn turn_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    std::size_t posted_ = 0;
    bool wakePending_ = false;
    trellin::UiExecutionContext context_;
};

}  // namespace testsupport
