/*
 * Turns an image clockwise, with a separate path for multiples of 90 degrees. quarterTurns makes
 * that distinction for streams, turnedShape and rotateImage alike, so what the action announces
 * about itself agrees with what it does to the pixels. Other angles go through libvips resampling.
 */
#include "pelmor/image/actions/rotateAction.hpp"

#include <cmath>
#include <utility>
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

// Clockwise quarter turns (0 to 3) for a right angle, none for any other angle.
std::optional<long> quarterTurns(double degrees) {
    if (!std::isfinite(degrees) || std::fmod(degrees, 90.0) != 0.0) {
        return std::nullopt;
    }
    // The remainder folds full circles away: 360 gives 4 and then 0, 450 gives 5 and then 1. A
    // negative angle leaves a negative remainder, so -90 gives -1 and is returned as 3.
    const long quarter = std::lround(degrees / 90.0) % 4;
    return quarter < 0 ? quarter + 4 : quarter;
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

// An empty optional never equals 0, so this is true only for full turns, where the image is left
// as it is.
bool RotateAction::streams(const ImageShape&) const { return quarterTurns(degrees_) == 0; }

std::optional<ImageShape> RotateAction::turnedShape(const ImageShape& input) const {
    const auto turns = quarterTurns(degrees_);
    if (!turns) {
        // For other angles the size comes out of the libvips rotation and is not predicted here.
        return std::nullopt;
    }
    ImageShape result = input;
    // One or three quarter turns exchange the sides: 4000x3000 becomes 3000x4000.
    if (*turns % 2 == 1) {
        std::swap(result.width, result.height);
    }
    return result;
}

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
        if (const auto quarters = quarterTurns(degrees)) {
            const long turns = *quarters;
            if (turns == 1) {
                image = image.rot(VIPS_ANGLE_D90);
            } else if (turns == 2) {
                image = image.rot(VIPS_ANGLE_D180);
            } else if (turns == 3) {
                image = image.rot(VIPS_ANGLE_D270);
            }
            // Zero turns arrive here with the image untouched, which is a success.
            return {};
        }
        image = image.rotate(degrees);
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

}  // namespace pelmor::image
