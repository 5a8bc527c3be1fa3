/*
 * Fits an image onto a canvas of fixed size by passing four stored settings to canvasImage. A
 * parameter map becomes an action through create, and params() gives back a map with the same
 * keys. perform reads the settings without changing them, so one action can be applied to image
 * after image.
 */
#include "pelmor/image/actions/canvasAction.hpp"

#include "pelmor/image/actions/geometryOps.hpp"
#include "pelmor/image/actions/paramBuilder.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The names must match the keys that create reads and params() writes.
const std::vector<ParamMeta>& canvasParams() {
    static const std::vector<ParamMeta> params{
        param("width", 1000, IntRange{1, 100000, std::nullopt}).unit(Unit::Pixels).group("size"),
        param("height", 1000, IntRange{1, 100000, std::nullopt}).unit(Unit::Pixels).group("size"),
        param("anchor", std::string{"Center"}, enumNames<Anchor>()),
        param("background", std::string{"#FFFFFF"}, ColorOptions{}),
    };
    return params;
}

}  // namespace

CanvasAction::CanvasAction(std::int32_t width, std::int32_t height, Anchor anchor,
                           const Color& background)
    : width_(width), height_(height), anchor_(anchor), background_(background) {}

// Expects a complete map: a missing key or a value of another type throws instead of coming back
// as an error code. Texts that do not parse are replaced below, so the result holds an action
// whenever create returns.
std::expected<std::unique_ptr<Action>, std::error_code> CanvasAction::create(const ParamMap& params) {
    const auto anchor = enumFromName<Anchor>(std::get<std::string>(params.at("anchor")));
    const auto background = parseColor(std::get<std::string>(params.at("background")));
    const std::int32_t width = std::get<std::int32_t>(params.at("width"));
    const std::int32_t height = std::get<std::int32_t>(params.at("height"));
    // An unvalidated colour text falls back to the default white.
    return std::make_unique<CanvasAction>(width, height, anchor.value_or(Anchor::TopLeft),
                                          background.value_or(Color{255.0, 255.0, 255.0, 255.0}));
}

ActionMeta CanvasAction::actionMeta() {
    return {"Canvas", canvasParams(), "canvas", "pad or trim to an exact canvas size", "Transform"};
}

// Anchor and colour go back to text, the form in which create reads them.
ParamMap CanvasAction::params() {
    return {
        {"width", width_},
        {"height", height_},
        {"anchor", std::string{enumName(anchor_)}},
        {"background", formatColor(background_)},
    };
}

// The error from canvasImage is logged with the settings that led to it and then passed on
// unchanged.
std::error_code CanvasAction::perform(vips::VImage& image) {
    const std::error_code error = canvasImage(image, width_, height_, anchor_, background_);
    if (error) {
        TRELLIN_LOG_ERROR << "CanvasAction::perform: width=" << width_ << " height=" << height_
                          << " anchor=" << enumName(anchor_)
                          << " background=" << formatColor(background_) << ": " << error.message();
    }
    return error;
}

}  // namespace pelmor::image
