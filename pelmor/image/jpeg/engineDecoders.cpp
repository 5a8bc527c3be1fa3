#include "pelmor/image/jpeg/engineDecoders.hpp"

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "pelmor/image/libvips/computedWithin.hpp"

namespace pelmor::image {
namespace {

int& engineDepth() {
    thread_local int depth = 0;
    return depth;
}

class Decoders {
public:
    void add(j_decompress_ptr info) {
        const std::lock_guard hold(mutex_);
        decoders_.insert(info);
        live_.store(decoders_.size(), std::memory_order_release);
        made_.fetch_add(1, std::memory_order_relaxed);
    }
    bool has(j_decompress_ptr info) {
        // Most of the process's decoders meet no engine decoder at all.
        if (live_.load(std::memory_order_acquire) == 0) {
            return false;
        }
        const std::lock_guard hold(mutex_);
        return decoders_.contains(info);
    }
    void remove(j_decompress_ptr info) {
        if (live_.load(std::memory_order_acquire) == 0) {
            return;
        }
        const std::lock_guard hold(mutex_);
        decoders_.erase(info);
        live_.store(decoders_.size(), std::memory_order_release);
    }
    std::uint64_t made() const { return made_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::unordered_set<j_decompress_ptr> decoders_;
    std::atomic<std::size_t> live_ = 0;
    std::atomic<std::uint64_t> made_ = 0;
};

// Never destroyed: a libvips thread may destroy a decoder while the process exits.
Decoders& decoders() {
    static auto* all = new Decoders;
    return *all;
}

}  // namespace

EngineJpegRead::EngineJpegRead() { ++engineDepth(); }

EngineJpegRead::~EngineJpegRead() { --engineDepth(); }

bool EngineJpegRead::active() { return engineDepth() > 0; }

vips::VImage engineJpegPixels(const vips::VImage& image) {
    return computedWithin(image, [](const std::function<int()>& compute) {
        const EngineJpegRead engine;
        return compute();
    });
}

void addEngineDecoder(j_decompress_ptr info) { decoders().add(info); }

bool isEngineDecoder(j_decompress_ptr info) { return decoders().has(info); }

void forgetEngineDecoder(j_decompress_ptr info) { decoders().remove(info); }

std::uint64_t engineDecodersMade() { return decoders().made(); }

}  // namespace pelmor::image
