/*
 * Declares ten actions that change tones and colours, each built on BuiltinAction with itself as
 * the template argument. The static create and actionMeta work without an object, while perform,
 * params and streams need one. Values are set in the constructor and only read afterwards, so one
 * object can be applied to a series of images. Eight classes state that they stream, whatever the
 * image shape; AutoLevelsAction and EqualizeAction leave that answer to the base.
 */
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <system_error>

#include "pelmor/image/actions/builtinAction.hpp"

namespace pelmor::image {

// The "Adjust" actions: tones and colours change, the size stays.

// "Grayscale": convert to shades of gray.
class GrayscaleAction : public BuiltinAction<GrayscaleAction> {
public:
    ~GrayscaleAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    // The grey value of a pixel depends on that pixel alone, so the shape of the image does not
    // matter.
    bool streams(const ImageShape&) const override { return true; }

    // The map is there for the signature shared with the other actions; this one reads nothing
    // from it.
    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();
};

// "Brightness & Contrast": lighten, darken or adjust tonal contrast.
class BrightnessContrastAction : public BuiltinAction<BrightnessContrastAction> {
public:
    BrightnessContrastAction(double brightness, double contrast);
    ~BrightnessContrastAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    // -100 to 100, kept unscaled so that params returns what the constructor got; perform maps it
    // to an offset of -127 to 127.
    double brightness_;
    // -100 to 100; perform maps it to a factor of 0 to 2.
    double contrast_;
};

// "Hue, Saturation & Lightness": shift hue and adjust saturation or lightness.
class HueSaturationLightnessAction : public BuiltinAction<HueSaturationLightnessAction> {
public:
    HueSaturationLightnessAction(double hue, double saturation, double lightness);
    ~HueSaturationLightnessAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    // In degrees, -180 to 180 by the range in actionMeta.
    double hue_;
    // Percentage change: -100 scales saturation to 0, 0 keeps it, 100 doubles it up to the
    // channel's maximum.
    double saturation_;
    // Acts in the same way on the V band of HSV.
    double lightness_;
};

// "Gamma": lighten or darken midtones only.
class GammaAction : public BuiltinAction<GammaAction> {
public:
    explicit GammaAction(double gamma);
    ~GammaAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    // Has to be above 0, or applyGamma refuses it and perform returns an error.
    double gamma_;
};

// "Auto Levels": stretch tones to the full range.
class AutoLevelsAction : public BuiltinAction<AutoLevelsAction> {
public:
    AutoLevelsAction(double clip, bool perChannel);
    ~AutoLevelsAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    // Percentage of pixels cut at each end, 0 to 10 by the range in actionMeta.
    double clip_;
    bool perChannel_;
};

// "Equalize": spread tones evenly across the histogram.
class EqualizeAction : public BuiltinAction<EqualizeAction> {
public:
    ~EqualizeAction() override = default;

    // Equalising counts the tones of the whole image before the first output pixel can be made,
    // and the class declares no streams override of its own.
    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();
};

// "Invert": produce the photographic negative.
class InvertAction : public BuiltinAction<InvertAction> {
public:
    ~InvertAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();
};

// "Threshold": split into pure black and white.
class ThresholdAction : public BuiltinAction<ThresholdAction> {
public:
    explicit ThresholdAction(double level);
    ~ThresholdAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    // On the 8-bit scale from 0 to 255, even for a 16-bit image.
    double level_;
};

// "Posterize": reduce each channel to a few flat tones.
class PosterizeAction : public BuiltinAction<PosterizeAction> {
public:
    explicit PosterizeAction(std::int32_t levels);
    ~PosterizeAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    // At least 2, as posterizeImage refuses fewer.
    std::int32_t levels_;
};

// "Sepia": warm the image to an aged brown tone.
class SepiaAction : public BuiltinAction<SepiaAction> {
public:
    explicit SepiaAction(double strength);
    ~SepiaAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    // Percentage of sepia in the mix, 0 to 100; sepiaImage clamps values outside.
    double strength_;
};

}  // namespace pelmor::image
