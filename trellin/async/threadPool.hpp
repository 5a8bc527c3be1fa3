#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution_context.hpp>

namespace trellin {

// A fixed set of worker threads, each running its own event loop. Work arrives only through
// executors; poolExecutor() spreads tasks over the workers round-robin.
class ThreadPool : public boost::asio::execution_context {
public:
    explicit ThreadPool(std::size_t numThreads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    boost::asio::any_io_executor executor(std::size_t index) const;
    boost::asio::any_io_executor nextExecutor();
    boost::asio::any_io_executor poolExecutor();
    std::size_t size() const;

private:
    class Worker;
    void stop();

    std::vector<std::unique_ptr<Worker>> workers_;
    std::atomic<std::uint64_t> counter_{0};
};

}  // namespace trellin
