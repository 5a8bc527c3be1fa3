/*
 * Runs posted tasks on a fixed set of threads, each with an event loop of its own. Tasks reach a
 * loop through its executor, taken by index, by turn, or by a pool executor that picks a worker
 * anew for each task. Destruction lets the loops finish their queues, joins the threads and then
 * shuts down the pool's services.
 */
#include "trellin/async/threadPool.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include <boost/asio/executor.hpp>
#include <boost/asio/execution.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/require.hpp>
#include <boost/asio/steady_timer.hpp>

namespace trellin {

// One OS thread running its own event loop. A timer that never expires keeps the loop alive
// while it is idle; cancelling it lets the loop run out of work once its queue is empty.
class ThreadPool::Worker {
public:
    Worker() : timer_(context_, boost::asio::steady_timer::time_point::max()) {
        // The wait must be pending before the thread starts: run() returns at once when a loop has
        // no work, and the loop then counts as stopped.
        timer_.async_wait([](const boost::system::error_code&) {});
        thread_ = std::jthread([this] { context_.run(); });
    }

    // After stop() the thread is already joined and nothing is left to do. If creating a later
    // worker throws in the pool's constructor, ~ThreadPool does not run and the earlier workers
    // end here.
    ~Worker() {
        if (thread_.joinable()) {
            cancel();
            join();
        }
    }

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Queued behind the tasks already posted, so those still run.
    void cancel() {
        // Posting also keeps the timer, which is not thread-safe, on the loop's own thread.
        boost::asio::post(context_, [this] { timer_.cancel(); });
    }

    void join() {
        if (thread_.joinable()) thread_.join();
    }

    boost::asio::io_context::executor_type executor() const {
        // A loop that has run out of work would accept a task and never run it, so the caller gets
        // an exception instead.
        if (context_.stopped()) throw boost::asio::bad_executor();
        return context_.get_executor();
    }

private:
    // Declared before the timer and the thread, so it outlives both. The hint 1 tells Asio that a
    // single thread runs this loop.
    mutable boost::asio::io_context context_{1};
    boost::asio::steady_timer timer_;
    std::jthread thread_;
};

namespace {

// Hands every task to the next worker in turn; never runs it inside execute.
class PoolExecutor {
public:
    explicit PoolExecutor(ThreadPool* pool) noexcept : pool_(pool) {}

    bool operator==(const PoolExecutor& other) const noexcept { return pool_ == other.pool_; }
    bool operator!=(const PoolExecutor& other) const noexcept { return pool_ != other.pool_; }

    boost::asio::execution_context& query(boost::asio::execution::context_t) const noexcept { return *pool_; }

    static constexpr boost::asio::execution::blocking_t query(boost::asio::execution::blocking_t) noexcept {
        return boost::asio::execution::blocking.never;
    }

    // These let the type convert to any_io_executor. The preferences change nothing, so tracking
    // outstanding work does not hold the pool open.
    PoolExecutor require(boost::asio::execution::blocking_t::never_t) const noexcept { return *this; }
    PoolExecutor prefer(boost::asio::execution::blocking_t::possibly_t) const noexcept { return *this; }
    PoolExecutor prefer(boost::asio::execution::outstanding_work_t::tracked_t) const noexcept { return *this; }
    PoolExecutor prefer(boost::asio::execution::outstanding_work_t::untracked_t) const noexcept { return *this; }
    PoolExecutor prefer(boost::asio::execution::relationship_t::fork_t) const noexcept { return *this; }
    PoolExecutor prefer(boost::asio::execution::relationship_t::continuation_t) const noexcept { return *this; }

    template <class Function>
    void execute(Function&& task) const {
        boost::asio::post(pool_->nextExecutor(), std::forward<Function>(task));
    }

private:
    ThreadPool* pool_;
};

}  // namespace

ThreadPool::ThreadPool(std::size_t numThreads) {
    // nextExecutor() takes the counter modulo the number of workers, which must not be zero.
    if (numThreads == 0) {
        throw std::invalid_argument("ThreadPool: numThreads must be greater than zero");
    }
    workers_.reserve(numThreads);
    for (std::size_t i = 0; i < numThreads; ++i) {
        workers_.push_back(std::make_unique<Worker>());
    }
}

ThreadPool::~ThreadPool() {
    stop();
    workers_.clear();
}

// Cancels every worker before joining the first, so the queues drain side by side. Must not run on
// a worker's thread, which cannot join itself.
void ThreadPool::stop() {
    for (auto& worker : workers_) worker->cancel();
    for (auto& worker : workers_) worker->join();
    shutdown();
}

boost::asio::any_io_executor ThreadPool::executor(std::size_t index) const {
    return workers_.at(index)->executor();
}

boost::asio::any_io_executor ThreadPool::nextExecutor() {
    // Only the uniqueness of the number matters, so relaxed order is enough. With 4 workers the
    // fifth call gets 4 and returns to worker 0.
    const std::uint64_t i = counter_.fetch_add(1, std::memory_order_relaxed);
    return workers_[static_cast<std::size_t>(i % workers_.size())]->executor();
}

boost::asio::any_io_executor ThreadPool::poolExecutor() {
    return PoolExecutor(this);
}

std::size_t ThreadPool::size() const {
    return workers_.size();
}

}  // namespace trellin
