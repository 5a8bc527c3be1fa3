#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>

#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::image {

// libvips' thumbnail of the file, at most `maxSide` on its longer side and never enlarged, turned
// upright by its orientation tag, shrunk while it loads wherever the format allows and streamed
// otherwise: LoadFailed when libvips cannot read the file (a damaged one fails rather than showing
// grey where its data ends), OperationFailed when its pixels cannot be converted.
//
// Its reads take their turns at libvips' shared text as a run's files do, so that a failure of
// theirs never reaches a file of a run meanwhile; it holds no turn while it waits for memory.
std::expected<RgbaPixels, std::error_code> thumbnailPixels(const std::filesystem::path& path, int maxSide);

// As above, once the picture's share of `memory` is free (it waits for it). A picture whose
// loader would produce more than `maxPixels` (after a JPEG's shrinking while it decodes), or
// whose share exceeds the whole of `memory`, fails with LoadFailed before any pixel is decoded.
std::expected<RgbaPixels, std::error_code> thumbnailPixels(const std::filesystem::path& path, int maxSide,
                                                           std::uint64_t maxPixels, DecodeBudget& memory);

}  // namespace pelmor::image
