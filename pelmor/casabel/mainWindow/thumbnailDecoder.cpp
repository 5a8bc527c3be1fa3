#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"

#include <expected>
#include <system_error>
#include <utility>

#include <boost/asio/post.hpp>

#include "pelmor/image/thumbnailPixels.hpp"

namespace pelmor::casabel {

namespace {

vistral::ui::Image imageOf(std::expected<pelmor::image::RgbaPixels, std::error_code> rgba) {
    if (!rgba) {
        return {};
    }
    return vistral::ui::Image::fromRgba(std::move(rgba->pixels), rgba->width, rgba->height);
}

}  // namespace

pelmor::image::DecodeBudget& thumbnailMemory() {
    static pelmor::image::DecodeBudget budget(kThumbnailMemoryBytes);
    return budget;
}

vistral::ui::Image decodeThumbnailWithVips(const std::filesystem::path& path) {
    return imageOf(pelmor::image::thumbnailPixels(path, kThumbnailMaxSide));
}

vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path, pelmor::image::DecodeBudget& memory) {
    return imageOf(pelmor::image::thumbnailPixels(path, kThumbnailMaxSide, kThumbnailMaxPixels, memory));
}

vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path) {
    return decodeThumbnailImage(path, thumbnailMemory());
}

void decodeThumbnail(trellin::Lifetime::Observer alive, boost::asio::any_io_executor uiExecutor,
                     const std::filesystem::path& path, std::function<void(vistral::ui::Image)> onDecoded) {
    vistral::ui::Image image = decodeThumbnailImage(path);
    boost::asio::post(uiExecutor, alive.guard([onDecoded = std::move(onDecoded), image = std::move(image)]() mutable {
        onDecoded(std::move(image));
    }));
}

}  // namespace pelmor::casabel
