#include "pelmor/image/actions/rotateAction.hpp"

#include <cmath>
#include <vector>

#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

const std::vector<ParamMeta>& rotateParams() {
    static const std::vector<ParamMeta> list{
        param("degrees", 90.0, DoubleRange{0.0, 360.0, std::nullopt}).unit(Unit::Degrees),
    };
    return list;
}

}  // namespace

RotateAction::RotateAction(double degrees) : degrees_(degrees) {}

RotateAction::~RotateAction() = default;

std::expected<std::unique_ptr<Action>, std::error_code> RotateAction::create(const ParamMap& params) {
    return std::make_unique<RotateAction>(std::get<double>(params.at("degrees")));
}

ActionMeta RotateAction::actionMeta() {
    return ActionMeta{"Rotate", rotateParams(), "rotate-cw", "turn the image clockwise", "Transform"};
}

ParamMap RotateAction::params() { return ParamMap{{"degrees", degrees_}}; }

std::error_code RotateAction::perform(vips::VImage& image) {
    const std::error_code error = rotateImage(image, degrees_);
    if (error) {
        TRELLIN_LOG_ERROR << "RotateAction::perform: degrees=" << degrees_ << ": " << error.message();
    }
    return error;
}

std::error_code rotateImage(vips::VImage& image, double degrees) {
    try {
        // Right angles are exact pixel moves: resampling them would blur the picture and shift
        // it by a fill row or column.
        if (std::isfinite(degrees) && std::fmod(degrees, 90.0) == 0.0) {
            const long quarter = std::lround(degrees / 90.0) % 4;
            const long turns = quarter < 0 ? quarter + 4 : quarter;
            if (turns == 1) {
                image = image.rot(VIPS_ANGLE_D90);
            } else if (turns == 2) {
                image = image.rot(VIPS_ANGLE_D180);
            } else if (turns == 3) {
                image = image.rot(VIPS_ANGLE_D270);
            }
            return {};
        }
        image = image.rotate(degrees);
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

}  // namespace pelmor::image
