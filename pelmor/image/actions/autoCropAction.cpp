/*
 * Offers trimImage as a pipeline action with a single setting, which travels from the parameter
 * map through create into the object; perform passes it on and logs a failure before returning it.
 */
#include "pelmor/image/actions/autoCropAction.hpp"

#include "pelmor/image/actions/geometryOps.hpp"
#include "pelmor/image/actions/paramBuilder.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

const std::vector<ParamMeta>& autoCropParams() {
    static const std::vector<ParamMeta> params{
        param("threshold", 10.0, DoubleRange{0.0, 100.0, std::nullopt}).label("Sensitivity"),
    };
    return params;
}

}  // namespace

AutoCropAction::AutoCropAction(double threshold) : threshold_(threshold) {}

std::expected<std::unique_ptr<Action>, std::error_code> AutoCropAction::create(
    const ParamMap& params) {
    // Both at and get throw on a missing key or another type, so the map must already hold a
    // double here.
    return std::make_unique<AutoCropAction>(std::get<double>(params.at("threshold")));
}

ActionMeta AutoCropAction::actionMeta() {
    return {"Auto-Crop", autoCropParams(), "autoCrop", "trim uniform-color borders", "Transform"};
}

// Uses the key that create reads, so the result can build an equal action.
ParamMap AutoCropAction::params() { return {{"threshold", threshold_}}; }

std::error_code AutoCropAction::perform(vips::VImage& image) {
    const std::error_code error = trimImage(image, threshold_);
    if (error) {
        TRELLIN_LOG_ERROR << "AutoCropAction::perform: threshold=" << threshold_ << ": "
                          << error.message();
    }
    return error;
}

}  // namespace pelmor::image
