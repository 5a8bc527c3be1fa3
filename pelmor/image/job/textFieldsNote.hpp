#pragma once

#include <string>
#include <string_view>

#include <vips/vips8>

namespace pelmor::image {

// What a saved file's result says when the format of its suffix keeps none of the image's
// copyright, author and description (GIF: libvips writes no metadata into one); empty when the
// image has none of them or the format keeps them.
std::string textFieldsNote(const vips::VImage& image, std::string_view suffix);

}  // namespace pelmor::image
