/*
 * Answers vips_concurrency_get from a thread-local share that ThreadConcurrency sets for its
 * lifetime, and passes the call on to libvips' own definition while the share is 0.
 */
#include "pelmor/image/libvips/threadConcurrency.hpp"

#include <algorithm>

#include "pelmor/image/libvips/libraryOwn.hpp"

namespace pelmor::image {
namespace {

using ConcurrencyGet = int (*)();

// 0 where the thread has no share of its own.
int& threadShare() {
    thread_local int share = 0;
    return share;
}

}  // namespace

ThreadConcurrency::ThreadConcurrency(int threads) : previous_(threadShare()) { threadShare() = std::max(0, threads); }

// Nested ones must end in reverse order, on the thread that made them.
ThreadConcurrency::~ThreadConcurrency() { threadShare() = previous_; }

int threadConcurrency() { return threadShare(); }

}  // namespace pelmor::image

extern "C" int vips_concurrency_get() {
    if (const int share = pelmor::image::threadShare(); share > 0) {
        return share;
    }
    static const auto own = pelmor::image::libraryOwn<pelmor::image::ConcurrencyGet>("vips_concurrency_get");
    return own != nullptr ? own() : 1;
}
