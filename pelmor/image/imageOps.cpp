#include "pelmor/image/imageOps.hpp"

namespace pelmor::image {

vips::VImage applyKeepingAlpha(const vips::VImage& image, const ImageOperation& operation) {
    if (!vips_image_hasalpha(image.get_image())) {
        return operation(image);
    }
    const int bands = image.bands();
    vips::VImage colour = image.extract_band(0, vips::VImage::option()->set("n", bands - 1));
    vips::VImage alpha = image.extract_band(bands - 1);
    return operation(colour).bandjoin(alpha);
}

vips::VImage inRgbSpace(const vips::VImage& image) {
    switch (image.interpretation()) {
    case VIPS_INTERPRETATION_sRGB:
    case VIPS_INTERPRETATION_RGB:
    case VIPS_INTERPRETATION_RGB16:
    case VIPS_INTERPRETATION_B_W:
    case VIPS_INTERPRETATION_GREY16:
    case VIPS_INTERPRETATION_MULTIBAND:
    case VIPS_INTERPRETATION_HISTOGRAM:
    case VIPS_INTERPRETATION_MATRIX:
    case VIPS_INTERPRETATION_FOURIER: return image;
    default: break;
    }
    const bool sixteenBit = image.format() == VIPS_FORMAT_USHORT;
    return image.colourspace(sixteenBit ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
}

double maxValueFor(VipsBandFormat format) {
    switch (format) {
    case VIPS_FORMAT_USHORT:
    case VIPS_FORMAT_SHORT: return 65535.0;
    case VIPS_FORMAT_UINT:
    case VIPS_FORMAT_INT: return 4294967295.0;
    default: return 255.0;
    }
}

}  // namespace pelmor::image
