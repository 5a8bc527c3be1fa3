#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"

#include <algorithm>
#include <utility>

#include <boost/asio/post.hpp>
#include <vips/vips8>

#include "pelmor/image/imageIo.hpp"

namespace pelmor::casabel {

namespace {

// The factor by which libvips' thumbnail has a JPEG decoded smaller: the largest of 8, 4 and 2
// that leaves at least twice the preview size for the final resample.
int jpegShrinkOnLoad(const vips::VImage& header) {
    const double factor = static_cast<double>(std::max(header.width(), header.height())) / kThumbnailMaxSide;
    return factor >= 16 ? 8 : factor >= 8 ? 4 : factor >= 4 ? 2 : 1;
}

}  // namespace

pelmor::image::DecodeBudget& thumbnailMemory() {
    static pelmor::image::DecodeBudget budget(kThumbnailMemoryBytes);
    return budget;
}

vistral::ui::Image decodeThumbnailWithVips(const std::filesystem::path& path) {
    pelmor::image::ensureVipsStarted();
    vips::VImage image;
    try {
        // The pixels as stored, orientation tag or not; a damaged file fails rather than showing
        // grey where its data ends.
        image = vips::VImage::thumbnail(path.string().c_str(), kThumbnailMaxSide,
                                        vips::VImage::option()
                                            ->set("height", kThumbnailMaxSide)
                                            ->set("size", VIPS_SIZE_DOWN)
                                            ->set("no_rotate", true)
                                            ->set("fail_on", VIPS_FAIL_ON_ERROR));
    } catch (const vips::VError&) {
        return {};
    }
    // Previews decode side by side on the worker pool; one libvips thread each keeps them from
    // crowding each other (and the run's files) off the cores.
    image = image.copy();
    image.set(VIPS_META_CONCURRENCY, 1);
    auto rgba = pelmor::image::toRgbaPixels(image);
    if (!rgba) {
        return {};
    }
    return vistral::ui::Image::fromRgba(std::move(rgba->pixels), rgba->width, rgba->height);
}

vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path, pelmor::image::DecodeBudget& memory) {
    // The header only: its size decides before any pixel is decoded.
    auto header = pelmor::image::loadImage(path);
    if (!header) {
        return {};
    }
    const int shrink = jpegShrinkOnLoad(*header);
    const std::uint64_t bytes = pelmor::image::decodedBytes(*header, shrink);
    const std::uint64_t pixels = bytes / static_cast<std::uint64_t>(header->bands()) /
                                 static_cast<std::uint64_t>(vips_format_sizeof(header->format()));
    if (pixels > kThumbnailMaxPixels) {
        return {};
    }
    const pelmor::image::DecodeBudget::Reservation share = memory.reserveWaiting(bytes);
    if (!share.held()) {
        return {};
    }
    return decodeThumbnailWithVips(path);
}

vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path) {
    return decodeThumbnailImage(path, thumbnailMemory());
}

void decodeThumbnail(std::weak_ptr<bool> alive, boost::asio::any_io_executor uiExecutor,
                     const std::filesystem::path& path, std::function<void(vistral::ui::Image)> onDecoded) {
    vistral::ui::Image image = decodeThumbnailImage(path);
    boost::asio::post(uiExecutor, [alive = std::move(alive), onDecoded = std::move(onDecoded),
                                   image = std::move(image)]() mutable {
        if (alive.expired()) {
            return;
        }
        onDecoded(std::move(image));
    });
}

}  // namespace pelmor::casabel
