/*
 * Implements blur, sharpening and noise reduction as thin actions over the filters in enhanceOps.
 * Blur and sharpening share their parameter layout and keep the strength in the unit it was
 * entered in. perform converts it for each image, so a percentage gives the same relative effect
 * at different sizes. Noise reduction has a plain pixel radius and needs no conversion.
 */
#include "pelmor/image/actions/enhanceActions.hpp"

#include <algorithm>

#include "pelmor/image/actions/enhanceOps.hpp"
#include "pelmor/image/actions/paramBuilder.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

// Builds the parameter pair common to blur and sharpening: the number and the selector of its
// unit. Ranges and defaults differ per action and per unit, so the callers pass them in.
std::vector<ParamMeta> amountParams(double defaultSigma, DoubleRange pixels, DoubleRange percent,
                                    double defaultPercent) {
    const std::vector<UnitAlternative> alternatives{{Unit::Percent, percent, defaultPercent}};
    return {
        param("sigma", defaultSigma, pixels)
            .unit(Unit::Pixels)
            .alternatives(alternatives)
            .label("Amount")
            .group("amount"),
        param("amountUnit", std::string{"Pixels"}, unitChoices(Unit::Pixels, alternatives))
            .group("amount")
            .unitSelector(),
    };
}

// A sigma given in percent is taken of this image's shorter side.
double sigmaInPixels(const vips::VImage& image, Unit unit, double sigma) {
    // For a 4000 by 3000 image, 1 percent gives a sigma of 30 pixels. The range declared for
    // pixels is not applied to this result: 25 percent of the same image gives 750.
    if (unit == Unit::Percent) {
        return std::min(image.height(), image.width()) * sigma / 100.0;
    }
    return sigma;
}

// A unit name that is not recognised counts as pixels; a missing key throws.
Unit readUnit(const ParamMap& params) {
    return unitFromName(std::get<std::string>(params.at("amountUnit"))).value_or(Unit::Pixels);
}

}  // namespace

GaussianBlurAction::GaussianBlurAction(Unit unit, double sigma) : unit_(unit), sigma_(sigma) {}

// Sigma is a double in both units, so it can be read directly without the unit playing a part.
std::expected<std::unique_ptr<Action>, std::error_code> GaussianBlurAction::create(
    const ParamMap& params) {
    const Unit unit = readUnit(params);
    return std::make_unique<GaussianBlurAction>(unit, std::get<double>(params.at("sigma")));
}

ActionMeta GaussianBlurAction::actionMeta() {
    // The list is built once, on the first call. The last argument is the default in percent, the
    // first the one in pixels.
    static const std::vector<ParamMeta> list = amountParams(
        3.0, DoubleRange{0.3, 100.0, std::nullopt}, DoubleRange{0.1, 25.0, std::nullopt}, 1.0);
    return {"Gaussian Blur", list, "blur", "soften the image with a Gaussian blur", "Enhance"};
}

// Returns the sigma as entered with its unit, not the pixel value worked out for some image.
ParamMap GaussianBlurAction::params() {
    return {{"sigma", sigma_}, {"amountUnit", std::string{unitName(unit_)}}};
}

// The converted sigma stays in a local, so the next image starts again from the stored setting.
// The log shows the pixel value, which is what the filter received.
std::error_code GaussianBlurAction::perform(vips::VImage& image) {
    const double sigma = sigmaInPixels(image, unit_, sigma_);
    const std::error_code error = gaussianBlurImage(image, sigma);
    if (error) {
        TRELLIN_LOG_ERROR << "GaussianBlurAction::perform: sigma=" << sigma << ": "
                          << error.message();
    }
    return error;
}

SharpenAction::SharpenAction(Unit unit, double sigma) : unit_(unit), sigma_(sigma) {}

std::expected<std::unique_ptr<Action>, std::error_code> SharpenAction::create(
    const ParamMap& params) {
    const Unit unit = readUnit(params);
    return std::make_unique<SharpenAction>(unit, std::get<double>(params.at("sigma")));
}

// Same layout as the blur but with smaller limits and defaults: 0.5 percent of a shorter side of
// 3000 is a sigma of 15.
ActionMeta SharpenAction::actionMeta() {
    static const std::vector<ParamMeta> list = amountParams(
        1.5, DoubleRange{0.1, 10.0, std::nullopt}, DoubleRange{0.05, 5.0, std::nullopt}, 0.5);
    return {"Sharpen", list, "sharpen", "enhance edges and fine detail", "Enhance"};
}

ParamMap SharpenAction::params() {
    return {{"sigma", sigma_}, {"amountUnit", std::string{unitName(unit_)}}};
}

// Follows the same path as the blur: convert for this image, filter, log a failure and pass it on.
std::error_code SharpenAction::perform(vips::VImage& image) {
    const double sigma = sigmaInPixels(image, unit_, sigma_);
    const std::error_code error = sharpenImage(image, sigma);
    if (error) {
        TRELLIN_LOG_ERROR << "SharpenAction::perform: sigma=" << sigma << ": " << error.message();
    }
    return error;
}

NoiseReductionAction::NoiseReductionAction(std::int32_t radius) : radius_(radius) {}

std::expected<std::unique_ptr<Action>, std::error_code> NoiseReductionAction::create(
    const ParamMap& params) {
    return std::make_unique<NoiseReductionAction>(std::get<std::int32_t>(params.at("radius")));
}

// The radius comes in pixels alone, so there is no unit selector.
ActionMeta NoiseReductionAction::actionMeta() {
    static const std::vector<ParamMeta> list{
        param("radius", 1, IntRange{1, 10, std::nullopt}).unit(Unit::Pixels),
    };
    return {"Noise Reduction", list, "noiseReduction", "remove speckle with a median filter",
            "Enhance"};
}

ParamMap NoiseReductionAction::params() { return {{"radius", radius_}}; }

// medianFilterImage may narrow the window for a small image; the log shows the radius as set.
std::error_code NoiseReductionAction::perform(vips::VImage& image) {
    const std::error_code error = medianFilterImage(image, radius_);
    if (error) {
        TRELLIN_LOG_ERROR << "NoiseReductionAction::perform: radius=" << radius_ << ": "
                          << error.message();
    }
    return error;
}

}  // namespace pelmor::image
