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
// What all preview decodes may hold at once. Some loaders (interlaced PNG, GIF, …) keep the whole
// picture while it is shrunk, and those count its full decoded size; the others stream it and
// count the rows they hold.
inline constexpr std::uint64_t kThumbnailMemoryBytes = 200ULL << 20;

// The budget of kThumbnailMemoryBytes that every preview decode of the process shares.
pelmor::image::DecodeBudget& thumbnailMemory();

// A file's preview, or why it has none.
struct Preview {
    enum class Missing {
        None,
        // The engine cannot read the file: damaged, cut short, or no picture.
        Unreadable,
        // A whole picture whose read would hold more than all the previews' memory.
        TooLarge,
    };
    vistral::ui::Image image;
    Missing missing = Missing::None;
};

// The engine's picture of the file at the preview size (pelmor::image::thumbnailPixels), without
// a share of the previews' memory; empty when the engine cannot read the file.
vistral::ui::Image decodeThumbnailWithVips(const std::filesystem::path& path);

// The preview of one file, once the memory its read holds is free in `memory` (it waits for it).
// Both start libvips through their first read, if nothing has yet.
Preview decodePreview(const std::filesystem::path& path, pelmor::image::DecodeBudget& memory);
Preview decodePreview(const std::filesystem::path& path);
// The preview's picture alone: empty when there is none, for whichever reason.
vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path, pelmor::image::DecodeBudget& memory);
vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path);

// Worker side of a preview: decodes, then hands the preview to onDecoded on the UI executor,
// unless the owner's lifetime has ended by then.
void decodeThumbnail(trellin::Lifetime::Observer alive, boost::asio::any_io_executor uiExecutor,
                     const std::filesystem::path& path, std::function<void(Preview)> onDecoded);

}  // namespace pelmor::casabel
