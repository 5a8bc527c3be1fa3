/*
 * Mirrors an image through libvips and describes that operation as an action with one option, its
 * direction. The option map becomes a direction in create, perform hands the image to one of two
 * free functions, and params turns the direction back into a map that create can read. The free
 * functions turn libvips exceptions into error codes, and perform logs a failure before passing it
 * on.
 */
#include "pelmor/image/actions/flipAction.hpp"

#include <vector>

#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

const std::vector<ParamMeta>& flipParams() {
    static const std::vector<ParamMeta> list{
        param("direction", std::string("horizontal"), enumNames<FlipDirection>()),
    };
    return list;
}

}  // namespace

FlipAction::FlipAction(FlipDirection direction) : direction_(direction) {}

FlipAction::~FlipAction() = default;

std::expected<std::unique_ptr<Action>, std::error_code> FlipAction::create(const ParamMap& params) {
    // An unknown name falls back to Horizontal, while a missing key or a value that is not a
    // string throws from at or std::get.
    const auto direction = enumFromName<FlipDirection>(std::get<std::string>(params.at("direction")));
    return std::make_unique<FlipAction>(direction.value_or(FlipDirection::Horizontal));
}

ActionMeta FlipAction::actionMeta() {
    return ActionMeta{"Flip", flipParams(), "flip", "mirror the image horizontally or vertically",
                      "Transform"};
}

ParamMap FlipAction::params() {
    return ParamMap{{"direction", std::string(enumName(direction_))}};
}

// A mirror left to right keeps every line where it is; top to bottom reads the last line first.
bool FlipAction::streams(const ImageShape&) const { return direction_ == FlipDirection::Horizontal; }

std::optional<ImageShape> FlipAction::turnedShape(const ImageShape& input) const { return input; }

std::error_code FlipAction::perform(vips::VImage& image) {
    const std::error_code error =
        direction_ == FlipDirection::Horizontal ? flipHorizontal(image) : flipVertical(image);
    if (error) {
        TRELLIN_LOG_ERROR << "FlipAction::perform: direction="
                          << enumName(direction_) << ": "
                          << error.message();
    }
    return error;
}

std::error_code flipHorizontal(vips::VImage& image) {
    try {
        // The assignment happens only once flip has returned, so an exception leaves the caller's
        // image as it was.
        image = image.flip(VIPS_DIRECTION_HORIZONTAL);
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

std::error_code flipVertical(vips::VImage& image) {
    try {
        image = image.flip(VIPS_DIRECTION_VERTICAL);
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

}  // namespace pelmor::image
