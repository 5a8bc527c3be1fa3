/*
 * Declares the action that adds four independently sized strips around an image, along with the
 * free function that does the work on a bare image and the builder of a side's parameter.
 */
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <system_error>

#include <vips/vips8>

#include "pelmor/image/actions/builtinAction.hpp"
#include "pelmor/image/color.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

// Frames the image in a solid colour; each side has its own width in pixels.
class BorderAction : public BuiltinAction<BorderAction> {
public:
    BorderAction(int left, int top, int right, int bottom, Color color);
    ~BorderAction() override;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    // The image's rows keep their order below the top strip, and the fill does not depend on their
    // pixels.
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    int left_;
    int top_;
    int right_;
    int bottom_;
    Color color_;
};

ParamMeta makeSideParam(std::string name);

// Widths below 1 count as 0; on an error the image is left as it was.
std::error_code addBorder(vips::VImage& image, int left, int top, int right, int bottom,
                          const Color& color);

}  // namespace pelmor::image
