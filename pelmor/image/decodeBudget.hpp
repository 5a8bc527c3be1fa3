#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include <vips/vips8>

namespace pelmor::image {

// The memory that images read with random access may take while decoded in full. Within it
// libvips decodes into memory; past it, into a temporary file, which is many times slower but
// cannot exhaust the machine when several huge files are in flight.
class DecodeBudget {
public:
    // A share of the memory held for as long as it lives; held() is false when it did not fit.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        ~Reservation();
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;

        bool held() const { return budget_ != nullptr; }

    private:
        friend class DecodeBudget;
        Reservation(DecodeBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        void release();

        DecodeBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    explicit DecodeBudget(std::uint64_t limitBytes);
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // The process's budget: a quarter of the machine's physical memory.
    static DecodeBudget& process();

    // Runs a wait for memory, with what the caller holds that others may wait for given back
    // meanwhile; false when the wait, or taking that back, was stopped.
    using Aside = std::function<bool(const std::function<bool()>& wait)>;

    Reservation reserve(std::uint64_t bytes);
    // Waits until the share fits; a share larger than the whole budget is refused at once.
    Reservation reserveWaiting(std::uint64_t bytes);
    // As above, and nothing when `stop` ended the wait first. The caller never waits while it
    // holds what `aside` gives back: each time the share does not fit, the wait for room runs
    // inside `aside`, holding none of the budget, and the share is tried again after it.
    std::optional<Reservation> reserveWaiting(std::uint64_t bytes, std::stop_token stop, const Aside& aside);
    std::uint64_t inUse() const;
    std::uint64_t limit() const { return limit_; }

private:
    void giveBack(std::uint64_t bytes);

    const std::uint64_t limit_;
    mutable std::mutex mutex_;
    std::uint64_t inUse_ = 0;
    std::condition_variable_any givenBack_;
};

// The memory the opened image takes decoded in full, `shrink` times smaller where its loader
// shrinks while decoding (shrinksOnLoad).
std::uint64_t decodedBytes(const vips::VImage& header, int shrink);

// The memory the opened image's loader takes beside the pixels it hands on, however they are
// read: libvips' GIF reader holds a frame of the whole canvas at 4 bytes a pixel, its WebP reader
// such a frame and libwebp's own picture beside it (between 6 and 7 bytes a pixel measured, 8
// charged), libheif decodes the whole picture, libvips' PNG reader an interlaced one; 0 for the
// loaders that decode a strip or a line at a time.
std::uint64_t loaderHeldBytes(const vips::VImage& header);

// The reason of a picture of that size whose decode would take more than the whole budget.
std::string tooLargeToDecode(std::uint64_t width, std::uint64_t height);

}  // namespace pelmor::image
