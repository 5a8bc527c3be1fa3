/*
 * Counts the bytes that decodes have in flight against a fixed limit, with one mutex guarding the
 * count. A share is a move-only object: reserve tries for it once, reserveWaiting sleeps between
 * tries, and its end or replacement returns the bytes through giveBack, which wakes the sleepers.
 * The budget must outlive its shares, which point back at it. The free functions work out from an
 * opened image's header what a decode and its loader take.
 */
#include "pelmor/image/decodeBudget.hpp"

#include "pelmor/image/imageIo.hpp"

#include <unistd.h>

#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace pelmor::image {

DecodeBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

DecodeBudget::Reservation& DecodeBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        // The share held so far goes back only now, when the new one is already counted, so for a
        // moment both weigh on the budget.
        release();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

DecodeBudget::Reservation::~Reservation() { release(); }

void DecodeBudget::Reservation::release() {
    if (budget_ != nullptr) {
        // Both fields are cleared on the way, so a share that was released or moved from gives
        // nothing back a second time.
        std::exchange(budget_, nullptr)->giveBack(std::exchange(bytes_, 0));
    }
}

DecodeBudget::DecodeBudget(std::uint64_t limitBytes) : limit_(limitBytes) {}

DecodeBudget& DecodeBudget::process() {
    static DecodeBudget budget([] {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0) {
            return std::uint64_t{0};
        }
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4;
    }());
    return budget;
}

DecodeBudget::Reservation DecodeBudget::reserve(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    // The subtraction cannot wrap, as inUse_ stays at or below limit_, while inUse_ + bytes could:
    // with a limit of 100 and 70 in use, 30 fits and 31 does not.
    if (bytes > limit_ - inUse_) {
        return {};
    }
    inUse_ += bytes;
    return Reservation(this, bytes);
}

DecodeBudget::Reservation DecodeBudget::reserveWaiting(std::uint64_t bytes) {
    // A default stop token never stops and this aside returns the wait's own answer, so the
    // optional is always filled.
    return *reserveWaiting(bytes, {}, [](const std::function<bool()>& wait) { return wait(); });
}

std::optional<DecodeBudget::Reservation> DecodeBudget::reserveWaiting(std::uint64_t bytes, std::stop_token stop,
                                                                      const Aside& aside) {
    for (;;) {
        if (Reservation share = reserve(bytes); share.held() || bytes > limit_) {
            return share;
        }
        // Another may take the room before this share is tried again: then it waits once more.
        const bool room = aside([&] {
            std::unique_lock lock(mutex_);
            return givenBack_.wait(lock, stop, [&] { return bytes <= limit_ - inUse_; });
        });
        if (!room) {
            return std::nullopt;
        }
    }
}

std::uint64_t DecodeBudget::inUse() const {
    std::lock_guard lock(mutex_);
    return inUse_;
}

void DecodeBudget::giveBack(std::uint64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        inUse_ -= bytes;
    }
    // All are woken, since waiters want different sizes and a single one picked might not fit
    // where another does.
    givenBack_.notify_all();
}

std::uint64_t decodedBytes(const vips::VImage& header, int shrink) {
    if (!shrinksOnLoad(header)) {
        shrink = 1;
    }
    // The 1 added covers a loader that rounds up: 4001 / 8 gives 500, counted as 501.
    const auto width = static_cast<std::uint64_t>(header.width() / shrink + 1);
    const auto height = static_cast<std::uint64_t>(header.height() / shrink + 1);
    return width * height * static_cast<std::uint64_t>(header.bands()) *
           static_cast<std::uint64_t>(vips_format_sizeof(header.format()));
}

std::uint64_t loaderHeldBytes(const vips::VImage& header) {
    const char* loader = nullptr;
    if (vips_image_get_typeof(header.get_image(), VIPS_META_LOADER) == 0 ||
        vips_image_get_string(header.get_image(), VIPS_META_LOADER, &loader) != 0 || loader == nullptr) {
        return 0;
    }
    const std::string_view name(loader);
    const auto width = static_cast<std::uint64_t>(header.width());
    // The pages of an animation are stacked in one tall image, while the loader holds single
    // frames, so the page height counts.
    const auto height = static_cast<std::uint64_t>(vips_image_get_page_height(header.get_image()));
    if (name.starts_with("gifload")) {
        return width * height * 4;
    }
    // The frame, and the picture libwebp decodes before it fills the frame.
    if (name.starts_with("webpload")) {
        return width * height * 8;
    }
    int interlaced = 0;
    const bool wholePng = name.starts_with("pngload") && vips_image_get_typeof(header.get_image(), "interlaced") != 0 &&
                          vips_image_get_int(header.get_image(), "interlaced", &interlaced) == 0 && interlaced != 0;
    if (wholePng || name.starts_with("heifload")) {
        return width * height * static_cast<std::uint64_t>(header.bands()) *
               static_cast<std::uint64_t>(vips_format_sizeof(header.format()));
    }
    return 0;
}

std::string tooLargeToDecode(std::uint64_t width, std::uint64_t height) {
    return fmt::format("The picture's declared size, {} × {} pixels, is too large to decode in the memory available",
                       width, height);
}

}  // namespace pelmor::image
