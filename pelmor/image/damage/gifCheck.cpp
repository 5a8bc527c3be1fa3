/*
 * Measures a GIF's first picture without painting it. Bytes supplies the file in order from a
 * descriptor or from memory, check steps over the header, colour tables and extensions to the
 * first picture, and Codes cuts that picture's sub-blocks into LZW codes. walkCodes then adds up
 * how many pixels the codes stand for and compares the sum with width times height. An empty
 * result means no damage was found here, which includes files that break off before the picture's
 * data.
 */
#include "pelmor/image/damage/gifCheck.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/files/formatSignature.hpp"

namespace pelmor::image {
namespace {

using namespace sentences;

// The file's bytes in order, a block of them at a time; -1 past its end.
class Bytes {
public:
    explicit Bytes(std::function<std::size_t(std::uint64_t, char*, std::size_t)> read) : read_(std::move(read)) {}

    int next() {
        // Refills only once the block is used up. The offset moves on by the size of the old
        // block, which is 0 before the first read. At the end the size stays 0, so further calls
        // ask again and give -1 again.
        if (at_ == size_) {
            offset_ += size_;
            size_ = read_(offset_, block_.data(), block_.size());
            at_ = 0;
            if (size_ == 0) {
                return -1;
            }
        }
        // Without the cast a byte of 0xFF could come out as -1 where char is signed, and pass for
        // the end of the file.
        return static_cast<unsigned char>(block_[at_++]);
    }
    // Whether all `count` bytes were there.
    bool skip(std::size_t count) {
        for (; count > 0; --count) {
            if (next() < 0) {
                return false;
            }
        }
        return true;
    }
    // Little-endian: the bytes 0x2C 0x01 give 44 + 256 = 300. The two reads are separate
    // statements because their order matters.
    int word() {
        const int low = next();
        const int high = next();
        return low < 0 || high < 0 ? -1 : low | high << 8;
    }
    std::uint64_t offset() const { return offset_ + at_; }

private:
    std::function<std::size_t(std::uint64_t, char*, std::size_t)> read_;
    std::array<char, 64 * 1024> block_{};
    std::uint64_t offset_ = 0;
    std::size_t size_ = 0;
    std::size_t at_ = 0;
};

// Skips sub-blocks up to their terminator; whether it was there.
bool skipSubBlocks(Bytes& bytes) {
    for (;;) {
        const int size = bytes.next();
        if (size < 0) {
            return false;
        }
        if (size == 0) {
            return true;
        }
        if (!bytes.skip(static_cast<std::size_t>(size))) {
            return false;
        }
    }
}

// The codes of one picture's data, read least significant bit first across its sub-blocks.
class Codes {
public:
    explicit Codes(Bytes& bytes) : bytes_(bytes) {}

    // The next code, or -1 where the data ended: at its terminator (ended()) or at the file's end.
    int next(int width) {
        // Codes straddle bytes and sub-blocks, so bytes are added above the bits still held. With
        // width 3 the byte 0x44 gives 4, then 0, and its top two bits wait for the next byte. At
        // most 11 bits are held before a byte is added, so 32 bits suffice.
        while (bits_ < width) {
            const int byte = nextByte();
            if (byte < 0) {
                return -1;
            }
            buffer_ |= static_cast<std::uint32_t>(byte) << bits_;
            bits_ += 8;
        }
        const int code = static_cast<int>(buffer_ & ((1U << width) - 1));
        buffer_ >>= width;
        bits_ -= width;
        return code;
    }
    bool terminated() const { return terminated_; }
    std::uint64_t offset() const { return bytes_.offset(); }

private:
    int nextByte() {
        while (left_ == 0) {
            // Once the terminator has been read, the bytes after it belong to the next block and
            // must not be taken as data.
            if (terminated_) {
                return -1;
            }
            const int size = bytes_.next();
            if (size <= 0) {
                // Only a size of 0 is a terminator; -1 is the file's end. walkCodes chooses
                // between its "missing" and "ends early" sentences by this.
                terminated_ = size == 0;
                return -1;
            }
            left_ = size;
        }
        --left_;
        return bytes_.next();
    }

    Bytes& bytes_;
    std::uint32_t buffer_ = 0;
    int bits_ = 0;
    int left_ = 0;
    bool terminated_ = false;
};

// Keeps only the length of each code's run of pixels, since the count needs no colours. `minimum`
// must be 1 to 11, as check ensures, so that the first code width is at most 12 bits.
std::optional<GifDamage> walkCodes(Bytes& bytes, int minimum, std::uint64_t pixels) {
    constexpr int kMostCodes = 4096;
    // For a minimum of 2, codes 0 to 3 are single pixels, 4 clears, 5 ends, 6 is the first free
    // entry and codes start 3 bits wide.
    const int clear = 1 << minimum;
    const int end = clear + 1;
    std::array<std::uint16_t, kMostCodes> length{};
    std::fill(length.begin(), length.begin() + clear, std::uint16_t{1});
    int next = clear + 2;
    int width = minimum + 1;
    int previous = -1;
    std::uint64_t made = 0;
    Codes codes(bytes);
    for (;;) {
        const int code = codes.next(width);
        if (code < 0) {
            // A writer may leave out the end code after the last pixel.
            if (made >= pixels) {
                break;
            }
            const std::string detail = fmt::format("the picture's data ends after {} of its {} pixels", made, pixels);
            return GifDamage{std::string(codes.terminated() ? kMissing : kEndsEarly), detail};
        }
        // The table starts over, but the pixels already counted stay. Old lengths need no wiping,
        // as `next` bounds which entries may be used.
        if (code == clear) {
            next = clear + 2;
            width = minimum + 1;
            previous = -1;
            continue;
        }
        if (code == end) {
            if (made < pixels) {
                return GifDamage{std::string(kMissing),
                                 fmt::format("its end code comes after {} of its {} pixels", made, pixels)};
            }
            break;
        }
        // A code may name an existing entry or the one about to be made, which extends the
        // previous run. Right after a clear there is no previous run, so only single-pixel codes
        // are valid.
        if (code > next || (code == next && previous < 0) || (previous < 0 && code >= clear)) {
            return GifDamage{std::string(kUnreadable),
                             fmt::format("code {} beyond its table of {} codes, near byte {}", code, next,
                                         codes.offset())};
        }
        // The entry about to be made is the previous run plus its own first pixel: after a run of
        // 1 it stands for 2 pixels.
        const int taken = code == next ? length[static_cast<std::size_t>(previous)] + 1
                                       : length[static_cast<std::size_t>(code)];
        // The first code after a clear adds no entry, each later one adds one. At 4096 entries the
        // table stays as it is until a clear.
        if (previous >= 0 && next < kMostCodes) {
            length[static_cast<std::size_t>(next)] =
                static_cast<std::uint16_t>(length[static_cast<std::size_t>(previous)] + 1);
            ++next;
            // Codes widen as soon as the next entry would not fit: from 3 to 4 bits when `next`
            // reaches 8. They stop at 12 bits, even with a full table.
            if (next == 1 << width && width < 12) {
                ++width;
            }
        }
        made += static_cast<std::uint64_t>(taken);
        previous = code;
    }
    // Judged only after the loop, because the last run can overshoot: 9 of 10 pixels made, then a
    // run of 3, gives 12.
    if (made > pixels) {
        return GifDamage{std::string(kTooMuch), fmt::format("its data gives {} pixels of its {}", made, pixels)};
    }
    return std::nullopt;
}

std::optional<GifDamage> check(Bytes& bytes) {
    std::array<int, 6> signature{};
    for (int& byte : signature) {
        byte = bytes.next();
    }
    const bool gif = signature[0] == 'G' && signature[1] == 'I' && signature[2] == 'F' && signature[3] == '8' &&
                     (signature[4] == '7' || signature[4] == '9') && signature[5] == 'a';
    if (!gif || !bytes.skip(4)) {
        return std::nullopt;
    }
    const int screen = bytes.next();
    // The top bit says a colour table follows, and the low three bits its size: a value of 7 means
    // 3 << 8 = 768 bytes, or 256 colours.
    if (screen < 0 || !bytes.skip(2) || ((screen & 0x80) != 0 && !bytes.skip(3U << ((screen & 7) + 1)))) {
        return std::nullopt;
    }
    for (;;) {
        const int introducer = bytes.next();
        // An extension: one label byte, then sub-blocks, stepped over whatever the label says.
        if (introducer == 0x21) {
            if (bytes.next() < 0 || !skipSubBlocks(bytes)) {
                return std::nullopt;
            }
            continue;
        }
        // A trailer, stray bytes or the file's end before any picture: the reader's to judge.
        if (introducer != 0x2C) {
            return std::nullopt;
        }
        if (!bytes.skip(4)) {
            return std::nullopt;
        }
        const int width = bytes.word();
        const int height = bytes.word();
        const int flags = bytes.next();
        if (width < 0 || height < 0 || flags < 0 || ((flags & 0x80) != 0 && !bytes.skip(3U << ((flags & 7) + 1)))) {
            return std::nullopt;
        }
        const int minimum = bytes.next();
        if (minimum < 0) {
            return std::nullopt;
        }
        // A code size no decoder takes, which libvips' reader shows as a black picture.
        if (minimum < 1 || minimum > 11) {
            return GifDamage{std::string(kUnreadable), fmt::format("its minimum code size is {}", minimum)};
        }
        // Returns at the first picture, so later frames are not walked.
        return walkCodes(bytes, minimum, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
    }
}

}  // namespace

std::optional<GifDamage> gifDamage(int descriptor) {
    // Most inputs are no GIF: their first bytes tell so without a block's read.
    const char* loader = loaderOfSignature(descriptor, {});
    if (loader == nullptr || std::string_view(loader) != "VipsForeignLoadNsgifSource") {
        return std::nullopt;
    }
    Bytes bytes([descriptor](std::uint64_t offset, char* into, std::size_t size) -> std::size_t {
        for (;;) {
            // pread leaves the descriptor's own position alone. An interrupted read is tried
            // again; any other error gives 0, which Bytes takes as the file's end.
            const ssize_t read = ::pread(descriptor, into, size, static_cast<off_t>(offset));
            if (read >= 0) {
                return static_cast<std::size_t>(read);
            }
            if (errno != EINTR) {
                return 0;
            }
        }
    });
    return check(bytes);
}

std::optional<GifDamage> gifDamageOf(std::string_view file) {
    Bytes bytes([file](std::uint64_t offset, char* into, std::size_t size) -> std::size_t {
        if (offset >= file.size()) {
            return 0;
        }
        // substr cuts the count to what is left, so the last block may be short.
        const std::string_view part = file.substr(static_cast<std::size_t>(offset), size);
        std::copy(part.begin(), part.end(), into);
        return part.size();
    });
    return check(bytes);
}

}  // namespace pelmor::image
