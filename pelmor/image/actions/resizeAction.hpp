/*
 * Declares the resize action, whose fields are set once by the constructor and only read
 * afterwards.
 */
#pragma once

#include <expected>
#include <memory>
#include <system_error>

#include "pelmor/image/actions/builtinAction.hpp"
#include "pelmor/image/actions/resizeOptions.hpp"

namespace pelmor::image {

// "Resize": fit, fill or stretch the image to a box given in pixels or percent.
class ResizeAction : public BuiltinAction<ResizeAction> {
public:
    ResizeAction(Unit unit, double width, double height, ResizeMode mode, ResizeKernel kernel,
                 bool preventUpscale);
    ~ResizeAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    // Holds for every mode and kernel, whatever the shape.
    bool streams(const ImageShape&) const override { return true; }
    int loadShrink(int width, int height) const override;

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    std::error_code resize(vips::VImage& image) const;

    Unit unit_;
    // Width and height are pixels or percentages depending on unit_, so neither can be read
    // without it. They are double so that fractions of a percent survive.
    double width_;
    double height_;
    ResizeMode mode_;
    ResizeKernel kernel_;
    bool preventUpscale_;
};

}  // namespace pelmor::image
