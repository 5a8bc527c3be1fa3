#pragma once

// The corpus's work spread over a few threads, each index done once; the first exception is
// thrown again when all are done.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmor::image::corpus {

template <class Body>
void parallelFor(std::size_t count, Body body) {
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex mutex;
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (std::size_t i; (i = next++) < count;) {
                    try {
                        body(i);
                    } catch (...) {
                        std::lock_guard lock(mutex);
                        if (!failure) failure = std::current_exception();
                    }
                }
            });
        }
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace pelmor::image::corpus
