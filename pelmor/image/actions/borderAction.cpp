/*
 * Frames an image by enlarging its canvas and filling the new strips with one colour. The side
 * widths and the colour go from the parameter map through create into the object, and perform
 * hands them to addBorder, which works out the new size and leaves the filling to
 * embedWithBackground. A libvips exception becomes an error code in addBorder, and perform logs
 * that code together with the settings.
 */
#include "pelmor/image/actions/borderAction.hpp"

#include <vector>

#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/actions/background.hpp"
#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

const std::vector<ParamMeta>& borderParams() {
    static const std::vector<ParamMeta> list = [] {
        std::vector<ParamMeta> params;
        params.push_back(makeSideParam("left"));
        params.push_back(makeSideParam("top"));
        params.push_back(makeSideParam("right"));
        params.push_back(makeSideParam("bottom"));
        params.push_back(param("color", std::string("#FFFFFF"), ColorOptions{}));
        return params;
    }();
    return list;
}

}  // namespace

// Gives the sides one default and one set of limits, so they differ by name alone.
ParamMeta makeSideParam(std::string name) {
    return param(std::move(name), 20, IntRange{0, 100000, std::nullopt}).unit(Unit::Pixels).group("sides");
}

BorderAction::BorderAction(int left, int top, int right, int bottom, Color color)
    : left_(left), top_(top), right_(right), bottom_(bottom), color_(color) {}

BorderAction::~BorderAction() = default;

std::expected<std::unique_ptr<Action>, std::error_code> BorderAction::create(const ParamMap& params) {
    // Text that does not parse as a colour does not make create fail; a default-constructed Color
    // is used instead.
    const Color color = parseColor(std::get<std::string>(params.at("color"))).value_or(Color{});
    const int left = std::get<int>(params.at("left"));
    const int top = std::get<int>(params.at("top"));
    const int right = std::get<int>(params.at("right"));
    const int bottom = std::get<int>(params.at("bottom"));
    return std::make_unique<BorderAction>(left, top, right, bottom, color);
}

ActionMeta BorderAction::actionMeta() {
    return ActionMeta{"Add Border", borderParams(), "border", "frame the image in a solid color",
                      "Transform"};
}

// The colour goes out as text because create expects a string under that key.
ParamMap BorderAction::params() {
    return ParamMap{{"left", left_},
                    {"top", top_},
                    {"right", right_},
                    {"bottom", bottom_},
                    {"color", formatColor(color_)}};
}

std::error_code BorderAction::perform(vips::VImage& image) {
    const std::error_code error = addBorder(image, left_, top_, right_, bottom_, color_);
    if (error) {
        TRELLIN_LOG_ERROR << "BorderAction::perform: left=" << left_ << " top=" << top_
                          << " right=" << right_ << " bottom=" << bottom_
                          << " color=" << formatColor(color_) << ": " << error.message();
    }
    return error;
}

std::error_code addBorder(vips::VImage& image, int left, int top, int right, int bottom,
                          const Color& color) {
    // Direct callers are not bound by the parameter range, so a negative width such as -5 counts
    // as 0 and cannot crop the image.
    left = left < 1 ? 0 : left;
    top = top < 1 ? 0 : top;
    right = right < 1 ? 0 : right;
    bottom = bottom < 1 ? 0 : bottom;
    try {
        // An 800 x 600 image with 20 on each side gets an 840 x 640 canvas and sits at (20, 20).
        const int width = image.width() + left + right;
        const int height = image.height() + top + bottom;
        // With no side to add, the image stays untouched; a translucent colour does not even give
        // it an alpha band.
        if (width == image.width() && height == image.height()) {
            return {};
        }
        // Working on a second handle keeps the caller's image unchanged if the embedding throws.
        vips::VImage result = image;
        embedWithBackground(result, left, top, width, height, color);
        image = result;
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

}  // namespace pelmor::image
