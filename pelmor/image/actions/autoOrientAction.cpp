/*
 * Turns an image upright through libvips' autorot, as a pipeline action without settings. Two
 * queries work from the input's shape alone, before pixels are read: whether its rows can be taken
 * in order, and what size comes out. The turn itself is done by autoOrientImage, which converts a
 * libvips exception into an error code that perform logs and returns.
 */
#include "pelmor/image/actions/autoOrientAction.hpp"

#include <utility>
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

// Upright and mirrored left to right keep every line in place; the other orientations turn the
// image or read it from the bottom.
bool AutoOrientAction::streams(const ImageShape& input) const {
    return input.orientation == 1 || input.orientation == 2;
}

// Orientations 5 to 8 lie on their side.
std::optional<ImageShape> AutoOrientAction::turnedShape(const ImageShape& input) const {
    // The result is marked upright so that the next step does not count the turn twice: 4000 x
    // 3000 with orientation 6 becomes 3000 x 4000 with orientation 1.
    ImageShape result{input.width, input.height, 1};
    if (input.orientation >= 5 && input.orientation <= 8) {
        std::swap(result.width, result.height);
    }
    return result;
}

std::error_code AutoOrientAction::perform(vips::VImage& image) {
    const std::error_code error = autoOrientImage(image);
    if (error) {
        TRELLIN_LOG_ERROR << "AutoOrientAction::perform: " << error.message();
    }
    return error;
}

std::error_code autoOrientImage(vips::VImage& image) {
    try {
        // The assignment happens only once autorot has returned, so a throw leaves the caller's
        // image as it was.
        image = image.autorot();
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

}  // namespace pelmor::image
