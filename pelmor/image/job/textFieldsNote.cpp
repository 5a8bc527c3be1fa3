/*
 * Gives the note for a file saved as GIF when the image has at least one of four text fields;
 * other suffixes return before the image is looked at.
 */
#include "pelmor/image/job/textFieldsNote.hpp"

#include <algorithm>
#include <array>

#include <glib.h>

namespace pelmor::image {

std::string textFieldsNote(const vips::VImage& image, std::string_view suffix) {
    // Case is ignored, so ".GIF" matches too; the copy supplies the terminating null that a
    // string_view may lack.
    if (g_ascii_strcasecmp(std::string(suffix).c_str(), ".gif") != 0) {
        return {};
    }
    constexpr std::array kFields{"exif-ifd0-Copyright", "exif-ifd0-Artist", "exif-ifd0-ImageDescription",
                                 VIPS_META_IMAGEDESCRIPTION};
    const bool carried = std::any_of(kFields.begin(), kFields.end(),
                                     [&](const char* field) { return image.get_typeof(field) != 0; });
    return carried ? "GIF keeps no copyright, author or description: the file was written without them" : "";
}

}  // namespace pelmor::image
