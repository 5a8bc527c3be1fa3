#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"

#include <algorithm>
#include <utility>

#include <boost/asio/post.hpp>
#include <vips/vips8>

#include "casabel/update/pathText.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::casabel {

vistral::ui::Image decodeThumbnailWithVips(const std::filesystem::path& path) {
    auto loaded = pelmor::image::loadImage(path);
    if (!loaded) {
        return {};
    }
    vips::VImage image = std::move(*loaded);
    const int longest = std::max(image.width(), image.height());
    if (longest > kThumbnailMaxSide) {
        try {
            const double scale = static_cast<double>(kThumbnailMaxSide) / longest;
            image = image.resize(scale, vips::VImage::option()->set("vscale", scale)->set("kernel", VIPS_KERNEL_LANCZOS3));
        } catch (const vips::VError&) {
            // Shown at full size rather than not at all.
        }
    }
    auto rgba = pelmor::image::toRgbaPixels(image);
    if (!rgba) {
        return {};
    }
    return vistral::ui::Image::fromRgba(std::move(rgba->pixels), rgba->width, rgba->height);
}

vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path) {
    vistral::ui::Image image = vistral::ui::Image::fromFile(::casabel::update::pathToUtf8(path),
                                                            kThumbnailMaxSide);
    if (!image.isValid()) {
        image = decodeThumbnailWithVips(path);
    }
    return image;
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
