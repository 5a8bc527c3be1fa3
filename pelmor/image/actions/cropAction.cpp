/*
 * Cuts a rectangle out of an image, with position and size each given in pixels or in percent. The
 * numbers are stored as entered, together with their units, and perform turns them into whole
 * pixels for the image at hand. One action can therefore cut differently sized regions from
 * differently sized images. A rectangle that starts inside the image but reaches past its edge is
 * trimmed, while one that starts outside is an error.
 */
#include "pelmor/image/actions/cropAction.hpp"

#include <algorithm>
#include <cmath>

#include "pelmor/image/actions/geometryOps.hpp"
#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/actions/paramAccess.hpp"
#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

// The lambda lets both parameters of a pair and their unit selector share one list of
// alternatives, so the selector offers just the units that the numbers accept. The pairs are
// independent: a position in percent can go with a size in pixels.
const std::vector<ParamMeta>& cropParams() {
    static const std::vector<ParamMeta> params = [] {
        const std::vector<UnitAlternative> position{
            {Unit::Percent, DoubleRange{0.0, 100.0, std::nullopt}, 0.0}};
        const std::vector<UnitAlternative> size{
            {Unit::Percent, DoubleRange{0.1, 100.0, std::nullopt}, 100.0}};
        return std::vector<ParamMeta>{
            param("x", 0, IntRange{0, 100000, std::nullopt})
                .unit(Unit::Pixels)
                .alternatives(position)
                .group("position"),
            param("y", 0, IntRange{0, 100000, std::nullopt})
                .unit(Unit::Pixels)
                .alternatives(position)
                .group("position"),
            param("positionUnit", std::string{"Pixels"}, unitChoices(Unit::Pixels, position))
                .unitSelector()
                .group("position"),
            param("width", 800, IntRange{1, 100000, std::nullopt})
                .unit(Unit::Pixels)
                .alternatives(size)
                .group("dimensions"),
            param("height", 600, IntRange{1, 100000, std::nullopt})
                .unit(Unit::Pixels)
                .alternatives(size)
                .group("dimensions"),
            param("dimensionsUnit", std::string{"Pixels"}, unitChoices(Unit::Pixels, size))
                .unitSelector()
                .group("dimensions"),
        };
    }();
    return params;
}

// Halves round away from zero: 5 percent of a width of 1010 is 50.5 and becomes 51.
int roundToInt(double value) { return static_cast<int>(std::lround(value)); }

ParamValue asParam(double value, Unit unit) {
    if (unit == Unit::Percent) {
        return value;
    }
    return static_cast<std::int32_t>(std::lround(value));
}

}  // namespace

CropAction::CropAction(Unit positionUnit, Unit dimensionsUnit, double x, double y, double width,
                       double height)
    : positionUnit_(positionUnit), dimensionsUnit_(dimensionsUnit), x_(x), y_(y), width_(width),
      height_(height) {}

// Numbers may arrive as integers for pixels or as doubles for percent, hence paramValueAsDouble
// rather than a std::get of one type. A unit name that is not recognised counts as pixels.
std::expected<std::unique_ptr<Action>, std::error_code> CropAction::create(const ParamMap& params) {
    const auto positionUnit = unitFromName(std::get<std::string>(params.at("positionUnit")));
    const auto dimensionsUnit = unitFromName(std::get<std::string>(params.at("dimensionsUnit")));
    const double x = paramValueAsDouble(params.at("x"));
    const double y = paramValueAsDouble(params.at("y"));
    const double width = paramValueAsDouble(params.at("width"));
    const double height = paramValueAsDouble(params.at("height"));
    return std::make_unique<CropAction>(positionUnit.value_or(Unit::Pixels),
                                        dimensionsUnit.value_or(Unit::Pixels), x, y, width, height);
}

ActionMeta CropAction::actionMeta() {
    return {"Crop", cropParams(), "crop", "cut out a region of the image", "Transform"};
}

ParamMap CropAction::params() {
    return {
        {"x", asParam(x_, positionUnit_)},
        {"y", asParam(y_, positionUnit_)},
        {"positionUnit", std::string{unitName(positionUnit_)}},
        {"width", asParam(width_, dimensionsUnit_)},
        {"height", asParam(height_, dimensionsUnit_)},
        {"dimensionsUnit", std::string{unitName(dimensionsUnit_)}},
    };
}

// In an image of 1000 by 600, x at 10 percent gives 100 and a width of 95 percent gives 950, which
// is then cut to the 900 columns left.
std::error_code CropAction::perform(vips::VImage& image) {
    const int imageWidth = image.width();
    const int imageHeight = image.height();
    const bool percentPosition = positionUnit_ == Unit::Percent;
    const int x = roundToInt(percentPosition ? imageWidth * x_ / 100.0 : x_);
    const int y = roundToInt(percentPosition ? imageHeight * y_ / 100.0 : y_);
    // Pixel positions start at 0, so x equal to the width is already outside; a position of 100
    // percent always ends here. The test also keeps the remaining width and height below at 1 or
    // more.
    if (x >= imageWidth || y >= imageHeight) {
        TRELLIN_LOG_ERROR << "CropAction::perform: x=" << x << " y=" << y
                          << " lies outside the image (" << imageWidth << "x" << imageHeight << ")";
        return ErrorCode::OperationFailed;
    }

    // Percentages of size refer to the whole image, not to the part right of x and below y.
    const bool percentSize = dimensionsUnit_ == Unit::Percent;
    const int width = roundToInt(percentSize ? imageWidth * width_ / 100.0 : width_);
    const int height = roundToInt(percentSize ? imageHeight * height_ / 100.0 : height_);
    // The subtraction cannot overflow the edge, because x and y were checked against the image
    // above.
    const int clampedWidth = std::min(imageWidth - x, width);
    const int clampedHeight = std::min(imageHeight - y, height);
    const std::error_code error = cropImage(image, x, y, clampedWidth, clampedHeight);
    if (error) {
        TRELLIN_LOG_ERROR << "CropAction::perform: x=" << x << " y=" << y << " width=" << clampedWidth
                          << " height=" << clampedHeight << ": " << error.message();
    }
    return error;
}

}  // namespace pelmor::image
