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
