#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <system_error>

#include "pelmor/image/actions/builtinAction.hpp"

namespace pelmor::image {

// The "Enhance" actions: neighbourhood filters. Blur and sharpen take their strength in pixels
// or in percent of each image's shorter side.

// "Gaussian Blur": soften the image with a Gaussian blur.
class GaussianBlurAction : public BuiltinAction<GaussianBlurAction> {
public:
    GaussianBlurAction(Unit unit, double sigma);
    ~GaussianBlurAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    Unit unit_;
    double sigma_;
};

// "Sharpen": enhance edges and fine detail.
class SharpenAction : public BuiltinAction<SharpenAction> {
public:
    SharpenAction(Unit unit, double sigma);
    ~SharpenAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    Unit unit_;
    double sigma_;
};

// "Noise Reduction": remove speckle with a median filter.
class NoiseReductionAction : public BuiltinAction<NoiseReductionAction> {
public:
    explicit NoiseReductionAction(std::int32_t radius);
    ~NoiseReductionAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    std::int32_t radius_;
};

}  // namespace pelmor::image
