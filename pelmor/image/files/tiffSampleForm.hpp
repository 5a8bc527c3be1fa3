#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <system_error>
#include <vector>

#include <tiffio.h>
#include <vips/vips8>

namespace pelmor::image {

struct IoFailure;

// What a TIFF's first picture says of its samples that libvips' reader leaves unread: the
// nominal scale of float samples, and the colours of YCbCr samples stored without JPEG
// compression, which libvips gives as red, green and blue. Signed integers are shown as libtiff's
// RGBA reader and ImageMagick show them, on the scale of unsigned ones of their width (negative
// ones black), where libvips would take 16-bit ones for 8-bit and clip 32-bit ones.
//
// Float samples run from 0 to 1 in the files of most writers, which ImageMagick (and tiffcp,
// copying its tags) states in SMinSampleValue and SMaxSampleValue. libvips' own float files state
// nothing: linear-light colour 0 to 1 with alpha 0 to 255. So the scale is read as
//   - SMaxSampleValue where the file has it: every sample runs from 0 to it;
//   - otherwise grey (with its alpha) 0 to 1, as grey float writers (Pillow, numeric programs)
//     write it, unless the samples examined run past 1 (libvips' own grey, 0 to 255, which no
//     tag tells apart), and colour as libvips' scRGB.
struct TiffSampleForm {
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t bits = 8;
    std::uint16_t samplesPerPixel = 1;
    bool floats = false;
    bool signedIntegers = false;
    bool tiled = false;
    // The file's samples that the picture shows, in their order: its colour and its alpha; empty
    // where it shows them all.
    std::vector<int> shownSamples;
    // The file's sample that is alpha; -1 where none is.
    int alphaSample = -1;
    // Float colour whose alpha runs from 0 to 1.
    bool alphaOnUnit = false;
    double nominalMin = 0.0;
    std::optional<double> nominalMax;
    std::array<std::uint16_t, 2> subsampling{1, 1};
    std::array<float, 3> coefficients{0.299F, 0.587F, 0.114F};
    std::array<float, 6> reference{};

    // Of the directory libtiff stands at; float grey, and float colour's alpha, stating no scale
    // have some of their rows or tiles decoded (see floatSamplesPastOne).
    static TiffSampleForm of(TIFF* tiff);

    // YCbCr of subsampled colour without JPEG compression in strips, which libvips would read as
    // packed samples or as damage: libtiff's RGBA reader reads it (RgbaTiff).
    bool readsAsRgba() const;

    // LoadFailed, with the words in `failure`, for YCbCr of subsampled colour without JPEG
    // compression in tiles, which libtiff's RGBA reader reads only whole, and for 64-bit float
    // samples left to libvips (`ownRead` false), which it refuses as a header out of range;
    // otherwise none.
    std::error_code refusal(IoFailure& failure, bool ownRead) const;

    // The image libvips (or the reader of separate planes) gave, on the engine's scale: float grey
    // and alpha 0 to 255, float colour linear light 0 to 1, YCbCr as RGB, signed integers as
    // unsigned, unspecified extra samples left out. LoadFailed, with the words in `failure`, for
    // YCbCr of other than 8 or 16 bits.
    std::expected<vips::VImage, std::error_code> shown(const vips::VImage& image, IoFailure& failure) const;

private:
    bool rawYcbcr() const;
    void readExtraSamples(TIFF* tiff);
    void judgeFloatScale(TIFF* tiff);
    vips::VImage shownBands(const vips::VImage& image) const;
    vips::VImage asRgb(const vips::VImage& image) const;
    vips::VImage onEngineScale(const vips::VImage& image) const;
    static vips::VImage asUnsigned(const vips::VImage& image);
};

}  // namespace pelmor::image
