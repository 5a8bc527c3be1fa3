/*
 * Scales an image to a box given in pixels or percent, keeping its proportions in fit and fill
 * mode and treating each axis separately in stretch mode. Options pass from the map through create
 * into the fields, and params writes them back in a form that create accepts. loadShrink may be
 * asked for a divisor by which the image can be decoded smaller, and its choice has to agree with
 * the scales that resize computes later. perform only adds logging around resize.
 */
#include "pelmor/image/actions/resizeAction.hpp"

#include <algorithm>
#include <cmath>

#include "pelmor/image/actions/geometryOps.hpp"
#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/actions/paramAccess.hpp"
#include "pelmor/image/actions/resizeImage.hpp"
#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

const std::vector<ParamMeta>& resizeParams() {
    static const std::vector<ParamMeta> params = [] {
        // Shared by width, height and the unit selector, so the choices offered by the selector
        // match the units that both sizes accept.
        const std::vector<UnitAlternative> percent{
            {Unit::Percent, DoubleRange{0.1, 1000.0, std::nullopt}, 100.0}};
        return std::vector<ParamMeta>{
            param("mode", std::string{"fit"}, enumNames<ResizeMode>()),
            param("width", 800, IntRange{1, 10000, std::nullopt})
                .unit(Unit::Pixels)
                .alternatives(percent)
                .group("dimensions"),
            param("height", 600, IntRange{1, 10000, std::nullopt})
                .unit(Unit::Pixels)
                .alternatives(percent)
                .group("dimensions"),
            param("dimensionsUnit", std::string{"Pixels"}, unitChoices(Unit::Pixels, percent))
                .unitSelector()
                .group("dimensions"),
            param("resampling", std::string{enumName(ResizeKernel::Lanczos3)},
                  enumNames<ResizeKernel>()),
            param("preventUpscale", false),
        };
    }();
    return params;
}

}  // namespace

ResizeAction::ResizeAction(Unit unit, double width, double height, ResizeMode mode,
                           ResizeKernel kernel, bool preventUpscale)
    : unit_(unit), width_(width), height_(height), mode_(mode), kernel_(kernel),
      preventUpscale_(preventUpscale) {}

std::expected<std::unique_ptr<Action>, std::error_code> ResizeAction::create(const ParamMap& params) {
    const auto mode = enumFromName<ResizeMode>(std::get<std::string>(params.at("mode")));
    const auto kernel = enumFromName<ResizeKernel>(std::get<std::string>(params.at("resampling")));
    const auto unit = unitFromName(std::get<std::string>(params.at("dimensionsUnit")));
    // Pixels arrive as an integer and percentages as a real number; both are held as double from
    // here on.
    const double width = paramValueAsDouble(params.at("width"));
    const double height = paramValueAsDouble(params.at("height"));
    const bool preventUpscale = std::get<bool>(params.at("preventUpscale"));
    return std::make_unique<ResizeAction>(unit.value_or(Unit::Pixels), width, height,
                                          mode.value_or(ResizeMode::Fit),
                                          kernel.value_or(ResizeKernel::Nearest), preventUpscale);
}

ActionMeta ResizeAction::actionMeta() {
    return {"Resize", resizeParams(), "resize", "fit, fill or stretch to bounds", "Transform"};
}

ParamMap ResizeAction::params() {
    ParamMap map;
    // The type of the value follows the unit: 50 percent is stored as the real 50.0, and 800
    // pixels as the integer 800, matching the range declared for each.
    if (unit_ == Unit::Percent) {
        map["width"] = width_;
        map["height"] = height_;
    } else {
        map["width"] = static_cast<std::int32_t>(std::lround(width_));
        map["height"] = static_cast<std::int32_t>(std::lround(height_));
    }
    map["dimensionsUnit"] = std::string{unitName(unit_)};
    map["mode"] = std::string{enumName(mode_)};
    map["resampling"] = std::string{enumName(kernel_)};
    map["preventUpscale"] = preventUpscale_;
    return map;
}

std::error_code ResizeAction::perform(vips::VImage& image) {
    const std::error_code error = resize(image);
    if (error) {
        TRELLIN_LOG_ERROR << "ResizeAction::perform: mode=" << enumName(mode_) << " width=" << width_
                          << " height=" << height_ << ": " << error.message();
    }
    return error;
}

int ResizeAction::loadShrink(int width, int height) const {
    // A percentage is of the image as it arrives, and nearest-neighbour sampling must see the
    // original pixels, so both take the full decode.
    if (unit_ != Unit::Pixels || kernel_ == ResizeKernel::Nearest || width <= 0 || height <= 0) {
        return 1;
    }
    const double scaleX = width_ / width;
    const double scaleY = height_ / height;
    // The scale actually applied along the axis that is reduced least.
    const double scale = mode_ == ResizeMode::Fit ? std::min(scaleX, scaleY) : std::max(scaleX, scaleY);
    // Largest divisor first. For 4000x3000 fitted into 800x600 the scale is 0.2: 8 gives 1.6 and
    // is refused, 4 gives 0.8 and divides both sides, so the image is decoded at 1000x750 and
    // still has to shrink by 0.8. An enlargement has a scale above 1 and passes for no divisor.
    for (int shrink : {8, 4, 2}) {
        // The decoded image must stay at least as large as the result, and an exact divisor keeps
        // every later size computation identical to the one on the full image.
        if (shrink * scale <= 1.0 && width % shrink == 0 && height % shrink == 0) {
            return shrink;
        }
    }
    return 1;
}

std::error_code ResizeAction::resize(vips::VImage& image) const {
    const int imageWidth = image.width();
    const int imageHeight = image.height();
    const bool percent = unit_ == Unit::Percent;
    // In percent mode 50 of a 4000 pixel width gives a target of 2000, and so a scale of 0.5
    // whatever the image size.
    const double targetWidth = percent ? static_cast<double>(imageWidth) * width_ / 100.0 : width_;
    const double targetHeight =
        percent ? static_cast<double>(imageHeight) * height_ / 100.0 : height_;
    double scaleX = targetWidth / imageWidth;
    double scaleY = targetHeight / imageHeight;
    const int kernel = static_cast<int>(kernel_);

    switch (mode_) {
        case ResizeMode::Fit: {
            // The smaller scale keeps both sides inside the box: 4000x3000 into 800x800 has scales
            // 0.2 and 0.267, and 0.2 gives 800x600.
            double scale = scaleY < scaleX ? scaleY : scaleX;
            if (preventUpscale_ && scale > 1.0) {
                scale = 1.0;
            }
            return resizeImage(image, kernel, scale, scale);
        }
        case ResizeMode::Fill: {
            // The larger scale covers the box and leaves an overhang on one axis: 4000x3000 into
            // 800x800 becomes about 1067x800, and the crop below cuts the width to 800.
            double scale = scaleY > scaleX ? scaleY : scaleX;
            if (preventUpscale_ && scale > 1.0) {
                scale = 1.0;
            }
            if (const std::error_code error = resizeImage(image, kernel, scale, scale)) {
                return error;
            }
            // The crop region must not exceed the image. The scaled image can be smaller than the
            // target when upscaling is prevented: 500x400 for a box of 800x600 stays 500x400, and
            // the crop then takes all of it.
            const int width = std::min(image.width(), static_cast<int>(std::lround(targetWidth)));
            const int height = std::min(image.height(), static_cast<int>(std::lround(targetHeight)));
            return centerCropImage(image, width, height);
        }
        case ResizeMode::Stretch:
            // Each axis is capped on its own, so one may shrink while the other keeps its size.
            if (preventUpscale_) {
                scaleX = std::min(scaleX, 1.0);
                scaleY = std::min(scaleY, 1.0);
            }
            return resizeImage(image, kernel, scaleX, scaleY);
    }
    // Reached only if mode_ holds a value outside the enumerators.
    return ErrorCode::OperationFailed;
}

}  // namespace pelmor::image
