#include "pelmor/image/imageOps.hpp"

#include <filesystem>
#include <vector>

#include "pelmor/image/files/saverAbilities.hpp"
#include "pelmor/image/files/tiffTexts.hpp"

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

namespace {

// libvips' resampling keeps 32-bit integers in signed sums, which clip unsigned samples above
// 2147483647, and its alpha handling takes no largest alpha beyond 100000000: such samples are
// worked on as doubles on a 16-bit scale, and every other image as it is.
bool isWideInteger(VipsBandFormat format) { return format == VIPS_FORMAT_UINT || format == VIPS_FORMAT_INT; }
constexpr double kWideStep = 4294967295.0 / 65535.0;

vips::VImage onSixteenBitScale(const vips::VImage& image) {
    return isWideInteger(image.format()) ? image.cast(VIPS_FORMAT_DOUBLE) / kWideStep : image;
}

vips::VImage backToFormat(const vips::VImage& result, VipsBandFormat format) {
    return isWideInteger(format) ? (result * kWideStep).rint().cast(format) : result;
}

}  // namespace

vips::VImage applyPremultiplied(const vips::VImage& image, const ImageOperation& operation) {
    const VipsBandFormat format = image.format();
    if (!vips_image_hasalpha(image.get_image())) {
        return backToFormat(operation(onSixteenBitScale(image)), format);
    }
    const vips::VImage samples = onSixteenBitScale(image);
    // The scale of the picture's own samples: a 16-bit picture's alpha runs to 65535.
    const double maxAlpha = isWideInteger(format) ? 65535.0 : maxValueFor(format);
    const vips::VImage premultiplied =
        operation(samples.premultiply(vips::VImage::option()->set("max_alpha", maxAlpha)));
    vips::VImage result = premultiplied.unpremultiply(vips::VImage::option()->set("max_alpha", maxAlpha));
    if (isWideInteger(format)) {
        return backToFormat(result, format);
    }
    if (!vips_band_format_isfloat(format)) {
        // A cast truncates, and 254.99… would become 254 in every flat area.
        result = result.rint();
    }
    return result.cast(format);
}

vips::VImage inRgbSpace(const vips::VImage& image) {
    // Histograms and tone curves take 8 or 16 bits: 32-bit samples are brought to 16.
    const vips::VImage samples = inSixteenBits(image);
    return inRgbSpace(samples, samples.format() == VIPS_FORMAT_USHORT);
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
    const VipsInterpretation target = sixteenBit ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB;
    const bool floats = vips_band_format_isfloat(image.format());
    const bool sixteenBitInk = image.format() == VIPS_FORMAT_USHORT && image.interpretation() == VIPS_INTERPRETATION_CMYK;
    if (!vips_image_hasalpha(image.get_image()) || (!floats && !sixteenBitInk)) {
        return image.colourspace(target);
    }
    // libvips keeps float alpha on 0 to 255 and carries it into 16 bits times 256, which left an
    // opaque float picture at 65280, and takes the alpha of 16-bit ink for 8-bit, which left it
    // opaque: alpha goes from its own scale to the target's.
    const int bands = image.bands();
    const vips::VImage colour =
        image.extract_band(0, vips::VImage::option()->set("n", bands - 1)).colourspace(target);
    const VipsBandFormat format = colour.format();
    const double opaque = floats ? 255.0 : maxValueFor(image.format());
    const vips::VImage alpha =
        (image.extract_band(bands - 1) * (maxValueFor(format) / opaque)).rint().cast(format);
    return colour.bandjoin(alpha);
}

vips::VImage inSixteenBits(const vips::VImage& image) {
    if (image.format() != VIPS_FORMAT_UINT) {
        return image;
    }
    VipsInterpretation interpretation = image.interpretation();
    if (interpretation == VIPS_INTERPRETATION_sRGB || interpretation == VIPS_INTERPRETATION_RGB) {
        interpretation = VIPS_INTERPRETATION_RGB16;
    } else if (interpretation == VIPS_INTERPRETATION_B_W) {
        interpretation = VIPS_INTERPRETATION_GREY16;
    }
    // 4294967295 is 65535 × 65537: the division maps the ends onto the ends.
    return (image.cast(VIPS_FORMAT_DOUBLE) / 65537.0)
        .rint()
        .cast(VIPS_FORMAT_USHORT)
        .copy(vips::VImage::option()->set("interpretation", interpretation));
}

vips::VImage inSaverRange(const vips::VImage& image, const char* fileName) {
    const VipsBandFormat format = image.format();
    const bool floats = vips_band_format_isfloat(format) || vips_band_format_iscomplex(format);
    const bool wide = format == VIPS_FORMAT_UINT;
    // libvips brings only 16-bit RGB and grey to 8 bits for a saver that holds no more: ink
    // would be clipped.
    const bool sixteenBitInk = format == VIPS_FORMAT_USHORT && image.interpretation() == VIPS_INTERPRETATION_CMYK;
    if (!floats && !wide && !sixteenBitInk && !vips_image_hasalpha(image.get_image())) {
        return image;
    }
    // libvips' own choice of saver for the name; a name without one fails in the save itself.
    const auto saver = saverAbilitiesFor(fileName, format);
    if (!saver) {
        return image;
    }
    // A float TIFF's grey runs from 0 to 1, and is read so (see TiffSampleForm).
    const bool floatGreyTiff = floats && saver->holdsFloats && image.interpretation() == VIPS_INTERPRETATION_B_W &&
                               isTiffSuffix(std::filesystem::path(fileName).extension().string());
    // Float grey runs from 0 to 255 as 8-bit grey does, but holds far more levels than 8 bits.
    const bool floatGrey = floats && image.interpretation() == VIPS_INTERPRETATION_B_W;
    const vips::VImage savable = floatGreyTiff                      ? (image / 255.0).cast(format)
                                 : floatGrey && !saver->holdsFloats && saver->holdsSixteenBits
                                     ? (image * (65535.0 / 255.0))
                                           .rint()
                                           .cast(VIPS_FORMAT_USHORT)
                                           .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16))
                                 : floats && !saver->holdsFloats     ? inRgbSpace(image, saver->holdsSixteenBits)
                                 : wide && !saver->holdsWideIntegers ? inSixteenBits(image)
                                 : sixteenBitInk && !saver->holdsInk && vips_image_hasalpha(image.get_image())
                                     ? inRgbSpace(image, saver->holdsSixteenBits)
                                 : sixteenBitInk && !saver->holdsSixteenBits
                                     ? (image / 257.0).rint().cast(VIPS_FORMAT_UCHAR)
                                     : image;
    // libvips itself would lay the picture on black for such a saver.
    return saver->holdsAlpha ? savable : flattenedOnWhite(savable);
}

vips::VImage flattenedOnWhite(const vips::VImage& image) {
    if (!vips_image_hasalpha(image.get_image())) {
        return image;
    }
    // Linear light runs to 1, not 255: laid there, the picture would come out nearly white; and
    // white ink is none.
    const vips::VImage laid = vips_band_format_isfloat(image.format()) ? inRgbSpace(image, true)
                              : image.interpretation() == VIPS_INTERPRETATION_CMYK
                                  ? inRgbSpace(image, image.format() == VIPS_FORMAT_USHORT)
                                  : image;
    const VipsBandFormat format = laid.format();
    // The format's largest sample: 255 would be near-black on a 16-bit image.
    const double white = isWideInteger(format) ? 65535.0 : maxValueFor(format);
    return backToFormat(onSixteenBitScale(laid).flatten(vips::VImage::option()
                                                            ->set("background", std::vector<double>{white})
                                                            ->set("max_alpha", white)),
                        format);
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
