/*
 * Makes TIFF test pictures whose every sample is known. A layout names depth, bands, planes,
 * tiling and compression; randomSamples fills one interleaved buffer for it, writeTiff cuts that
 * buffer into strips or tiles for libtiff, and TiffSamples::at reads one sample back as a double.
 * The buffer does not carry its own depth or band count, so the same layout has to go to all
 * three, which share one offset formula. Two more writers take fixed sample kinds instead of a
 * layout: one packs subsampled YCbCr by hand, the other has Pillow write the file in a child
 * process.
 */
#include "pelmor/image/tests/corpus/tiffLayout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>
#include <tiffio.h>

#include "testing/childProcess.hpp"

namespace pelmor::image::corpus {
namespace {

// Widens each factor before it is multiplied, so offsets into large pictures are not computed in
// int. A negative count would wrap to a huge one.
std::size_t sizeOf(int count) { return static_cast<std::size_t>(count); }

// Depths are whole bytes: 16 bits give 2, while anything under 8 would give 0 and put all samples
// at the same offset.
std::size_t bytesOf(const TiffLayout& layout) { return sizeOf(layout.bits / 8); }

// The offset of sample `band` of pixel (x, y) in samples of `bands` bands, `width` pixels a row.
std::size_t offsetOf(int x, int y, int band, int width, int bands, std::size_t size) {
    // Pixel (2, 1), band 1, of a 10 wide picture with 3 bands of 2 bytes: ((1 * 10 + 2) * 3 + 1) *
    // 2 = 74. With x and band 0 and y the number of rows, the result is the size of the whole
    // buffer, which callers use to allocate it.
    return ((sizeOf(y) * sizeOf(width) + sizeOf(x)) * sizeOf(bands) + sizeOf(band)) * size;
}

const char* compressionName(int compression) {
    switch (compression) {
    case COMPRESSION_LZW: return "lzw";
    case COMPRESSION_ADOBE_DEFLATE: return "deflate";
    case COMPRESSION_PACKBITS: return "packbits";
    default: return "none";
    }
}

// The type of `value` alone decides how many bytes are written, so callers cast to the sample's
// exact type first.
template <class T>
void put(std::uint8_t* to, T value) {
    std::memcpy(to, &value, sizeof value);
}

template <class T>
T get(const std::uint8_t* from) {
    // A copy instead of a pointer cast keeps to the aliasing rules for a buffer of bytes. T cannot
    // be deduced, so the caller names the type that put was given.
    T value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

}  // namespace

std::string TiffLayout::name() const {
    // A tiled 16-bit unsigned RGBA layout in separate planes with LZW is named
    // "u16x4a-planes-tiles-lzw": the band count includes the alpha.
    const char* kind = sampleFormat == SAMPLEFORMAT_IEEEFP ? "f" : sampleFormat == SAMPLEFORMAT_INT ? "i" : "u";
    return fmt::format("{}{}x{}{}-{}-{}-{}", kind, bits, bands, alpha ? "a" : "", separate ? "planes" : "contig",
                       tiled ? "tiles" : "strips", compressionName(compression));
}

double TiffSamples::at(const TiffLayout& layout, int x, int y, int band) const {
    // The buffer is interleaved even when the layout asks for separate planes, which matter in the
    // file alone. Coordinates are not checked against the picture.
    const std::uint8_t* from = bytes.data() + offsetOf(x, y, band, width, layout.bands, bytesOf(layout));
    if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) {
        return layout.bits == 32 ? get<float>(from) : get<double>(from);
    }
    const bool isSigned = layout.sampleFormat == SAMPLEFORMAT_INT;
    switch (layout.bits) {
    case 8: return isSigned ? static_cast<double>(get<std::int8_t>(from)) : static_cast<double>(get<std::uint8_t>(from));
    case 16: return isSigned ? static_cast<double>(get<std::int16_t>(from)) : static_cast<double>(get<std::uint16_t>(from));
    // Integers that are neither 8 nor 16 bits are read as 32. A double holds each of these values
    // exactly, so a comparison loses nothing here.
    default: return isSigned ? static_cast<double>(get<std::int32_t>(from)) : static_cast<double>(get<std::uint32_t>(from));
    }
}

TiffSamples randomSamples(const TiffLayout& layout, int width, int height, std::mt19937_64& random) {
    TiffSamples samples;
    samples.width = width;
    samples.height = height;
    const std::size_t size = bytesOf(layout);
    // The offset of the row after the last is the buffer's size: 10 × 4 pixels of 3 bands of 2
    // bytes take 240.
    samples.bytes.resize(offsetOf(0, height, 0, width, layout.bands, size));
    // A smooth field with noise on it, as a photo has, so that compressors have work to do.
    std::uniform_real_distribution<double> noise(-0.08, 0.08);
    std::uniform_real_distribution<double> phase(0.0, 6.28);
    // Each band gets a phase of its own, so bands differ from one another and a swapped band shows
    // up in a comparison. The phases are drawn before any noise; changing the order of draws
    // changes the picture a given seed yields.
    std::vector<double> phases(sizeOf(layout.bands));
    for (double& value : phases) {
        value = phase(random);
    }
    std::uint8_t* to = samples.bytes.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int band = 0; band < layout.bands; ++band) {
                // The wave runs from 0.1 to 0.9 and the noise adds at most 0.08 either way, so
                // `unit` stays within 0.02 and 0.98; the clamp matters only if these factors grow.
                const double wave = 0.5 + 0.4 * std::sin(phases[sizeOf(band)] + x * 0.11 + y * 0.07);
                const double unit = std::clamp(wave + noise(random), 0.0, 1.0);
                const bool alphaBand = layout.alpha && band == layout.bands - 1;
                if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) {
                    const double value = alphaBand ? unit * 255.0 : unit;
                    layout.bits == 32 ? put(to, static_cast<float>(value)) : put(to, value);
                } else if (layout.sampleFormat == SAMPLEFORMAT_INT) {
                    // Grey and colour of signed files stay at or above zero, as writers keep them.
                    const double top = layout.bits == 8 ? 127.0 : layout.bits == 16 ? 32767.0 : 2147483647.0;
                    // Scaling to the type's largest value and rounding keeps the result in range
                    // for the narrowing below: 0.5 in 8 bits is 63.5, stored as 64.
                    const auto value = static_cast<std::int64_t>(std::lround(unit * top));
                    layout.bits == 8    ? put(to, static_cast<std::int8_t>(value))
                    : layout.bits == 16 ? put(to, static_cast<std::int16_t>(value))
                                        : put(to, static_cast<std::int32_t>(value));
                } else {
                    const double top = layout.bits == 8 ? 255.0 : layout.bits == 16 ? 65535.0 : 4294967295.0;
                    const auto value = static_cast<std::uint64_t>(std::llround(unit * top));
                    layout.bits == 8    ? put(to, static_cast<std::uint8_t>(value))
                    : layout.bits == 16 ? put(to, static_cast<std::uint16_t>(value))
                                        : put(to, static_cast<std::uint32_t>(value));
                }
                // The loops run in offsetOf's order, rows then pixels then bands, so stepping by
                // one sample lands where `at` will look.
                to += size;
            }
        }
    }
    return samples;
}

bool writeTiff(const std::filesystem::path& path, const TiffLayout& layout, const TiffSamples& samples) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) {
        return false;
    }
    // Photometric goes by the bands without alpha: grey with alpha has 1 colour and is MINISBLACK,
    // RGBA has 3 and is RGB.
    const int colours = layout.bands - (layout.alpha ? 1 : 0);
    // The tags that shape the data have to be set before the first strip or tile goes out, since
    // libtiff refuses to change them after that.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(samples.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(samples.height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(layout.bands));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(layout.bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, static_cast<std::uint16_t>(layout.sampleFormat));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, colours >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(layout.compression));
    if (layout.alpha) {
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const std::size_t size = bytesOf(layout);
    // Three bands make 3 planes of 1 sample a pixel when separate, else 1 plane of 3; the loops
    // below serve both cases with these two numbers.
    const int planes = layout.separate ? layout.bands : 1;
    const int perPixel = layout.separate ? 1 : layout.bands;
    // One block of the picture, of one plane or of all bands, beyond the picture zero.
    auto block = [&](int left, int top, int columns, int rows, int plane) {
        std::vector<std::uint8_t> bytes(offsetOf(0, rows, 0, columns, perPixel, size), 0);
        // Rows and columns past the picture are skipped and keep their zeros: in a 20 wide picture
        // the tile at left 16 gets 4 columns copied and 12 left zero.
        for (int y = 0; y < rows && top + y < samples.height; ++y) {
            for (int x = 0; x < columns && left + x < samples.width; ++x) {
                for (int band = 0; band < perPixel; ++band) {
                    const int source = layout.separate ? plane : band;
                    // The two offsets count differently: the target by the block's width and its
                    // bands, the source by the picture's width and all of its bands.
                    std::memcpy(bytes.data() + offsetOf(x, y, band, columns, perPixel, size),
                                samples.bytes.data() +
                                    offsetOf(left + x, top + y, source, samples.width, layout.bands, size),
                                size);
                }
            }
        }
        return bytes;
    };
    bool written = true;
    if (layout.tiled) {
        // TIFF wants tile sides in multiples of 16, so this is the smallest, and small pictures
        // still get several tiles.
        constexpr int kTile = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
        for (int plane = 0; plane < planes; ++plane) {
            for (int top = 0; top < samples.height; top += kTile) {
                for (int left = 0; left < samples.width; left += kTile) {
                    // Tiles at the right and bottom edges are passed at full size too, as
                    // TIFFWriteTile reads a whole tile whatever the picture's size.
                    std::vector<std::uint8_t> bytes = block(left, top, kTile, kTile, plane);
                    // After one failure the && skips the remaining writes, while the loops run out
                    // and the file is still closed.
                    written = written && TIFFWriteTile(tiff, bytes.data(), static_cast<std::uint32_t>(left),
                                                       static_cast<std::uint32_t>(top), 0,
                                                       static_cast<tsample_t>(plane)) >= 0;
                }
            }
        }
    } else {
        constexpr int kRows = 8;
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kRows);
        for (int plane = 0; plane < planes; ++plane) {
            for (int top = 0; top < samples.height; top += kRows) {
                // The last strip holds just the rows that are left: a height of 20 gives strips of
                // 8, 8 and 4.
                const int rows = std::min(kRows, samples.height - top);
                std::vector<std::uint8_t> bytes = block(0, top, samples.width, rows, plane);
                // Separate planes number their strips one plane after another: with 3 strips a
                // plane, row 8 of plane 1 is in strip 4.
                const tstrip_t strip = TIFFComputeStrip(tiff, static_cast<std::uint32_t>(top),
                                                        static_cast<tsample_t>(plane));
                written = written && TIFFWriteEncodedStrip(tiff, strip, bytes.data(),
                                                           static_cast<tmsize_t>(bytes.size())) >= 0;
            }
        }
    }
    // Closing also writes out the directory and releases the handle, so it is reached after failed
    // writes as well.
    TIFFClose(tiff);
    return written;
}

// Expects three interleaved bytes a pixel, as the fixed 3 in the index below assumes.
bool writeSubsampledYcbcr(const std::filesystem::path& path, const TiffSamples& samples, int across, int down) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) {
        return false;
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(samples.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(samples.height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, static_cast<std::uint16_t>(across), static_cast<std::uint16_t>(down));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(samples.height));
    // With 5 columns and `across` 2, the block at left 4 reads column 4 twice, so no index leaves
    // the buffer.
    const auto sample = [&](int x, int y, int band) {
        // The picture's edge repeats into a block past it.
        x = std::min(x, samples.width - 1);
        y = std::min(y, samples.height - 1);
        return static_cast<double>(samples.bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(samples.width) +
                                                  static_cast<std::size_t>(x)) * 3 + static_cast<std::size_t>(band)]);
    };
    const auto byte = [](double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); };
    std::vector<std::uint8_t> packed;
    for (int top = 0; top < samples.height; top += down) {
        for (int left = 0; left < samples.width; left += across) {
            double cb = 0.0;
            double cr = 0.0;
            for (int y = top; y < top + down; ++y) {
                for (int x = left; x < left + across; ++x) {
                    const double r = sample(x, y, 0);
                    const double g = sample(x, y, 1);
                    const double b = sample(x, y, 2);
                    // Pure red (255, 0, 0) has luma 76.245, stored as 76; its Cb is 84.97, stored
                    // as 85, and its Cr 255.5, which `byte` clamps to 255.
                    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
                    packed.push_back(byte(luma));
                    cb += (b - luma) / 1.772 + 128.0;
                    cr += (r - luma) / 1.402 + 128.0;
                }
            }
            // Repeated edge pixels were added to the sums too, so the divisor holds for every
            // block. A 2 × 2 block packs into 6 bytes: 4 luma, Cb, Cr.
            packed.push_back(byte(cb / (across * down)));
            packed.push_back(byte(cr / (across * down)));
        }
    }
    // The bytes are already in the file's packing, so they go in raw, past libtiff's encoder.
    // Strip 0 is the only one, as its rows are the whole height.
    const bool written = TIFFWriteRawStrip(tiff, 0, packed.data(), static_cast<tmsize_t>(packed.size())) >= 0;
    TIFFClose(tiff);
    return written;
}

std::string writePillowFloatGrey(const std::filesystem::path& path, const TiffSamples& samples,
                                 const std::filesystem::path& scratch) {
    const std::filesystem::path raw = scratch / (path.stem().string() + ".f32");
    std::FILE* out = std::fopen(raw.c_str(), "wb");
    if (out == nullptr) {
        return "the raw samples could not be written";
    }
    std::fwrite(samples.bytes.data(), 1, samples.bytes.size(), out);
    // Closing flushes the samples, which has to happen before python opens the file.
    std::fclose(out);
    // After -c, sys.argv[1] is the first argument behind the script: the raw file, then the
    // target, width and height. Passing paths as arguments spares quoting them in the script, and
    // Pillow picks the format from the target's extension.
    const testsupport::ChildOutcome outcome = testsupport::runToEnd(
        {.argv = {"/usr/bin/python3", "-c",
                  "import sys\nfrom PIL import Image\n"
                  "Image.frombytes('F', (int(sys.argv[3]), int(sys.argv[4])), open(sys.argv[1], 'rb').read())"
                  ".save(sys.argv[2])\n",
                  raw.string(), path.string(), std::to_string(samples.width), std::to_string(samples.height)}},
        scratch, path.stem().string() + "-pillow");
    // Success is judged by a file with content at `path`, not by the child's outcome, so nothing
    // may be there before the call. The error_code overloads keep these checks from throwing.
    std::error_code ignored;
    return std::filesystem::exists(path, ignored) && std::filesystem::file_size(path, ignored) > 0
               ? std::string()
               : "Pillow: " + outcome.err;
}

}  // namespace pelmor::image::corpus
