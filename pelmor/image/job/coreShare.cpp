#include "pelmor/image/job/coreShare.hpp"

#include <algorithm>

namespace pelmor::image {

CoreShare::CoreShare(int cores, std::uint64_t files) : cores_(std::max(1, cores)), files_(files) {}

int CoreShare::take() {
    std::lock_guard lock(mutex_);
    const int free = std::max(1, cores_ - inUse_);
    // This file and the ones not started yet, as many as the free cores can serve at once.
    const std::uint64_t waiting = files_ > started_ ? files_ - started_ : 1;
    const auto sharers = static_cast<int>(std::clamp<std::uint64_t>(waiting, 1, static_cast<std::uint64_t>(free)));
    ++started_;
    const int share = std::max(1, free / sharers);
    inUse_ += share;
    return share;
}

void CoreShare::giveBack(int threads) {
    std::lock_guard lock(mutex_);
    inUse_ -= threads;
}

}  // namespace pelmor::image
