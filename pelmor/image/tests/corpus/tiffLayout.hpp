#pragma once

// TIFFs laid out as libtiff writes them on a writer's request, for the engine's tests and the
// sweep of whole files of every layout: samples given here go into the file as they are.

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace pelmor::image::corpus {

struct TiffLayout {
    int bits = 8;             // 8, 16, 32 or 64 per sample
    int sampleFormat = 1;     // SAMPLEFORMAT_UINT, _INT or _IEEEFP
    int bands = 3;            // the last one alpha when `alpha`
    bool alpha = false;       // unassociated
    bool separate = false;    // each band in a plane of its own
    bool tiled = false;       // 16 × 16 tiles instead of strips
    int compression = 1;      // COMPRESSION_NONE, _LZW, _ADOBE_DEFLATE, _PACKBITS
    std::string name() const;
};

// Samples row by row, bands side by side, each `bits` wide in this machine's byte order.
struct TiffSamples {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
    // Sample `band` of pixel (x, y), as a double.
    double at(const TiffLayout& layout, int x, int y, int band) const;
};

// Random samples of the layout's depth: integers over their whole range, floats 0 to 1 and,
// for alpha, 0 to 255 as libvips keeps float alpha.
TiffSamples randomSamples(const TiffLayout& layout, int width, int height, std::mt19937_64& random);

// False when libtiff did not write the whole file.
bool writeTiff(const std::filesystem::path& path, const TiffLayout& layout, const TiffSamples& samples);

// 8-bit RGB samples as uncompressed YCbCr whose colour is subsampled `across` × `down` (1, 2 or
// 4), in one strip, as scanners write it (libtiff's own packing: each block's luma, then its mean
// Cb and Cr); false when libtiff did not write the whole file.
bool writeSubsampledYcbcr(const std::filesystem::path& path, const TiffSamples& samples, int across, int down);

// Pillow's float grey TIFF (mode F, as numeric programs write it) of one band of 32-bit float
// samples, written by python3 from a raw copy in `scratch`; what Pillow said where it wrote
// nothing, else empty.
std::string writePillowFloatGrey(const std::filesystem::path& path, const TiffSamples& samples,
                                 const std::filesystem::path& scratch);

}  // namespace pelmor::image::corpus
