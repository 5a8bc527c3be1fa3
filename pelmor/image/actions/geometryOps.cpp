#include "pelmor/image/actions/geometryOps.hpp"

#include "pelmor/image/actions/background.hpp"
#include "pelmor/image/imageError.hpp"

namespace pelmor::image {

std::error_code cropImage(vips::VImage& image, int left, int top, int width, int height) {
    try {
        image = image.crop(left, top, width, height);
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code centerCropImage(vips::VImage& image, int width, int height) {
    return cropImage(image, (image.width() - width) / 2, (image.height() - height) / 2, width,
                     height);
}

std::error_code trimImage(vips::VImage& image, double threshold) {
    // libvips cannot search an image this small for a border, and there is none to trim.
    if (image.width() < 3 || image.height() < 3) {
        return {};
    }
    try {
        // Without a background libvips compares against white, so a black or coloured border
        // would never be found; the border's own colour is the top-left pixel. find_trim
        // flattens an alpha band away first and then wants the colour bands only.
        std::vector<double> background = image.getpoint(0, 0);
        if (vips_image_hasalpha(image.get_image()) != 0 && background.size() > 1) {
            background.pop_back();
        }
        int top = 0;
        int width = 0;
        int height = 0;
        const int left = image.find_trim(&top, &width, &height,
                                         vips::VImage::option()
                                             ->set("threshold", threshold)
                                             ->set("background", background));
        if (width > 0 && height > 0) {
            image = image.crop(left, top, width, height);
        }
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code canvasImage(vips::VImage& image, int width, int height, Anchor anchor,
                            const Color& color) {
    if (width < 1 || height < 1) {
        return ErrorCode::OperationFailed;
    }
    const auto [x, y] = anchorOffset(width, height, image.width(), image.height(), anchor);
    vips::VImage result = image;
    try {
        embedWithBackground(result, x, y, width, height, color);
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    image = result;
    return {};
}

}  // namespace pelmor::image
