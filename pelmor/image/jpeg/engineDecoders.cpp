/*
 * Keeps per-thread marks of the current engine read and one process-wide map from decoder to block
 * watch. An EngineJpegRead scope sets its thread's marks and puts the outer scope's back when it
 * ends. A decoder added to the map is found there until it is forgotten. A mutex guards the map;
 * an atomic count of its entries spares callers the lock while it is empty, and each change moves
 * an epoch that outdates the answers threads have cached.
 */
#include "pelmor/image/jpeg/engineDecoders.hpp"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "pelmor/image/libvips/computedWithin.hpp"

namespace pelmor::image {
namespace {

int& engineDepth() {
    thread_local int depth = 0;
    return depth;
}

bool& blocksJudged() {
    thread_local bool judged = true;
    return judged;
}

std::uint64_t& inputRead() {
    thread_local std::uint64_t reading = 0;
    return reading;
}

class Decoders {
public:
    void add(j_decompress_ptr info, JpegBlockWatch* watch) {
        const std::lock_guard hold(mutex_);
        decoders_[info] = watch;
        changed();
        made_.fetch_add(1, std::memory_order_relaxed);
    }
    // Kept as the thread's last answer (engineDecoderWatch).
    JpegBlockWatch* of(j_decompress_ptr info) {
        // Most of the process's decoders meet no engine decoder at all.
        if (live_.load(std::memory_order_acquire) == 0) {
            return nullptr;
        }
        const std::lock_guard hold(mutex_);
        const auto found = decoders_.find(info);
        // The epoch is read under the mutex that changed() runs under, so it belongs to the map
        // just searched. A miss is stored as null, which engineDecoderWatch does not accept as a
        // hit: such a decoder is looked up again each time.
        engineDecoders::last = {info, found != decoders_.end() ? found->second : nullptr,
                                engineDecoders::epoch.load(std::memory_order_relaxed)};
        return engineDecoders::last.watch;
    }
    void remove(j_decompress_ptr info) {
        if (live_.load(std::memory_order_acquire) == 0) {
            return;
        }
        const std::lock_guard hold(mutex_);
        if (decoders_.erase(info) != 0) {
            changed();
        }
    }
    std::uint64_t made() const { return made_.load(std::memory_order_relaxed); }

private:
    // Under the mutex.
    void changed() {
        live_.store(decoders_.size(), std::memory_order_release);
        engineDecoders::epoch.fetch_add(1, std::memory_order_release);
    }

    std::mutex mutex_;
    std::unordered_map<j_decompress_ptr, JpegBlockWatch*> decoders_;
    std::atomic<std::size_t> live_ = 0;
    std::atomic<std::uint64_t> made_ = 0;
};

// Never destroyed: a libvips thread may destroy a decoder while the process exits.
Decoders& decoders() {
    static auto* all = new Decoders;
    return *all;
}

}  // namespace

EngineJpegRead::EngineJpegRead(bool judgesBlocks, std::uint64_t reading)
    : judgedBefore_(std::exchange(blocksJudged(), judgesBlocks)), readingBefore_(std::exchange(inputRead(), reading)) {
    ++engineDepth();
}

EngineJpegRead::~EngineJpegRead() {
    --engineDepth();
    blocksJudged() = judgedBefore_;
    inputRead() = readingBefore_;
}

bool EngineJpegRead::active() { return engineDepth() > 0; }

bool EngineJpegRead::judgesBlocks() { return blocksJudged(); }

std::uint64_t EngineJpegRead::reading() { return inputRead(); }

vips::VImage engineJpegPixels(const vips::VImage& image, bool judgesBlocks, std::uint64_t reading) {
    // The scope opens inside the callback, so it marks the thread that runs compute, whichever
    // called this function.
    return computedWithin(image, [judgesBlocks, reading](const std::function<int()>& compute) {
        const EngineJpegRead engine(judgesBlocks, reading);
        return compute();
    });
}

void addEngineDecoder(j_decompress_ptr info, JpegBlockWatch* watch) { decoders().add(info, watch); }

// Starts above the 0 of a fresh LastWatch, so a thread's empty cache cannot pass for a current
// answer.
std::atomic<std::uint64_t> engineDecoders::epoch = 1;

JpegBlockWatch* engineDecoders::watchLookedUp(j_decompress_ptr info) { return decoders().of(info); }

void forgetEngineDecoder(j_decompress_ptr info) { decoders().remove(info); }

std::uint64_t engineDecodersMade() { return decoders().made(); }

}  // namespace pelmor::image
