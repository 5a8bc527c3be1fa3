#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <system_error>

#include <vips/vips8>

#include "pelmor/image/actions/builtinAction.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

// Turns the image upright by the EXIF orientation the camera recorded, and drops the tag.
class AutoOrientAction : public BuiltinAction<AutoOrientAction> {
public:
    AutoOrientAction();
    ~AutoOrientAction() override;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape& input) const override;
    std::optional<ImageShape> turnedShape(const ImageShape& input) const override;

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();
};

std::error_code autoOrientImage(vips::VImage& image);

}  // namespace pelmor::image
