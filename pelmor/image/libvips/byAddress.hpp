#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace pelmor::image {

// What the program keeps of a library's objects that the engine's reads made (a libpng reader,
// a libjpeg error manager, a TIFF), by their address, looked up on whatever thread the library
// calls back on. Most lookups are of objects of other callers while none are kept: those take no lock.
template <typename Value> class ByAddress {
public:
    void add(const void* address, Value value) {
        const std::lock_guard hold(mutex_);
        kept_[address] = std::move(value);
        count_.store(kept_.size(), std::memory_order_release);
    }
    void remove(const void* address) {
        if (count_.load(std::memory_order_acquire) == 0) {
            return;
        }
        const std::lock_guard hold(mutex_);
        kept_.erase(address);
        count_.store(kept_.size(), std::memory_order_release);
    }
    // The value kept, or an empty one.
    Value of(const void* address) const {
        if (count_.load(std::memory_order_acquire) == 0) {
            return Value{};
        }
        const std::lock_guard hold(mutex_);
        const auto found = kept_.find(address);
        return found != kept_.end() ? found->second : Value{};
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<const void*, Value> kept_;
    std::atomic<std::size_t> count_ = 0;
};

}  // namespace pelmor::image
