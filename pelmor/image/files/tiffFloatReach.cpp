#include "pelmor/image/files/tiffFloatReach.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include <vips/vips.h>

namespace pelmor::image {
namespace {

// Rows (or tiles) examined, spread evenly from the first to the last.
constexpr std::uint32_t kPicked = 64;
// Of each tile examined, so many bytes of its samples are decoded.
constexpr std::uint64_t kMostExamined = std::uint64_t{64} << 10;
// A strip stored compressed is read into memory whole to decode any of it: larger ones are passed
// over.
constexpr std::uint64_t kMostStored = std::uint64_t{16} << 20;
// Rows decoded on the way to those examined, in all: a compressed strip decodes from its start.
constexpr std::uint64_t kMostDecoded = std::uint64_t{64} << 20;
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

struct Judged {
    std::vector<bool> pastOne;
    bool decoded = false;
    bool all() const { return std::all_of(pastOne.begin(), pastOne.end(), [](bool past) { return past; }); }
};

// Marks the samples of `bytes` that pass 1; the first is of sample `first` of its pixel, and a
// plane of its own (`stride` 0) holds one sample only.
template <typename Sample>
void mark(const std::uint8_t* bytes, std::size_t count, std::size_t first, std::size_t stride, Judged& judged) {
    for (std::size_t at = 0; at < count; ++at) {
        Sample sample;
        std::memcpy(&sample, bytes + at * sizeof(Sample), sizeof(Sample));
        if (std::isfinite(sample) && sample > kAboveOne) {
            judged.pastOne[stride == 0 ? first : (first + at) % stride] = true;
        }
    }
}

void markAll(int bits, const std::uint8_t* bytes, std::size_t size, std::size_t first, std::size_t stride,
             Judged& judged) {
    judged.decoded = true;
    if (bits == 32) {
        mark<float>(bytes, size / 4, first, stride, judged);
    } else {
        mark<double>(bytes, size / 8, first, stride, judged);
    }
}

std::uint32_t pickedAt(std::uint32_t index, std::uint32_t count) {
    const std::uint32_t picks = std::min(count, kPicked);
    return picks <= 1 ? 0 : static_cast<std::uint32_t>(std::uint64_t{index} * (count - 1) / (picks - 1));
}

void judgeTiles(TIFF* tiff, int bits, bool compressed, bool separate, std::size_t samples, Judged& judged) {
    const std::uint32_t tiles = TIFFNumberOfTiles(tiff);
    const std::uint64_t tileBytes = TIFFTileSize64(tiff);
    const std::uint64_t rowBytes = TIFFTileRowSize64(tiff);
    if (tiles == 0 || tileBytes == 0 || rowBytes == 0 || rowBytes > kMostStored) {
        return;
    }
    // Compressed, whole rows: a predictor undoes only those.
    const std::uint64_t unit = compressed ? rowBytes : static_cast<std::uint64_t>(bits) / 8U;
    const auto examined = static_cast<std::size_t>(std::min(tileBytes, std::max(unit, kMostExamined / unit * unit)));
    const auto buffer = std::make_unique<std::uint8_t[]>(examined);
    const std::uint32_t perPlane = separate ? std::max<std::uint32_t>(1, tiles / static_cast<std::uint32_t>(samples)) : tiles;
    std::uint32_t last = tiles;
    for (std::uint32_t index = 0; index < std::min(tiles, kPicked) && !judged.all(); ++index) {
        const std::uint32_t tile = pickedAt(index, tiles);
        if (tile == last || (compressed && TIFFGetStrileByteCount(tiff, tile) > kMostStored)) {
            continue;
        }
        last = tile;
        const tmsize_t read = TIFFReadEncodedTile(tiff, tile, buffer.get(), static_cast<tmsize_t>(examined));
        if (read > 0) {
            markAll(bits, buffer.get(), static_cast<std::size_t>(read), separate ? tile / perPlane : 0,
                    separate ? 0 : samples, judged);
        }
    }
}

void judgeRows(TIFF* tiff, int bits, bool compressed, bool separate, std::size_t samples, Judged& judged) {
    std::uint32_t height = 0;
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const std::uint64_t rowBytes = TIFFScanlineSize64(tiff);
    if (height == 0 || rowsPerStrip == 0 || rowBytes == 0 || rowBytes > kMostStored) {
        return;
    }
    const auto buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(rowBytes));
    std::uint64_t decoded = 0;
    for (std::size_t plane = 0; plane < (separate ? samples : 1) && !judged.all(); ++plane) {
        const auto sample = static_cast<std::uint16_t>(plane);
        // libtiff's codecs decode a compressed strip's rows only in order from its first: each row
        // on the way to one picked is examined too. Uncompressed rows are read where they lie.
        std::uint32_t strip = UINT32_MAX;
        std::uint32_t next = 0;
        for (std::uint32_t index = 0; index < std::min(height, kPicked) && !judged.all(); ++index) {
            const std::uint32_t row = pickedAt(index, height);
            const std::uint32_t rowStrip = TIFFComputeStrip(tiff, row, sample);
            if (compressed && TIFFGetStrileByteCount(tiff, rowStrip) > kMostStored) {
                continue;
            }
            std::uint32_t from = row;
            if (compressed) {
                from = rowStrip == strip ? next : row - row % rowsPerStrip;
                strip = rowStrip;
            }
            for (; from <= row && !judged.all(); ++from) {
                decoded += rowBytes;
                if (decoded > kMostDecoded) {
                    return;
                }
                if (TIFFReadScanline(tiff, buffer.get(), from, sample) < 0) {
                    // Damage: the rest of this strip stays unread.
                    strip = UINT32_MAX;
                    break;
                }
                markAll(bits, buffer.get(), static_cast<std::size_t>(rowBytes), plane, separate ? 0 : samples, judged);
            }
            next = row + 1;
        }
    }
}

}  // namespace

std::optional<std::vector<bool>> floatSamplesPastOne(TIFF* tiff) {
    std::uint16_t bits = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t samples = 1;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if ((bits != 32 && bits != 64) || samples == 0) {
        return std::nullopt;
    }
    const bool compressed = compression != COMPRESSION_NONE;
    const bool separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
    Judged judged{std::vector<bool>(samples, false)};
    const HeldBack heldBack;
    if (TIFFIsTiled(tiff) != 0) {
        judgeTiles(tiff, bits, compressed, separate, samples, judged);
    } else {
        judgeRows(tiff, bits, compressed, separate, samples, judged);
    }
    return judged.decoded ? std::optional(std::move(judged.pastOne)) : std::nullopt;
}

}  // namespace pelmor::image
