/*
 * Declares the crop step, whose rectangle stays in the units it was entered in until an image is
 * known.
 */
#pragma once

#include <expected>
#include <memory>
#include <system_error>

#include "pelmor/image/actions/builtinAction.hpp"

namespace pelmor::image {

// "Crop": cut out a rectangle given in pixels or percent of the image.
class CropAction : public BuiltinAction<CropAction> {
public:
    CropAction(Unit positionUnit, Unit dimensionsUnit, double x, double y, double width,
               double height);
    ~CropAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    // Applies to x_ and y_ together; dimensionsUnit_ does the same for width_ and height_.
    Unit positionUnit_;
    Unit dimensionsUnit_;
    // The four numbers are doubles so that whole pixels and fractional percentages fit the same
    // fields.
    double x_;
    double y_;
    double width_;
    double height_;
};

}  // namespace pelmor::image
