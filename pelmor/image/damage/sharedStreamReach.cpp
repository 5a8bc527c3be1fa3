#include "pelmor/image/damage/sharedStreamReach.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include <zstd.h>

#include "pelmor/image/libvips/libraryOwn.hpp"

namespace pelmor::image {
namespace {

using ReadRaw = tmsize_t (*)(TIFF*, uint32_t, void*, tmsize_t);

// libtiff's own raw reads; the program's raw tile read judges what it reads.
std::string rawStream(TIFF* tiff, std::uint32_t index, bool tile, std::uint64_t most) {
    static const auto readStrip = versionedOwn<ReadRaw>("TIFFReadRawStrip", "LIBTIFF_4.0");
    static const auto readTile = versionedOwn<ReadRaw>("TIFFReadRawTile", "LIBTIFF_4.0");
    const ReadRaw read = tile ? readTile : readStrip;
    const std::uint64_t size = std::min(TIFFGetStrileByteCount(tiff, index), most);
    if (read == nullptr || size == 0) {
        return {};
    }
    std::string raw(static_cast<std::size_t>(size), '\0');
    const tmsize_t got = read(tiff, index, raw.data(), static_cast<tmsize_t>(size));
    raw.resize(static_cast<std::size_t>(std::max<tmsize_t>(got, 0)));
    return raw;
}

// How many bytes TIFF's LZW codes (most significant bit first, the width growing one code
// early) give before their end code, counted as far as past `reach`: each code's string is one
// byte longer than the one it extends, so lengths alone tell. The older form, least significant
// bit first, is not counted.
bool lzwPastReach(const std::string& raw, std::uint64_t reach) {
    constexpr unsigned kClear = 256;
    constexpr unsigned kEnd = 257;
    constexpr unsigned kFirst = 258;
    if (raw.size() >= 2 && raw[0] == 0 && (raw[1] & 0x01) != 0) {
        return false;
    }
    std::array<std::uint32_t, 4096> lengths{};
    unsigned width = 9;
    unsigned next = kFirst;
    std::uint32_t previous = 0;
    std::uint64_t total = 0;
    std::uint64_t bits = 0;
    unsigned held = 0;
    for (const char byte : raw) {
        bits = bits << 8U | static_cast<unsigned char>(byte);
        held += 8;
        while (held >= width) {
            const auto code = static_cast<unsigned>((bits >> (held - width)) & ((1U << width) - 1));
            held -= width;
            if (code == kEnd) {
                return false;
            }
            if (code == kClear) {
                width = 9;
                next = kFirst;
                previous = 0;
                continue;
            }
            std::uint32_t length = 0;
            if (code < kClear) {
                length = 1;
            } else if (code < next && previous != 0) {
                length = lengths[code];
            } else if (code == next && previous != 0) {
                length = previous + 1;
            } else {
                // Damage that libtiff's decode of the strip tells of, where it reaches it.
                return false;
            }
            if (previous != 0 && next < lengths.size()) {
                lengths[next++] = previous + 1;
                if (next >= (1U << width) - 1 && width < 12) {
                    ++width;
                }
            }
            previous = length;
            total += length;
            if (total > reach) {
                return true;
            }
        }
    }
    return false;
}

struct Zstd {
    decltype(&ZSTD_createDStream) create = nullptr;
    decltype(&ZSTD_freeDStream) destroy = nullptr;
    decltype(&ZSTD_decompressStream) decompress = nullptr;
    decltype(&ZSTD_isError) isError = nullptr;
};

// libzstd as libtiff found it: the program links no codec of its own.
const Zstd& zstd() {
    static const Zstd found{
        reinterpret_cast<decltype(&ZSTD_createDStream)>(::dlsym(RTLD_DEFAULT, "ZSTD_createDStream")),
        reinterpret_cast<decltype(&ZSTD_freeDStream)>(::dlsym(RTLD_DEFAULT, "ZSTD_freeDStream")),
        reinterpret_cast<decltype(&ZSTD_decompressStream)>(::dlsym(RTLD_DEFAULT, "ZSTD_decompressStream")),
        reinterpret_cast<decltype(&ZSTD_isError)>(::dlsym(RTLD_DEFAULT, "ZSTD_isError"))};
    return found;
}

// The stream decoded into a spare buffer, reused, until it ends or gives more than `reach`.
bool zstdPastReach(const std::string& raw, std::uint64_t reach) {
    const Zstd& library = zstd();
    if (library.create == nullptr || library.destroy == nullptr || library.decompress == nullptr ||
        library.isError == nullptr) {
        return false;
    }
    ZSTD_DStream* stream = library.create();
    if (stream == nullptr) {
        return false;
    }
    std::array<char, 1U << 16U> spare{};
    ZSTD_inBuffer in{raw.data(), raw.size(), 0};
    std::uint64_t total = 0;
    bool past = false;
    for (;;) {
        ZSTD_outBuffer out{spare.data(), spare.size(), 0};
        const std::size_t left = library.decompress(stream, &out, &in);
        if (library.isError(left) != 0) {
            break;
        }
        total += out.pos;
        if (total > reach) {
            past = true;
            break;
        }
        // A frame's end with nothing after it, or a frame that wants bytes the stream lacks.
        if (in.pos == in.size && (left == 0 || out.pos < out.size)) {
            break;
        }
    }
    library.destroy(stream);
    return past;
}

}  // namespace

bool sharesItsStream(TIFF* tiff, std::uint32_t index) {
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, index);
    const std::uint32_t count = TIFFIsTiled(tiff) != 0 ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    return offset != 0 && ((index > 0 && TIFFGetStrileOffset(tiff, index - 1) == offset) ||
                           (index + 1 < count && TIFFGetStrileOffset(tiff, index + 1) == offset));
}

const char* streamPastReach(TIFF* tiff, std::uint32_t index, bool tile, std::uint64_t reach) {
    std::uint16_t compression = COMPRESSION_NONE;
    if (reach == 0 || TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression) == 0 ||
        (compression != COMPRESSION_LZW && compression != COMPRESSION_ZSTD)) {
        return nullptr;
    }
    // Every LZW code but a clear one gives a byte at least, in 12 bits at most, and ZSTD's blocks
    // give about what they hold: twice the reach is as far as the stream need be read.
    const std::string raw = rawStream(tiff, index, tile, reach * 2 + 4096);
    if (compression == COMPRESSION_LZW) {
        return lzwPastReach(raw, reach) ? "LZWDecode" : nullptr;
    }
    return zstdPastReach(raw, reach) ? "ZSTDDecode" : nullptr;
}

}  // namespace pelmor::image
