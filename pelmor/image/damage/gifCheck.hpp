#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmor::image {

// A GIF carries no checksum, and libvips' GIF reader shows what it decoded of damaged picture
// data as a whole picture: a code beyond the decoder's table, an end code before the last pixel,
// data that ends early or holds more pixels than the picture. The check walks the codes of the
// file's first picture, the one that is read, keeping only each code's length: no pixel is made.
struct GifDamage {
    std::string words;   // in the user's words
    std::string detail;  // what the walk found, and where
};

// Nothing for a file that is no GIF, or whose first picture's data is whole; a file whose
// blocks end before its first picture is left to the reader. Reads from the start of the file,
// leaving its offset as it is.
std::optional<GifDamage> gifDamage(int descriptor);

// The same of a file's bytes.
std::optional<GifDamage> gifDamageOf(std::string_view bytes);

}  // namespace pelmor::image
