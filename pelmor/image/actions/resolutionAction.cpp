/*
 * Records a print resolution in the image header without resampling, so the pixel dimensions stay
 * the same. The value goes from the option map through create to perform, which calls
 * setResolution and logs a failure.
 */
#include "pelmor/image/actions/resolutionAction.hpp"

#include <vector>

#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

const std::vector<ParamMeta>& resolutionParams() {
    static const std::vector<ParamMeta> list{
        param("dpi", 300.0, DoubleRange{1.0, 10000.0, std::nullopt}).label("DPI"),
    };
    return list;
}

}  // namespace

ResolutionAction::ResolutionAction(double dpi) : dpi_(dpi) {}

ResolutionAction::~ResolutionAction() = default;

std::expected<std::unique_ptr<Action>, std::error_code> ResolutionAction::create(const ParamMap& params) {
    // The value must be stored as a real number; an integer makes std::get throw, and a missing
    // key makes at throw. The range above is not checked here.
    return std::make_unique<ResolutionAction>(std::get<double>(params.at("dpi")));
}

ActionMeta ResolutionAction::actionMeta() {
    return ActionMeta{"Set Resolution", resolutionParams(), "resolution", "record a print resolution (DPI)",
                      "Metadata"};
}

ParamMap ResolutionAction::params() { return ParamMap{{"dpi", dpi_}}; }

std::error_code ResolutionAction::perform(vips::VImage& image) {
    const std::error_code error = setResolution(image, dpi_);
    if (error) {
        TRELLIN_LOG_ERROR << "ResolutionAction::perform: dpi=" << dpi_ << ": " << error.message();
    }
    return error;
}

std::error_code setResolution(vips::VImage& image, double dpi) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(dpi > 0.0)) {
        return make_error_code(ErrorCode::OperationFailed);
    }
    try {
        // libvips keeps resolution in pixels per millimetre.
        const double perMillimetre = dpi / 25.4;
        // For 300 dpi both values are about 11.81 pixels per millimetre. The copy shares the
        // pixels and gets its own header, so other holders of the old image keep their resolution.
        image = image.copy(vips::VImage::option()->set("xres", perMillimetre)->set("yres", perMillimetre));
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

}  // namespace pelmor::image
