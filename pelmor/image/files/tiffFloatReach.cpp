#include "pelmor/image/files/tiffFloatReach.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include <vips/vips.h>

namespace pelmor::image {
namespace {

// Of each strip or tile examined, so many bytes of its samples are decoded; of a compressed one, the
// rows within them, or its first row.
constexpr std::uint64_t kMostExamined = std::uint64_t{64} << 10;
// A strip stored compressed is read into memory whole to decode any of it: larger ones are passed
// over.
constexpr std::uint64_t kMostStored = std::uint64_t{16} << 20;
// A writer of samples 0 to 1 may overshoot 1 by its rounding.
constexpr double kAboveOne = 1.0 + 1.0 / 256.0;

// vips_error_freeze while it lives: libvips' messages and the judged decodes' damage stay out of
// the thread's text.
class HeldBack {
public:
    HeldBack() { vips_error_freeze(); }
    ~HeldBack() { vips_error_thaw(); }
    HeldBack(const HeldBack&) = delete;
    HeldBack& operator=(const HeldBack&) = delete;
};

template <typename Sample> bool passesOne(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t at = 0; at < count; ++at) {
        Sample sample;
        std::memcpy(&sample, bytes + at * sizeof(Sample), sizeof(Sample));
        if (std::isfinite(sample) && sample > kAboveOne) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<bool> floatsPassOne(TIFF* tiff) {
    std::uint16_t bits = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const std::uint32_t chunks = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const std::uint64_t chunkBytes = tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
    if ((bits != 32 && bits != 64) || chunks == 0 || chunkBytes == 0) {
        return std::nullopt;
    }
    // Compressed, whole rows: a predictor undoes only those.
    const std::size_t sampleBytes = bits / 8U;
    const std::uint64_t rowBytes =
        compression == COMPRESSION_NONE ? sampleBytes : tiled ? TIFFTileRowSize64(tiff) : TIFFScanlineSize64(tiff);
    if (rowBytes == 0 || rowBytes > kMostStored) {
        return std::nullopt;
    }
    const auto examined =
        static_cast<std::size_t>(std::min(chunkBytes, std::max(rowBytes, kMostExamined / rowBytes * rowBytes)));
    const auto buffer = std::make_unique<std::uint8_t[]>(examined);
    const std::array<std::uint32_t, 3> picked{0, chunks / 2, chunks - 1};
    const HeldBack heldBack;
    bool decoded = false;
    for (std::size_t at = 0; at < picked.size(); ++at) {
        const std::uint32_t chunk = picked[at];
        if ((at > 0 && chunk == picked[at - 1]) ||
            (compression != COMPRESSION_NONE && TIFFGetStrileByteCount(tiff, chunk) > kMostStored)) {
            continue;
        }
        const auto size = static_cast<tmsize_t>(examined);
        const tmsize_t read = tiled ? TIFFReadEncodedTile(tiff, chunk, buffer.get(), size)
                                    : TIFFReadEncodedStrip(tiff, chunk, buffer.get(), size);
        if (read <= 0) {
            continue;
        }
        decoded = true;
        const auto count = static_cast<std::size_t>(read) / sampleBytes;
        if (bits == 32 ? passesOne<float>(buffer.get(), count) : passesOne<double>(buffer.get(), count)) {
            return true;
        }
    }
    return decoded ? std::optional(false) : std::nullopt;
}

}  // namespace pelmor::image
