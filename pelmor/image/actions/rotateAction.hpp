/*
 * Declares the clockwise rotation as an action and as a free function; the angle is the action's
 * only state, and its other answers are derived from it.
 */
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <system_error>

#include <vips/vips8>

#include "pelmor/image/actions/builtinAction.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

// Turns the image clockwise by any angle from 0 to 360 degrees.
class RotateAction : public BuiltinAction<RotateAction> {
public:
    explicit RotateAction(double degrees);
    ~RotateAction() override;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape& input) const override;
    // Empty when the angle is not a multiple of 90 degrees.
    std::optional<ImageShape> turnedShape(const ImageShape& input) const override;

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    double degrees_;
};

std::error_code rotateImage(vips::VImage& image, double degrees);

}  // namespace pelmor::image
