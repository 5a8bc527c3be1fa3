#pragma once

#include <expected>
#include <string_view>
#include <system_error>

#include <vips/vips8>

namespace pelmor::image {

class InputFile;
struct IoFailure;

// A first picture in strips that only libtiff's RGBA reader shows as it is meant (YCbCr whose
// colour is subsampled without JPEG compression, whose packed samples libvips would give as RGB),
// read through that reader strip by strip as its regions ask: 8-bit RGB, the one strip that holds
// their rows being all the memory the reader holds.
class RgbaTiff {
public:
    // The layout, in the words of a TIFF that is not read, where this reader cannot read it.
    static constexpr std::string_view kLayout = "colour stored at a lower resolution than the picture, not JPEG-compressed";

    // The image, or LoadFailed with the reason in `failure`.
    static std::expected<vips::VImage, std::error_code> read(const InputFile& file, IoFailure& failure);
};

}  // namespace pelmor::image
