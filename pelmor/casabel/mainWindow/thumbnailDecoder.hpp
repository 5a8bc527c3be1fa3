#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include <boost/asio/any_io_executor.hpp>

#include "pelmor/image/decodeBudget.hpp"
#include "trellin/async/lifetime.hpp"
#include "vistral/ui/image.hpp"

namespace pelmor::casabel {

// Longest side of a decoded preview.
inline constexpr int kThumbnailMaxSide = 320;
// A picture whose loader would have to produce more pixels than this (after a JPEG's shrinking
// while it decodes) gets no preview: a file of a few hundred kilobytes can hold billions.
inline constexpr std::uint64_t kThumbnailMaxPixels = 50'000'000;
// What all preview decodes may hold at once. Some loaders (interlaced PNG, GIF, …) keep the whole
// picture while it is shrunk, so each decode counts its picture's full decoded size.
inline constexpr std::uint64_t kThumbnailMemoryBytes = 200ULL << 20;

// The budget of kThumbnailMemoryBytes that every preview decode of the process shares.
pelmor::image::DecodeBudget& thumbnailMemory();

// libvips' thumbnail of the file at the preview size, shrunk while it loads wherever the format
// allows and streamed otherwise; empty when libvips cannot read the file.
vistral::ui::Image decodeThumbnailWithVips(const std::filesystem::path& path);

// The preview of one file: empty when the file cannot be read or its picture is too large for a
// preview; otherwise the thumbnail decodeThumbnailWithVips makes, once its share of `memory` is
// free (it waits for it). Both start libvips through their first read, if nothing has yet.
vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path, pelmor::image::DecodeBudget& memory);
vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path);

// Worker side of a preview: decodes, then hands the image (empty on failure) to onDecoded on the
// UI executor, unless the owner's lifetime has ended by then.
void decodeThumbnail(trellin::Lifetime::Observer alive, boost::asio::any_io_executor uiExecutor,
                     const std::filesystem::path& path, std::function<void(vistral::ui::Image)> onDecoded);

}  // namespace pelmor::casabel
