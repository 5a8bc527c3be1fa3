#include "pelmor/image/actions/autoOrientAction.hpp"

#include <vector>

#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

const std::vector<ParamMeta>& autoOrientParams() {
    static const std::vector<ParamMeta> list;
    return list;
}

}  // namespace

AutoOrientAction::AutoOrientAction() = default;

AutoOrientAction::~AutoOrientAction() = default;

std::expected<std::unique_ptr<Action>, std::error_code> AutoOrientAction::create(const ParamMap&) {
    return std::make_unique<AutoOrientAction>();
}

ActionMeta AutoOrientAction::actionMeta() {
    return ActionMeta{"Auto-orient", autoOrientParams(), "autoOrient",
                      "rotate upright per the camera's EXIF orientation", "Transform"};
}

ParamMap AutoOrientAction::params() { return {}; }

std::error_code AutoOrientAction::perform(vips::VImage& image) {
    const std::error_code error = autoOrientImage(image);
    if (error) {
        TRELLIN_LOG_ERROR << "AutoOrientAction::perform: " << error.message();
    }
    return error;
}

std::error_code autoOrientImage(vips::VImage& image) {
    try {
        image = image.autorot();
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

}  // namespace pelmor::image
