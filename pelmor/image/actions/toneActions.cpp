/*
 * Implements the tone and colour actions as thin adapters between a parameter map and the
 * functions of toneOps. For each action, create unpacks the map into a new object, perform hands
 * the stored values to one toneOps function and logs a failure before returning its code, and
 * params gives the values back under the keys create reads. The key strings therefore have to
 * agree in create, actionMeta and params.
 */
#include "pelmor/image/actions/toneActions.hpp"

#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/actions/toneOps.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

// The map is ignored, since this action has no parameters.
std::expected<std::unique_ptr<Action>, std::error_code> GrayscaleAction::create(const ParamMap&) {
    return std::make_unique<GrayscaleAction>();
}

ActionMeta GrayscaleAction::actionMeta() {
    return {"Grayscale", {}, "grayscale", "convert to shades of gray", "Adjust"};
}

ParamMap GrayscaleAction::params() {
    return {};
}

std::error_code GrayscaleAction::perform(vips::VImage& image) {
    const std::error_code error = grayscaleImage(image);
    // A std::error_code tests true when its value is not zero, so a success skips the log and is
    // returned as it is.
    if (error) {
        TRELLIN_LOG_ERROR << "GrayscaleAction::perform: " << error.message();
    }
    return error;
}

BrightnessContrastAction::BrightnessContrastAction(double brightness, double contrast)
    : brightness_(brightness), contrast_(contrast) {}

std::expected<std::unique_ptr<Action>, std::error_code> BrightnessContrastAction::create(
    const ParamMap& params) {
    // std::get does not convert: both entries have to hold a double, and an integer 10 in place of
    // 10.0 throws std::bad_variant_access.
    return std::make_unique<BrightnessContrastAction>(std::get<double>(params.at("brightness")),
                                                      std::get<double>(params.at("contrast")));
}

ActionMeta BrightnessContrastAction::actionMeta() {
    // Built on the first call and reused by later ones. Both defaults are neutral: for 0 and 0,
    // perform passes offset 0 and factor 1, which maps a sample to itself.
    static const std::vector<ParamMeta> list{
        param("brightness", 0.0, DoubleRange{-100.0, 100.0, std::nullopt}),
        param("contrast", 0.0, DoubleRange{-100.0, 100.0, std::nullopt}),
    };
    return {"Brightness & Contrast", list, "contrast", "lighten, darken or adjust tonal contrast",
            "Adjust"};
}

ParamMap BrightnessContrastAction::params() {
    return {{"brightness", brightness_}, {"contrast", contrast_}};
}

std::error_code BrightnessContrastAction::perform(vips::VImage& image) {
    // Brightness -100 to 100 becomes an offset of -127 to 127 on the 8-bit scale, contrast -100 to
    // 100 a factor of 0 to 2. Brightness 50 and contrast 20 give offset 63.5 and factor 1.2, so an
    // 8-bit sample of 100 goes to 1.2 * (100 - 128) + 128 + 63.5 = 157.9 before the cast.
    const std::error_code error =
        adjustBrightnessContrast(image, brightness_ / 100.0 * 127.0, contrast_ / 100.0 + 1.0);
    if (error) {
        TRELLIN_LOG_ERROR << "BrightnessContrastAction::perform: brightness=" << brightness_
                          << " contrast=" << contrast_ << ": " << error.message();
    }
    return error;
}

HueSaturationLightnessAction::HueSaturationLightnessAction(double hue, double saturation,
                                                           double lightness)
    : hue_(hue), saturation_(saturation), lightness_(lightness) {}

std::expected<std::unique_ptr<Action>, std::error_code> HueSaturationLightnessAction::create(
    const ParamMap& params) {
    // All three values are doubles, so a swapped order would compile; it has to follow the
    // constructor.
    return std::make_unique<HueSaturationLightnessAction>(std::get<double>(params.at("hue")),
                                                          std::get<double>(params.at("saturation")),
                                                          std::get<double>(params.at("lightness")));
}

ActionMeta HueSaturationLightnessAction::actionMeta() {
    // Hue is an angle, and -180 to 180 covers the full circle. The other two are relative changes:
    // 0 keeps the channel as it is, -100 scales it to 0.
    static const std::vector<ParamMeta> list{
        param("hue", 0.0, DoubleRange{-180.0, 180.0, std::nullopt}).unit(Unit::Degrees),
        param("saturation", 0.0, DoubleRange{-100.0, 100.0, std::nullopt}),
        param("lightness", 0.0, DoubleRange{-100.0, 100.0, std::nullopt}),
    };
    return {"Hue, Saturation & Lightness", list, "hueSaturation",
            "shift hue and adjust saturation or lightness", "Adjust"};
}

ParamMap HueSaturationLightnessAction::params() {
    return {{"hue", hue_}, {"saturation", saturation_}, {"lightness", lightness_}};
}

std::error_code HueSaturationLightnessAction::perform(vips::VImage& image) {
    // The values go on unscaled, unlike in BrightnessContrastAction::perform:
    // adjustHueSaturationLightness itself turns them into a shift and two factors.
    const std::error_code error =
        adjustHueSaturationLightness(image, hue_, saturation_, lightness_);
    if (error) {
        TRELLIN_LOG_ERROR << "HueSaturationLightnessAction::perform: hue=" << hue_
                          << " saturation=" << saturation_ << " lightness=" << lightness_ << ": "
                          << error.message();
    }
    return error;
}

GammaAction::GammaAction(double gamma) : gamma_(gamma) {}

std::expected<std::unique_ptr<Action>, std::error_code> GammaAction::create(
    const ParamMap& params) {
    return std::make_unique<GammaAction>(std::get<double>(params.at("gamma")));
}

ActionMeta GammaAction::actionMeta() {
    // The lower bound of 0.1 stays clear of 0, which applyGamma refuses together with negative
    // values. The default of 1 is the neutral exponent.
    static const std::vector<ParamMeta> list{
        param("gamma", 1.0, DoubleRange{0.1, 5.0, std::nullopt}),
    };
    return {"Gamma", list, "gamma", "lighten or darken midtones only", "Adjust"};
}

ParamMap GammaAction::params() {
    return {{"gamma", gamma_}};
}

std::error_code GammaAction::perform(vips::VImage& image) {
    const std::error_code error = applyGamma(image, gamma_);
    if (error) {
        TRELLIN_LOG_ERROR << "GammaAction::perform: gamma=" << gamma_ << ": " << error.message();
    }
    return error;
}

AutoLevelsAction::AutoLevelsAction(double clip, bool perChannel)
    : clip_(clip), perChannel_(perChannel) {}

std::expected<std::unique_ptr<Action>, std::error_code> AutoLevelsAction::create(
    const ParamMap& params) {
    return std::make_unique<AutoLevelsAction>(std::get<double>(params.at("clip")),
                                              std::get<bool>(params.at("perChannel")));
}

ActionMeta AutoLevelsAction::actionMeta() {
    // By the contract of autoLevels, clip 0.5 means half a percent of the pixels at each end, or
    // 5000 out of a million.
    static const std::vector<ParamMeta> list{
        param("clip", 0.5, DoubleRange{0.0, 10.0, std::nullopt}).unit(Unit::Percent),
        param("perChannel", false).label("Per channel"),
    };
    return {"Auto Levels", list, "autoLevels", "stretch tones to the full range", "Adjust"};
}

ParamMap AutoLevelsAction::params() {
    return {{"clip", clip_}, {"perChannel", perChannel_}};
}

std::error_code AutoLevelsAction::perform(vips::VImage& image) {
    // autoLevels takes perChannel before clip, the reverse of the constructor. bool and double
    // convert into each other, so a swapped call would compile and, with perChannel false, turn
    // the clip into 0.
    const std::error_code error = autoLevels(image, perChannel_, clip_);
    if (error) {
        TRELLIN_LOG_ERROR << "AutoLevelsAction::perform: clip=" << clip_
                          << " perChannel=" << perChannel_ << ": " << error.message();
    }
    return error;
}

std::expected<std::unique_ptr<Action>, std::error_code> EqualizeAction::create(const ParamMap&) {
    return std::make_unique<EqualizeAction>();
}

ActionMeta EqualizeAction::actionMeta() {
    return {"Equalize", {}, "equalize", "spread tones evenly across the histogram", "Adjust"};
}

ParamMap EqualizeAction::params() {
    // The empty map matches the empty parameter list in actionMeta.
    return {};
}

std::error_code EqualizeAction::perform(vips::VImage& image) {
    const std::error_code error = equalizeImage(image);
    if (error) {
        TRELLIN_LOG_ERROR << "EqualizeAction::perform: " << error.message();
    }
    return error;
}

std::expected<std::unique_ptr<Action>, std::error_code> InvertAction::create(const ParamMap&) {
    return std::make_unique<InvertAction>();
}

ActionMeta InvertAction::actionMeta() {
    return {"Invert", {}, "invert", "produce the photographic negative", "Adjust"};
}

ParamMap InvertAction::params() {
    return {};
}

std::error_code InvertAction::perform(vips::VImage& image) {
    const std::error_code error = invertImage(image);
    if (error) {
        TRELLIN_LOG_ERROR << "InvertAction::perform: " << error.message();
    }
    return error;
}

ThresholdAction::ThresholdAction(double level) : level_(level) {}

std::expected<std::unique_ptr<Action>, std::error_code> ThresholdAction::create(
    const ParamMap& params) {
    return std::make_unique<ThresholdAction>(std::get<double>(params.at("level")));
}

ActionMeta ThresholdAction::actionMeta() {
    // The level is on the 8-bit scale for deeper images too, as thresholdImage rescales it. At the
    // default of 128, an 8-bit grey of 128 turns white and 127 black.
    static const std::vector<ParamMeta> list{
        param("level", 128.0, DoubleRange{0.0, 255.0, std::nullopt}),
    };
    return {"Threshold", list, "threshold", "split into pure black and white", "Adjust"};
}

ParamMap ThresholdAction::params() {
    return {{"level", level_}};
}

std::error_code ThresholdAction::perform(vips::VImage& image) {
    const std::error_code error = thresholdImage(image, level_);
    if (error) {
        TRELLIN_LOG_ERROR << "ThresholdAction::perform: level=" << level_ << ": "
                          << error.message();
    }
    return error;
}

PosterizeAction::PosterizeAction(std::int32_t levels) : levels_(levels) {}

std::expected<std::unique_ptr<Action>, std::error_code> PosterizeAction::create(
    const ParamMap& params) {
    // Read as std::int32_t to match the integer default and the IntRange in actionMeta; std::get
    // would throw on a double.
    return std::make_unique<PosterizeAction>(std::get<std::int32_t>(params.at("levels")));
}

ActionMeta PosterizeAction::actionMeta() {
    // The lower bound of 2 is the smallest count posterizeImage accepts, because it divides by
    // levels - 1.
    static const std::vector<ParamMeta> list{
        param("levels", 8, IntRange{2, 64, std::nullopt}),
    };
    return {"Posterize", list, "posterize", "reduce each channel to a few flat tones", "Adjust"};
}

ParamMap PosterizeAction::params() {
    return {{"levels", levels_}};
}

std::error_code PosterizeAction::perform(vips::VImage& image) {
    const std::error_code error = posterizeImage(image, levels_);
    if (error) {
        TRELLIN_LOG_ERROR << "PosterizeAction::perform: levels=" << levels_ << ": "
                          << error.message();
    }
    return error;
}

SepiaAction::SepiaAction(double strength) : strength_(strength) {}

std::expected<std::unique_ptr<Action>, std::error_code> SepiaAction::create(
    const ParamMap& params) {
    return std::make_unique<SepiaAction>(std::get<double>(params.at("strength")));
}

ActionMeta SepiaAction::actionMeta() {
    // 100 gives pure sepia and 0 none of it; values between them mix the toned and the untoned
    // colours.
    static const std::vector<ParamMeta> list{
        param("strength", 100.0, DoubleRange{0.0, 100.0, std::nullopt}).unit(Unit::Percent),
    };
    return {"Sepia", list, "sepia", "warm the image to an aged brown tone", "Adjust"};
}

ParamMap SepiaAction::params() {
    return {{"strength", strength_}};
}

std::error_code SepiaAction::perform(vips::VImage& image) {
    const std::error_code error = sepiaImage(image, strength_);
    if (error) {
        TRELLIN_LOG_ERROR << "SepiaAction::perform: strength=" << strength_ << ": "
                          << error.message();
    }
    return error;
}

}  // namespace pelmor::image
