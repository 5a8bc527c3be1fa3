#pragma once

#include <expected>
#include <optional>
#include <system_error>

#include <vips/vips8>

namespace pelmor::image {

class InputFile;
struct IoFailure;
struct TiffSampleForm;

// libvips' TIFF loader refuses a picture tiled in separate planes, and reads grey with alpha in
// separate planes scrambled. Such a first picture of a file is read here through libtiff, plane by
// plane, its samples as the file holds them; its pixels are decoded once, when first asked for.
class SeparatePlanesTiff {
public:
    // Nothing when the file's first picture is one libvips reads itself; otherwise the image, or
    // LoadFailed with the reason in `failure`. Either way `form` tells what its samples are,
    // where libtiff opens the file.
    static std::optional<std::expected<vips::VImage, std::error_code>> read(const InputFile& file,
                                                                            IoFailure& failure,
                                                                            TiffSampleForm& form);
};

}  // namespace pelmor::image
