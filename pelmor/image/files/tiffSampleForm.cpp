#include "pelmor/image/files/tiffSampleForm.hpp"

#include <vector>

#include "pelmor/image/damage/damageWords.hpp"
#include "pelmor/image/files/tiffFloatReach.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/imageOps.hpp"

namespace pelmor::image {
namespace {

bool isGrey(std::uint16_t photometric) {
    return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
}

}  // namespace

TiffSampleForm TiffSampleForm::of(TIFF* tiff) {
    TiffSampleForm form;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &form.photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &form.compression);
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    form.floats = sampleFormat == SAMPLEFORMAT_IEEEFP;
    form.signedIntegers = sampleFormat == SAMPLEFORMAT_INT;
    double smin = 0.0;
    double smax = 0.0;
    if (form.floats && TIFFGetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, &smax) == 1) {
        TIFFGetField(tiff, TIFFTAG_SMINSAMPLEVALUE, &smin);
        if (smax > smin) {
            form.nominalMin = smin;
            form.nominalMax = smax;
        }
    } else if (form.floats && isGrey(form.photometric) && floatsPassOne(tiff).value_or(false)) {
        // libvips' own float grey, 0 to 255.
        form.nominalMax = 255.0;
    }
    if (form.photometric == PHOTOMETRIC_YCBCR) {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &form.subsampling[0], &form.subsampling[1]);
        float* coefficients = nullptr;
        if (TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRCOEFFICIENTS, &coefficients) == 1 && coefficients != nullptr) {
            form.coefficients = {coefficients[0], coefficients[1], coefficients[2]};
        }
        float* reference = nullptr;
        if (TIFFGetFieldDefaulted(tiff, TIFFTAG_REFERENCEBLACKWHITE, &reference) == 1 && reference != nullptr) {
            for (std::size_t at = 0; at < form.reference.size(); ++at) {
                form.reference[at] = reference[at];
            }
        }
    }
    return form;
}

// libvips' reader has libjpeg give a JPEG-compressed picture as RGB itself.
bool TiffSampleForm::rawYcbcr() const {
    return photometric == PHOTOMETRIC_YCBCR && compression != COMPRESSION_JPEG && compression != COMPRESSION_OJPEG;
}

std::error_code TiffSampleForm::refusal(IoFailure& failure) const {
    if (rawYcbcr() && (subsampling[0] != 1 || subsampling[1] != 1)) {
        failure.words = unsupportedTiffWords("YCbCr with its colour subsampled, not JPEG-compressed");
        return make_error_code(ErrorCode::LoadFailed);
    }
    return {};
}

std::expected<vips::VImage, std::error_code> TiffSampleForm::shown(const vips::VImage& image,
                                                                   IoFailure& failure) const {
    if (rawYcbcr()) {
        if (image.bands() < 3 || (image.format() != VIPS_FORMAT_UCHAR && image.format() != VIPS_FORMAT_USHORT)) {
            failure.words = unsupportedTiffWords("YCbCr of other than 8 or 16-bit samples");
            return std::unexpected(make_error_code(ErrorCode::LoadFailed));
        }
        return asRgb(image);
    }
    if (floats && vips_band_format_isfloat(image.format()) && (isGrey(photometric) || photometric == PHOTOMETRIC_RGB)) {
        return onEngineScale(image);
    }
    if (signedIntegers && vips_band_format_isint(image.format()) && !vips_band_format_isuint(image.format())) {
        return asUnsigned(image);
    }
    return image;
}

vips::VImage TiffSampleForm::asUnsigned(const vips::VImage& image) {
    const VipsBandFormat format = image.format() == VIPS_FORMAT_CHAR    ? VIPS_FORMAT_UCHAR
                                  : image.format() == VIPS_FORMAT_SHORT ? VIPS_FORMAT_USHORT
                                                                        : VIPS_FORMAT_UINT;
    VipsInterpretation interpretation = image.interpretation();
    if (format == VIPS_FORMAT_USHORT && interpretation == VIPS_INTERPRETATION_sRGB) {
        interpretation = VIPS_INTERPRETATION_RGB16;
    } else if (format == VIPS_FORMAT_USHORT && interpretation == VIPS_INTERPRETATION_B_W) {
        interpretation = VIPS_INTERPRETATION_GREY16;
    }
    return image.cast(format).copy(vips::VImage::option()->set("interpretation", interpretation));
}

// As libtiff's own conversion (TIFFYCbCrToRGB), at the depth of the samples.
vips::VImage TiffSampleForm::asRgb(const vips::VImage& image) const {
    const VipsBandFormat format = image.format();
    const double full = maxValueFor(format);
    const double chroma = (full + 1.0) / 2.0 - 1.0;
    const auto span = [](float black, float white) { return white != black ? white - black : 1.0F; };
    const vips::VImage samples = image.cast(VIPS_FORMAT_FLOAT);
    const vips::VImage y = (samples[0] - reference[0]) * (full / span(reference[0], reference[1]));
    const vips::VImage cb = (samples[1] - reference[2]) * (chroma / span(reference[2], reference[3]));
    const vips::VImage cr = (samples[2] - reference[4]) * (chroma / span(reference[4], reference[5]));
    const double red = coefficients[0];
    const double green = coefficients[1] != 0.0F ? coefficients[1] : 1.0;
    const double blue = coefficients[2];
    const vips::VImage r = y + cr * (2.0 - 2.0 * red);
    const vips::VImage b = y + cb * (2.0 - 2.0 * blue);
    const vips::VImage g = (y - b * blue - r * red) / green;
    vips::VImage rgb = r.bandjoin(g).bandjoin(b);
    if (image.bands() > 3) {
        rgb = rgb.bandjoin(samples.extract_band(3, vips::VImage::option()->set("n", image.bands() - 3)));
    }
    return rgb.rint().cast(format).copy(vips::VImage::option()->set(
        "interpretation", format == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB));
}

vips::VImage TiffSampleForm::onEngineScale(const vips::VImage& image) const {
    const bool grey = isGrey(photometric);
    if (!nominalMax && !grey) {
        return image;
    }
    const double low = nominalMax ? nominalMin : 0.0;
    const double range = nominalMax ? *nominalMax - nominalMin : 1.0;
    // Colour to linear light 0 to 1, grey and alpha to 0 to 255.
    const double colour = grey ? 255.0 / range : 1.0 / range;
    const double alpha = 255.0 / range;
    const int bands = image.bands();
    std::vector<double> factors(static_cast<std::size_t>(bands), colour);
    if (vips_image_hasalpha(image.get_image())) {
        factors.back() = alpha;
    }
    if (low == 0.0 && colour == 1.0 && alpha == 1.0) {
        return image;
    }
    std::vector<double> offsets(factors.size());
    for (std::size_t band = 0; band < factors.size(); ++band) {
        offsets[band] = -low * factors[band];
    }
    return image.linear(factors, offsets).cast(image.format());
}

}  // namespace pelmor::image
