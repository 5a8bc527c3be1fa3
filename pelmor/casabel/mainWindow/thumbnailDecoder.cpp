/*
 * Turns picture files into small images, or into the reason there is none. The overloads without a
 * budget pass in the one shared by the process, and all but decodeThumbnailWithVips() end in the
 * two-argument decodePreview(). decodeThumbnail() does the decoding on the calling thread and
 * posts just the result to the UI executor.
 */
#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"

#include <expected>
#include <system_error>
#include <utility>

#include <boost/asio/post.hpp>

#include "pelmor/image/thumbnailPixels.hpp"

namespace pelmor::casabel {

namespace {

// Takes the result by value so that the pixel buffer can be moved into the image; an error becomes
// an empty image.
vistral::ui::Image imageOf(std::expected<pelmor::image::RgbaPixels, std::error_code> rgba) {
    if (!rgba) {
        return {};
    }
    return vistral::ui::Image::fromRgba(std::move(rgba->pixels), rgba->width, rgba->height);
}

}  // namespace

pelmor::image::DecodeBudget& thumbnailMemory() {
    // Built on the first call and then kept, so callers share one count of the memory in use.
    static pelmor::image::DecodeBudget budget(kThumbnailMemoryBytes);
    return budget;
}

vistral::ui::Image decodeThumbnailWithVips(const std::filesystem::path& path) {
    return imageOf(pelmor::image::thumbnailPixels(path, kThumbnailMaxSide));
}

Preview decodePreview(const std::filesystem::path& path, pelmor::image::DecodeBudget& memory) {
    auto rgba = pelmor::image::thumbnailPixels(path, kThumbnailMaxSide, memory);
    if (!rgba) {
        return {{},
                rgba.error() == std::errc::not_enough_memory ? Preview::Missing::TooLarge : Preview::Missing::Unreadable};
    }
    vistral::ui::Image image = imageOf(std::move(rgba));
    // Judged before the image is moved into the result. Pixels that were read but give no valid
    // image count as Unreadable too.
    const Preview::Missing missing = image.isValid() ? Preview::Missing::None : Preview::Missing::Unreadable;
    return {std::move(image), missing};
}

Preview decodePreview(const std::filesystem::path& path) { return decodePreview(path, thumbnailMemory()); }

vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path, pelmor::image::DecodeBudget& memory) {
    return decodePreview(path, memory).image;
}

vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path) {
    return decodeThumbnailImage(path, thumbnailMemory());
}

void decodeThumbnail(trellin::Lifetime::Observer alive, boost::asio::any_io_executor uiExecutor,
                     const std::filesystem::path& path, std::function<void(Preview)> onDecoded) {
    // Blocks until the decode is done, so the path reference is not needed by the posted handler.
    Preview preview = decodePreview(path);
    boost::asio::post(uiExecutor,
                      alive.guard([onDecoded = std::move(onDecoded), preview = std::move(preview)]() mutable {
                          onDecoded(std::move(preview));
                      }));
}

}  // namespace pelmor::casabel
