#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <libexif/exif-data.h>
#include <vips/vips8>

namespace pelmor::image {

// An image's EXIF block ("exif-data") as libvips reads and writes it. A saver rebuilds the block
// from the image's "exif-ifdN-Name" fields: an entry whose field still shows it as libvips showed
// it when the block was set is written byte for byte, any other is made anew from its field, a
// text as 7-bit ASCII ("Jürgen Weiß" becomes "Jurgen Weiss", "©" "(C)"). Texts set here go into
// the block itself, as the UTF-8 they are, and their fields are libvips' own view of them.
class ExifBlock {
public:
    // The image's block, or a new one as a saver starts one for an image without any.
    static ExifBlock of(const vips::VImage& image);
    ~ExifBlock();
    ExifBlock(ExifBlock&& other) noexcept;
    ExifBlock& operator=(ExifBlock&&) = delete;
    ExifBlock(const ExifBlock&) = delete;
    ExifBlock& operator=(const ExifBlock&) = delete;

    // An entry of the first IFD holding exactly these bytes and a closing zero; an empty text
    // removes the entry.
    void setText(ExifTag tag, const std::string& text);

    // The Orientation entry of the first IFD, 1 (upright) to 8, as a viewer turns the picture by it.
    void setOrientation(int orientation);

    // Sets the block on the image, where libvips reads it into fields. Nothing else that the image
    // said changes: its resolution, orientation, thumbnail and the fields of the other entries stay
    // as they were (one removed before stays removed), and of a new block the entries that a saver
    // adds anyway keep the fields libvips gives them. Throws vips::VError when the block cannot be
    // written.
    void storeIn(vips::VImage& image) const;

    // The text that a saver writes for an entry of the first IFD: its bytes up to the first zero,
    // while the image still has the entry's field; nothing otherwise.
    static std::optional<std::string> textOf(const vips::VImage& image, ExifTag tag);

    // The print resolution in pixels per millimetre that the first IFD gives, as libvips keeps
    // it; nothing when the image has no block or the block no absolute resolution.
    struct Resolution {
        double x = 0.0;
        double y = 0.0;
    };
    static std::optional<Resolution> resolutionOf(const vips::VImage& image);

private:
    ExifBlock(ExifData* data, bool fresh) : data_(data), fresh_(fresh) {}

    ExifData* data_;
    bool fresh_;
    std::vector<std::pair<ExifTag, bool>> texts_;  // each tag set here, and whether it holds a text
};

}  // namespace pelmor::image
