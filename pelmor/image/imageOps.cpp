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

vips::VImage applyPremultiplied(const vips::VImage& image, const ImageOperation& operation) {
    if (!vips_image_hasalpha(image.get_image())) {
        return operation(image);
    }
    const VipsBandFormat format = image.format();
    // The scale of the picture's own samples: a 16-bit picture's alpha runs to 65535.
    const double maxAlpha = maxValueFor(format);
    const vips::VImage premultiplied =
        operation(image.premultiply(vips::VImage::option()->set("max_alpha", maxAlpha)));
    vips::VImage result = premultiplied.unpremultiply(vips::VImage::option()->set("max_alpha", maxAlpha));
    if (!vips_band_format_isfloat(format)) {
        // A cast truncates, and 254.99… would become 254 in every flat area.
        result = result.rint();
    }
    return result.cast(format);
}

vips::VImage inRgbSpace(const vips::VImage& image) {
    return inRgbSpace(image, image.format() == VIPS_FORMAT_USHORT);
}

vips::VImage inRgbSpace(const vips::VImage& image, bool sixteenBit) {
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
    return image.colourspace(sixteenBit ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
}

vips::VImage inSaverRange(const vips::VImage& image, const char* fileName) {
    const VipsBandFormat format = image.format();
    if (!vips_band_format_isfloat(format) && !vips_band_format_iscomplex(format)) {
        return image;
    }
    // libvips' own choice of saver for the name; a name without one fails in the save itself.
    const char* saver = vips_foreign_find_save(fileName);
    if (saver == nullptr) {
        return image;
    }
    const auto* saverClass = static_cast<const VipsForeignSaveClass*>(g_type_class_ref(g_type_from_name(saver)));
    const VipsBandFormat* table = saverClass->format_table;
    const bool holdsFloats = table != nullptr && vips_band_format_isfloat(table[format]);
    const bool holdsSixteenBits = table != nullptr && table[VIPS_FORMAT_USHORT] == VIPS_FORMAT_USHORT;
    g_type_class_unref(const_cast<VipsForeignSaveClass*>(saverClass));
    return holdsFloats ? image : inRgbSpace(image, holdsSixteenBits);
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
