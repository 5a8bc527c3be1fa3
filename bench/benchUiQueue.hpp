#pragma once

// The bench programs' stand-in for a UI thread: results posted through a real UI execution
// context land in a queue that the main thread runs. As in the program's message loop, at most
// one wake-up is outstanding and a wake-up runs the whole pending batch.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>

#include "trellin/async/uiExecutionContext.hpp"

namespace bench {

class UiQueue {
public:
    UiQueue()
        : context_([this](std::function<void()> task) {
              bool wake = false;
              {
                  std::lock_guard lock(mutex_);
                  tasks_.push_back(std::move(task));
                  wake = !wakePending_;
                  wakePending_ = true;
              }
              if (wake) {
                  ready_.notify_one();
              }
          }) {}

    boost::asio::any_io_executor executor() { return trellin::UiExecutionContext::Executor(&context_); }

    // Runs queued tasks, waiting for more, until done() holds.
    void runUntil(const std::function<bool()>& done) {
        while (!done()) {
            std::deque<std::function<void()>> batch;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !tasks_.empty(); });
                batch.swap(tasks_);
                wakePending_ = false;
            }
            for (auto& task : batch) {
                task();
            }
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool wakePending_ = false;
    trellin::UiExecutionContext context_;
};

}  // namespace bench
