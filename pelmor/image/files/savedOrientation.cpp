/*
 * Reads an image's EXIF orientation and prepares the image for a saver by its suffix: unchanged
 * where the orientation travels along, marked with an EXIF block for a PNG without one, or else
 * turned by autorot().
 */
#include "pelmor/image/files/savedOrientation.hpp"

#include <initializer_list>
#include <string>

#include <glib.h>

#include "pelmor/image/files/exifBlock.hpp"

namespace pelmor::image {
namespace {

// Compares without regard to ASCII case; the copy gives the C function the terminator that a view
// may lack.
bool isAnyOf(std::string_view suffix, std::initializer_list<const char*> suffixes) {
    const std::string text(suffix);
    for (const char* known : suffixes) {
        if (g_ascii_strcasecmp(text.c_str(), known) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int orientationOf(const vips::VImage& image) {
    int orientation = 1;
    // Asking for the type first keeps libvips from setting an error for a field that is not there.
    if (image.get_typeof(VIPS_META_ORIENTATION) == 0 ||
        vips_image_get_int(image.get_image(), VIPS_META_ORIENTATION, &orientation) != 0 || orientation < 1 ||
        orientation > 8) {
        return 1;
    }
    return orientation;
}

vips::VImage orientedForSaver(const vips::VImage& image, std::string_view suffix) {
    const int orientation = orientationOf(image);
    if (orientation == 1 || isAnyOf(suffix, {".jpg", ".jpeg", ".webp", ".tif", ".tiff"})) {
        return image;
    }
    if (isAnyOf(suffix, {".png"})) {
        // With a block libvips writes the orientation into it.
        if (image.get_typeof(VIPS_META_EXIF_NAME) != 0) {
            return image;
        }
        // The mark goes on a copy, so the caller's image keeps its metadata as it was.
        vips::VImage marked = image.copy();
        ExifBlock block = ExifBlock::of(marked);
        block.setOrientation(orientation);
        block.storeIn(marked);
        return marked;
    }
    return image.autorot();
}

}  // namespace pelmor::image
