/*
 * Wraps three libvips filters so that an exception becomes an error code and the image is replaced
 * on success alone.
 */
#include "pelmor/image/actions/enhanceOps.hpp"

#include <algorithm>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageOps.hpp"

namespace pelmor::image {

// Averaging premultiplied samples keeps the colour of transparent pixels from bleeding into
// visible neighbours.
std::error_code gaussianBlurImage(vips::VImage& image, double sigma) {
    try {
        image = applyPremultiplied(image, [sigma](const vips::VImage& in) { return in.gaussblur(sigma); });
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code sharpenImage(vips::VImage& image, double sigma) {
    try {
        image = image.sharpen(vips::VImage::option()->set("sigma", sigma));
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code medianFilterImage(vips::VImage& image, std::int32_t radius) {
    if (radius <= 0) {
        return {};
    }
    // The window may not pass the image's shorter side, and stays odd so that it is centred.
    int window = std::min(2 * radius + 1, std::min(image.width(), image.height()));
    // With radius 10 and a shorter side of 12, 21 is capped to 12 and then lowered to 11.
    if (window % 2 == 0) {
        --window;
    }
    // A window of 1 would return each pixel unchanged.
    if (window < 3) {
        return {};
    }
    try {
        // Ranks count from 0: a window of 3 has 9 samples, and 9 / 2 = 4 picks the middle one.
        image = image.rank(window, window, window * window / 2);
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

}  // namespace pelmor::image
