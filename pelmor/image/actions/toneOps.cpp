/*
 * Carries out the tone and colour operations on libvips images. Each function builds its result
 * first and assigns it to the image in one last step, so an exception on the way leaves the
 * caller's image as it was; vips::VError becomes OperationFailed. Alpha is spared either through
 * applyKeepingAlpha or by treating the last band apart. Constants such as 128 and 255 belong to
 * the 8-bit scale and are brought to the image's range through maxValueFor.
 */
#include "pelmor/image/actions/toneOps.hpp"

#include <algorithm>
#include <vector>

#include "pelmor/image/actions/levels.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageOps.hpp"

namespace pelmor::image {

namespace {

bool hasAlpha(const vips::VImage& image) { return vips_image_hasalpha(image.get_image()) != 0; }

// libvips' colour conversions work in 8 bits; bring such a result back to the source's band
// format and range instead of casting 0..255 samples into a 16-bit image.
vips::VImage backToFormat(const vips::VImage& eightBit, VipsBandFormat format) {
    const double maxValue = maxValueFor(format);
    if (maxValue == maxValueFor(eightBit.format())) {
        return eightBit.cast(format);
    }
    // With a maximum of 65535 the factor is 65535 / 255 = 257: 255 becomes 65535 and 100 becomes
    // 25700.
    vips::VImage result = (eightBit * (maxValue / 255.0)).cast(format);
    if (format == VIPS_FORMAT_USHORT && result.bands() >= 3) {
        // The scaled samples still carry their 8-bit tag; copy changes the tag and not the pixels.
        // With fewer than three bands the image is no RGB and keeps its tag.
        result = result.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    }
    return result;
}

}  // namespace

std::error_code grayscaleImage(vips::VImage& image) {
    try {
        // 16-bit samples stay 16-bit: the 8-bit grey space would drop half of them.
        const bool sixteenBit = image.format() == VIPS_FORMAT_USHORT;
        image = image.colourspace(sixteenBit ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W);
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code adjustBrightnessContrast(vips::VImage& image, double offset, double factor) {
    try {
        const vips::VImage rgb = inRgbSpace(image);
        const VipsBandFormat format = rgb.format();
        const auto bands = static_cast<std::size_t>(rgb.bands());
        const double scale = maxValueFor(format) / 255.0;
        std::vector<double> factors(bands, factor);
        // The pivot formula rearranged to the factor * sample + constant form of linear. Factor
        // 1.5 and offset 10 give -0.5 * 128 + 10 = -54, so 128 becomes 192 - 54 = 138. The
        // constant is scaled to the sample range, the factor is not, as it has no unit.
        std::vector<double> offsets(bands, ((1.0 - factor) * 128.0 + offset) * scale);
        if (hasAlpha(rgb)) {
            // Alpha is the last band; 1 and 0 pass it through linear unchanged.
            factors.back() = 1.0;
            offsets.back() = 0.0;
        }
        image = rgb.linear(factors, offsets).cast(format);
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code adjustHueSaturationLightness(vips::VImage& image, double hue, double saturation,
                                             double lightness) {
    try {
        const VipsBandFormat format = image.format();
        const vips::VImage hsv =
            image.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR).sRGB2HSV();
        const int bands = hsv.bands();
        // Hue is stored in 8 bits, so 360 degrees are 256 steps. Adding 256 keeps the sum from
        // going negative before the wrap: -90 degrees is -64, and a hue of 10 becomes 10 - 64 +
        // 256 = 202.
        const vips::VImage h =
            ((hsv.extract_band(0) + hue / 360.0 * 256.0 + 256.0) % 256.0).cast(VIPS_FORMAT_UCHAR);
        // std::max stops values below -100 from giving a negative factor. 50 gives 1.5, and the
        // cast clips 200 * 1.5 = 300 to 255.
        const vips::VImage s =
            (hsv.extract_band(1) * std::max(saturation / 100.0 + 1.0, 0.0)).cast(VIPS_FORMAT_UCHAR);
        const vips::VImage v =
            (hsv.extract_band(2) * std::max(lightness / 100.0 + 1.0, 0.0)).cast(VIPS_FORMAT_UCHAR);
        vips::VImage joined = h.bandjoin(s).bandjoin(v);
        // Bands beyond the third, such as alpha, are carried over without a change.
        if (bands > 3) {
            joined = joined.bandjoin(hsv.extract_band(3, vips::VImage::option()->set("n", bands - 3)));
        }
        image = backToFormat(joined.HSV2sRGB(), format);
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code applyGamma(vips::VImage& image, double gamma) {
    if (gamma <= 0.0) {
        return ErrorCode::OperationFailed;
    }
    try {
        image = applyKeepingAlpha(inRgbSpace(image), [gamma](vips::VImage c) {
            return c.gamma(vips::VImage::option()->set("exponent", gamma));
        });
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code autoLevels(vips::VImage& image, bool perChannel, double clip) {
    try {
        image = applyKeepingAlpha(inRgbSpace(image), [perChannel, clip](vips::VImage c) {
            return applyLevels(c, computeLevels(c, perChannel, clip));
        });
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code equalizeImage(vips::VImage& image) {
    try {
        image = applyKeepingAlpha(inRgbSpace(image), [](vips::VImage c) {
            // Read before hist_equal and set again on its result, so that the image keeps its
            // colour interpretation.
            const VipsInterpretation interpretation = c.interpretation();
            return c.hist_equal().copy(
                vips::VImage::option()->set("interpretation", interpretation));
        });
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code invertImage(vips::VImage& image) {
    try {
        const vips::VImage rgb = inRgbSpace(image);
        if (hasAlpha(rgb)) {
            const int bands = rgb.bands();
            // Of four bands, 0 to 2 are inverted and band 3 is joined back as it was; inverting
            // alpha would make opaque pixels transparent.
            const vips::VImage colour = rgb.extract_band(0, vips::VImage::option()->set("n", bands - 1)).invert();
            image = colour.bandjoin(rgb.extract_band(bands - 1));
        } else {
            image = rgb.invert();
        }
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code thresholdImage(vips::VImage& image, double level) {
    try {
        image = applyKeepingAlpha(image, [level](vips::VImage c) {
            const double maxValue = maxValueFor(c.format());
            const vips::VImage grey = c.colourspace(VIPS_INTERPRETATION_B_W);
            // The grey conversion may leave a 16-bit image in 8 bits; compare on its own scale.
            const vips::VImage mask = grey >= maxValueFor(grey.format()) * level / 255.0;
            // A libvips comparison yields 0 or 255, so the factor lifts white to the source's own
            // maximum.
            const vips::VImage result = (mask * (maxValue / 255.0)).cast(c.format());
            // Still marked as 8-bit grey, a 16-bit result would be cut to 8 bits by the PNG saver.
            return c.format() == VIPS_FORMAT_USHORT
                       ? result.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16))
                       : result;
        });
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code posterizeImage(vips::VImage& image, std::int32_t levels) {
    // A single level would make levels - 1 below a division by zero.
    if (levels < 2) {
        return ErrorCode::OperationFailed;
    }
    try {
        image = applyKeepingAlpha(inRgbSpace(image), [levels](vips::VImage c) {
            const double maxValue = maxValueFor(c.format());
            // Dividing by maxValue + 1 keeps the top sample inside the last step. With 4 levels in
            // 8 bits, 100 * 4 / 256 = 1.56 falls to 1 and becomes 85, while 255 gives 3.98, then 3
            // and 255.
            return ((c * (levels / (maxValue + 1.0))).floor() * (maxValue / (levels - 1)))
                .cast(c.format());
        });
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

std::error_code sepiaImage(vips::VImage& image, double strength) {
    const double s = std::clamp(strength, 0.0, 100.0) / 100.0;
    try {
        image = applyKeepingAlpha(image, [s](vips::VImage c) {
            const vips::VImage rgb = c.colourspace(VIPS_INTERPRETATION_sRGB);
            // Each row weighs red, green and blue for one output band. The first row adds up to
            // 1.351, so white reaches 344.5 in red and is clipped by the cast after mixing.
            const vips::VImage matrix = vips::VImage::new_matrixv(
                3, 3, 0.393, 0.769, 0.189, 0.349, 0.686, 0.168, 0.272, 0.534, 0.131);
            const vips::VImage sepia = rgb.recomb(matrix);
            const vips::VImage mixed = sepia * s + rgb * (1.0 - s);
            // Keep the colour bands at the depth of the alpha band they are joined with.
            return backToFormat(mixed.cast(rgb.format()), c.format());
        });
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

}  // namespace pelmor::image
