/*
 * Reads from the tags of a TIFF directory how its samples are stored, then brings the decoded
 * image to the bands and scale the engine works in. of() fills the form while libtiff stands at
 * the directory; the later calls only read it and need no libtiff handle. loadImage asks
 * readsAsRgba() and refusal() before libvips decodes, then hands the image to shown(), which drops
 * unspecified bands first and then applies one of three conversions or none. A libvips call that
 * fails throws vips::VError, which loadImage catches.
 */
#include "pelmor/image/files/tiffSampleForm.hpp"

#include <algorithm>
#include <vector>

#include "pelmor/image/damage/damageWords.hpp"
#include "pelmor/image/files/rgbaTiff.hpp"
#include "pelmor/image/files/tiffFloatReach.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/imageOps.hpp"

namespace pelmor::image {
namespace {

bool isGrey(std::uint16_t photometric) {
    return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
}

// The samples of a pixel that are its colour, by what the file says it holds.
int colourSamplesOf(std::uint16_t photometric) {
    switch (photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: return 3;
    case PHOTOMETRIC_SEPARATED: return 4;
    default: return 1;
    }
}

}  // namespace

// Finds the alpha sample and, where an extra sample is unspecified, lists the samples to show.
// Five samples whose two extras are unspecified and alpha leave 5 - 2 = 3 colours, so alphaSample
// is 3 + 1 = 4 and shownSamples is 0, 1, 2, 4.
void TiffSampleForm::readExtraSamples(TIFF* tiff) {
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1 || kinds == nullptr || count == 0 ||
        count >= samplesPerPixel) {
        // Without the tag a sample beyond the colour's is taken for alpha, as libvips and libtiff's
        // RGBA reader take it.
        if (samplesPerPixel == colourSamplesOf(photometric) + 1) {
            alphaSample = samplesPerPixel - 1;
        }
        return;
    }
    const int colours = samplesPerPixel - count;
    bool unspecified = false;
    for (int extra = 0; extra < count; ++extra) {
        if (kinds[extra] == EXTRASAMPLE_UNSPECIFIED) {
            unspecified = true;
        } else if (alphaSample < 0) {
            alphaSample = colours + extra;
        }
    }
    if (!unspecified) {
        return;
    }
    for (int sample = 0; sample < colours; ++sample) {
        shownSamples.push_back(sample);
    }
    // Alpha goes last, since onEngineScale scales the last band as alpha.
    if (alphaSample >= 0) {
        shownSamples.push_back(alphaSample);
    }
}

// Settles the scale of float samples from the tags, or else from a probe of the pixels. It must
// run after readExtraSamples, whose alphaSample and shownSamples it reads.
void TiffSampleForm::judgeFloatScale(TIFF* tiff) {
    if (!floats) {
        return;
    }
    double smin = 0.0;
    double smax = 0.0;
    if (TIFFGetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, &smax) == 1) {
        TIFFGetField(tiff, TIFFTAG_SMINSAMPLEVALUE, &smin);
        // A maximum not above the minimum is ignored, which keeps the range that onEngineScale
        // divides by above zero; the probe is skipped all the same.
        if (smax > smin) {
            nominalMin = smin;
            nominalMax = smax;
        }
        return;
    }
    const bool grey = isGrey(photometric);
    if (!grey && (photometric != PHOTOMETRIC_RGB || alphaSample < 0)) {
        return;
    }
    const std::optional<std::vector<bool>> pastOne = floatSamplesPastOne(tiff);
    // Without a verdict the defaults stand: grey is scaled as 0 to 1, and colour's alpha is taken
    // as 0 to 255 already.
    if (!pastOne) {
        return;
    }
    if (!grey) {
        alphaOnUnit = !(*pastOne)[static_cast<std::size_t>(alphaSample)];
        return;
    }
    bool shownPastOne = false;
    for (std::size_t sample = 0; sample < pastOne->size(); ++sample) {
        // A sample the picture leaves out may hold large numbers, which must not change the scale
        // of the grey.
        const bool shown = shownSamples.empty() ||
                           std::find(shownSamples.begin(), shownSamples.end(), static_cast<int>(sample)) != shownSamples.end();
        shownPastOne = shownPastOne || (shown && (*pastOne)[sample]);
    }
    if (shownPastOne) {
        // libvips' own float grey, 0 to 255.
        nominalMax = 255.0;
    }
}

TiffSampleForm TiffSampleForm::of(TIFF* tiff) {
    TiffSampleForm form;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &form.photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &form.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &form.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &form.samplesPerPixel);
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    form.floats = sampleFormat == SAMPLEFORMAT_IEEEFP;
    form.signedIntegers = sampleFormat == SAMPLEFORMAT_INT;
    form.tiled = TIFFIsTiled(tiff) != 0;
    form.readExtraSamples(tiff);
    form.judgeFloatScale(tiff);
    if (form.photometric == PHOTOMETRIC_YCBCR) {
        // libtiff answers 2 by 2 where the tag is missing, so such a file counts as subsampled
        // despite the field's initial 1 by 1.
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

bool TiffSampleForm::readsAsRgba() const {
    return rawYcbcr() && (subsampling[0] != 1 || subsampling[1] != 1) && !tiled;
}

// loadImage asks this for other formats too, with a default form, whose photometric and floats
// make both tests false.
std::error_code TiffSampleForm::refusal(IoFailure& failure, bool ownRead) const {
    if (rawYcbcr() && (subsampling[0] != 1 || subsampling[1] != 1) && tiled) {
        failure.words = unsupportedTiffWords(RgbaTiff::kLayout);
        return make_error_code(ErrorCode::LoadFailed);
    }
    if (floats && bits == 64 && !ownRead) {
        failure.words = unsupportedTiffWords("64-bit floating-point samples");
        return make_error_code(ErrorCode::LoadFailed);
    }
    return {};
}

vips::VImage TiffSampleForm::shownBands(const vips::VImage& image) const {
    // shownSamples holds positions in the file's pixel, which match the bands only while the
    // reader gave one band per sample.
    if (shownSamples.empty() || image.bands() != samplesPerPixel) {
        return image;
    }
    vips::VImage shown = image.extract_band(shownSamples.front());
    for (std::size_t at = 1; at < shownSamples.size(); ++at) {
        shown = shown.bandjoin(image.extract_band(shownSamples[at]));
    }
    // One band of colour and its alpha are grey whatever libvips named the bands.
    VipsInterpretation interpretation = image.interpretation();
    if (shown.bands() <= 2 && colourSamplesOf(photometric) == 1) {
        const bool sixteen = image.format() == VIPS_FORMAT_USHORT || image.format() == VIPS_FORMAT_SHORT;
        interpretation = sixteen ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W;
    }
    return shown.copy(vips::VImage::option()->set("interpretation", interpretation));
}

std::expected<vips::VImage, std::error_code> TiffSampleForm::shown(const vips::VImage& loaded,
                                                                   IoFailure& failure) const {
    const vips::VImage image = shownBands(loaded);
    if (rawYcbcr()) {
        if (image.bands() < 3 || (image.format() != VIPS_FORMAT_UCHAR && image.format() != VIPS_FORMAT_USHORT)) {
            failure.words = unsupportedTiffWords("YCbCr of other than 8 or 16-bit samples");
            return std::unexpected(make_error_code(ErrorCode::LoadFailed));
        }
        return asRgb(image);
    }
    // The decoded format is tested as well as the tag, so an image a reader gave as integers is
    // not scaled as float.
    if (floats && vips_band_format_isfloat(image.format()) && (isGrey(photometric) || photometric == PHOTOMETRIC_RGB)) {
        return onEngineScale(image);
    }
    if (signedIntegers && vips_band_format_isint(image.format()) && !vips_band_format_isuint(image.format())) {
        return asUnsigned(image);
    }
    return image;
}

// The cast clips and does not shift: a 16-bit -5 becomes 0, and 20000 stays 20000, now out of
// 65535. The interpretation changes with it, since sRGB and B_W stand for a range up to 255 in
// libvips.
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
    // With full at 255, chroma is 256 / 2 - 1 = 127. Under reference 0, 255, 128, 255, 128, 255
    // and coefficients 0.299, 0.587, 0.114, the sample Y 100, Cb 128, Cr 228 gives cr 100, so r is
    // 100 + 100 * 1.402 = 240.2, b is 100 and g is (100 - 11.4 - 71.82) / 0.587 = 28.6: stored as
    // 240, 29, 100.
    const VipsBandFormat format = image.format();
    const double full = maxValueFor(format);
    const double chroma = (full + 1.0) / 2.0 - 1.0;
    // Equal black and white would divide by zero, so they count as a span of 1.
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
    // Green is what red and blue leave of the luma, so both are computed first and used here
    // unrounded and unclipped.
    const vips::VImage g = (y - b * blue - r * red) / green;
    vips::VImage rgb = r.bandjoin(g).bandjoin(b);
    if (image.bands() > 3) {
        rgb = rgb.bandjoin(samples.extract_band(3, vips::VImage::option()->set("n", image.bands() - 3)));
    }
    // rint comes before the cast, which would cut fractions off; the cast also clips what falls
    // outside the format.
    return rgb.rint().cast(format).copy(vips::VImage::option()->set(
        "interpretation", format == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB));
}

// Maps each band as (value - low) * factor. Grey stated as -1 to 1 has range 2 and factor 127.5,
// so the offset is 127.5 and -1, 0, 1 become 0, 127.5, 255. Colour stated as 0 to 65535 is divided
// by 65535, and its alpha is multiplied by 255 / 65535.
vips::VImage TiffSampleForm::onEngineScale(const vips::VImage& image) const {
    const bool grey = isGrey(photometric);
    // Colour that states no range, with no alpha found to run 0 to 1, is taken to be on the
    // engine's scale already.
    if (!nominalMax && !grey && !alphaOnUnit) {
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
    // Grey whose samples ran past 1 ends here: its range of 255 gives a factor of 255 / 255 = 1.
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
