#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <boost/asio/post.hpp>
#include <vips/vips8>

#include "pelmor/image/imageIo.hpp"

namespace pelmor::casabel {

namespace {

// How many times smaller a JPEG is decoded: the largest of 8, 4 and 2 that still leaves the
// preview size. Other formats are left to libvips' thumbnail, which shrinks each its own way.
int jpegShrink(const vips::VImage& header) {
    if (!pelmor::image::shrinksOnLoad(header)) {
        return 1;
    }
    const int longest = std::max(header.width(), header.height());
    for (const int shrink : {8, 4, 2}) {
        if (longest / shrink >= kThumbnailMaxSide) {
            return shrink;
        }
    }
    return 1;
}

// Turned upright by the orientation tag, as a viewer shows the photo; never enlarged.
vips::VOption* thumbnailOptions() {
    return vips::VImage::option()->set("height", kThumbnailMaxSide)->set("size", VIPS_SIZE_DOWN);
}

// libvips' thumbnail of the file, a JPEG decoded `shrink` times smaller first; empty on failure.
vistral::ui::Image thumbnailOf(const std::filesystem::path& path, int shrink) {
    vips::VImage image;
    try {
        if (shrink > 1) {
            // Its thumbnail would leave twice the preview size for the resample, at twice the cost.
            std::string reason;
            auto loaded = pelmor::image::loadImage(
                path, pelmor::image::LoadOptions{pelmor::image::LoadAccess::Sequential, shrink, false}, reason);
            if (!loaded) {
                return {};
            }
            image = loaded->thumbnail_image(kThumbnailMaxSide, thumbnailOptions());
        } else {
            // Read through a descriptor of a regular file only, as the run reads it.
            std::string reason;
            auto source = pelmor::image::openSource(path, reason);
            if (!source) {
                return {};
            }
            // A damaged file fails rather than showing grey where its data ends. From a source,
            // libvips hands its loader the option text only, not the thumbnail's own "fail_on".
            image = vips::VImage::thumbnail_source(*source, kThumbnailMaxSide,
                                                   thumbnailOptions()->set("option_string", "fail_on=error"));
        }
        // Previews decode side by side on the worker pool; one libvips thread each keeps them from
        // crowding each other (and the run's files) off the cores.
        image = image.copy();
        image.set(VIPS_META_CONCURRENCY, 1);
    } catch (const vips::VError&) {
        return {};
    }
    auto rgba = pelmor::image::toRgbaPixels(image);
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
    auto header = pelmor::image::loadImage(path);
    return header ? thumbnailOf(path, jpegShrink(*header)) : vistral::ui::Image();
}

vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path, pelmor::image::DecodeBudget& memory) {
    // The header only: its size decides before any pixel is decoded.
    auto header = pelmor::image::loadImage(path);
    if (!header) {
        return {};
    }
    const int shrink = jpegShrink(*header);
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
    return thumbnailOf(path, shrink);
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
