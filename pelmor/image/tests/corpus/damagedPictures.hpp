#pragma once

// Damaged files of every format the engine reads besides JPEG, made from a seed: whole files of
// libvips' savers in the forms they write (interlaced, palette, 16-bit, tiled, each compression),
// then cut short, or with bytes overwritten, inserted or deleted at random places.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmor::image::corpus {

struct DamagedPicture {
    // "png", "tiff", "gif", "webp", "heif" or "avif": the file's extension too.
    std::string format;
    // The whole file's form ("png interlaced", "tiff lzw tiled", …) and what was done to it.
    std::string form;
    std::string damage;
    std::string bytes;
};

// `perFormat` files of each format; the same seed gives the same files.
std::vector<DamagedPicture> damagedPictures(std::uint64_t seed, std::size_t perFormat);

// The format whose signature the bytes begin with ("png", "tiff", …), or nothing.
std::string_view signatureFormat(std::string_view bytes);

}  // namespace pelmor::image::corpus
