#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <system_error>

#include <tiffio.h>
#include <vips/vips8>

namespace pelmor::image {

class InputFile;
struct IoFailure;
struct TiffSampleForm;

// libvips' TIFF loader refuses a picture tiled in separate planes, and reads grey with alpha in
// separate planes scrambled. Such a first picture of a file is read here through libtiff, plane by
// plane, its samples as the file holds them, as its regions ask: the strip, or the row of tiles,
// of each plane that holds their rows, which is all the memory the reader holds.
class SeparatePlanesTiff {
public:
    // The first picture's size, and the memory its reader holds while it decodes.
    struct Memory {
        std::size_t width = 0;
        std::size_t height = 0;
        std::uint64_t bytes = 0;
        // What the whole picture's samples take.
        std::uint64_t pictureBytes = 0;

        // Why a reader of more memory than the whole budget is refused.
        std::string refusal() const;
    };
    // Nothing when libvips reads the file's first picture itself.
    static std::optional<Memory> memoryOf(const InputFile& file);

    // Nothing when the file's first picture is one libvips reads itself; otherwise the image, or
    // LoadFailed with the reason in `failure`. Either way `form` tells what its samples are,
    // where libtiff opens the file.
    static std::optional<std::expected<vips::VImage, std::error_code>> read(const InputFile& file,
                                                                            IoFailure& failure,
                                                                            TiffSampleForm& form);

    // Sets on an image of the first picture, not yet generated, what libvips' loader would read
    // of its directory: the loader's name, pages, orientation, resolution and colour profile.
    static void describe(vips::VImage& image, TIFF* tiff);
};

}  // namespace pelmor::image
