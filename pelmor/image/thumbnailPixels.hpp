#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>

#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::image {

// The picture the engine reads from the file (loadImage, with its conversions of float scales,
// separate planes, YCbCr, 32-bit and CMYK samples), as toRgbaPixels shows it, at most `maxSide` on
// its longer side and never enlarged, turned upright by its orientation tag: a JPEG decoded smaller
// while it loads, every other picture streamed through the shrink where its loader reads it in
// rows. LoadFailed when the engine cannot read the file (a damaged one fails rather than showing
// grey where its data ends), OperationFailed when its pixels cannot be converted.
//
// Its reads take their turns at libvips' shared text as a run's files do, so that a failure of
// theirs never reaches a file of a run meanwhile; it holds no turn while it waits for memory.
std::expected<RgbaPixels, std::error_code> thumbnailPixels(const std::filesystem::path& path, int maxSide);

// As above, once the memory its read holds is free in `memory` (it waits for it): a few rows of
// the picture where its loader streams, the whole decoded picture where the loader keeps it. A
// read that would hold more than the whole of `memory` fails with std::errc::not_enough_memory
// before any pixel is decoded: the picture is too large to preview, not damaged.
std::expected<RgbaPixels, std::error_code> thumbnailPixels(const std::filesystem::path& path, int maxSide,
                                                           DecodeBudget& memory);

// What the preview's read of the loaded image holds at once, decoded `shrink` times smaller
// where its loader shrinks while it decodes.
std::uint64_t previewReadBytes(const vips::VImage& header, int shrink);

}  // namespace pelmor::image
