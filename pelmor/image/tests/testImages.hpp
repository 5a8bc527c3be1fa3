#pragma once

// Images, actions and the log for the engine's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <vips/vips8>

#include "pelmor/image/action.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/validation.hpp"
#include "testing/processLog.hpp"
#include "testing/tempDir.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image::test {

// An image from samples given row by row, bands side by side, in the band format and
// interpretation asked for.
inline vips::VImage imageFrom(int width, int height, int bands, VipsBandFormat format,
                              VipsInterpretation interpretation, const std::vector<double>& samples) {
    ensureVipsStarted();
    EXPECT_EQ(samples.size(), static_cast<std::size_t>(width * height * bands));
    VipsImage* raw = vips_image_new_from_memory_copy(samples.data(), samples.size() * sizeof(double), width,
                                                     height, bands, VIPS_FORMAT_DOUBLE);
    vips::VImage image(raw, vips::STEAL);
    return image.cast(format).copy(vips::VImage::option()->set("interpretation", interpretation));
}

// Every pixel the given one; 8-bit sRGB unless asked otherwise. Lazy, so large sizes cost
// nothing until pixels are read.
inline vips::VImage solidImage(int width, int height, const std::vector<double>& pixel,
                               VipsBandFormat format = VIPS_FORMAT_UCHAR,
                               VipsInterpretation interpretation = VIPS_INTERPRETATION_sRGB) {
    ensureVipsStarted();
    return vips::VImage::black(width, height)
        .cast(format)
        .new_from_image(pixel)
        .copy(vips::VImage::option()->set("interpretation", interpretation));
}

// An 8-bit sRGB image whose pixel (x, y) holds red x, green y and blue 7, so moves are traceable.
inline vips::VImage coordinateImage(int width, int height) {
    ensureVipsStarted();
    const vips::VImage xy = vips::VImage::xyz(width, height);
    return xy[0]
        .bandjoin(xy[1])
        .bandjoin_const({7.0})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// An 8-bit picture with gradients in every band, so that encoders have real work to do: sRGB,
// or grey for one or two bands; two and four bands carry alpha 200.
inline vips::VImage makeImage(int width, int height, int bands = 3) {
    ensureVipsStarted();
    vips::VImage xy = vips::VImage::xyz(width, height);
    vips::VImage x = xy[0] * (255.0 / std::max(1, width - 1));
    vips::VImage y = xy[1] * (255.0 / std::max(1, height - 1));
    vips::VImage image = x.bandjoin(y).bandjoin((x + y) / 2.0);
    if (bands == 4) {
        image = image.bandjoin_const({200.0});
    } else if (bands == 1) {
        image = x;
    } else if (bands == 2) {
        image = x.bandjoin_const({200.0});
    }
    image = image.cast(VIPS_FORMAT_UCHAR);
    return image.copy(vips::VImage::option()->set(
        "interpretation", bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
}

inline std::filesystem::path writeImage(const std::filesystem::path& path, int width = 16, int height = 12) {
    makeImage(width, height).write_to_file(path.string().c_str());
    return path;
}

inline std::vector<double> pixelAt(const vips::VImage& image, int x, int y) { return image.getpoint(x, y); }

// The action's parameter defaults with some values replaced, validated as a run would.
inline ParamMap paramsWith(const ActionMeta& meta, const ParamMap& overrides = {}) {
    ParamMap params;
    for (const ParamMeta& param : meta.params) {
        params[param.name] = param.defaultValue;
    }
    for (const auto& [name, value] : overrides) {
        params[name] = value;
    }
    return params;
}

// Creates action A from its defaults and the overrides; the map must validate.
template <class A>
std::unique_ptr<Action> makeAction(const ParamMap& overrides = {}) {
    const ParamMap params = paramsWith(A::actionMeta(), overrides);
    EXPECT_FALSE(validateParams(A::actionMeta(), params)) << A::actionMeta().name;
    auto action = A::create(params);
    EXPECT_TRUE(action.has_value());
    return std::move(*action);
}

// Sends the program's log of this test process to a file and reads it back.
class LogCapture {
public:
    static LogCapture& instance() {
        static LogCapture capture;
        return capture;
    }
    std::string text() {
        trellin::flushLogging();
        return testsupport::readFile(file_);
    }

private:
    LogCapture() : file_(testsupport::processLogFile("pelmor-image-test")) {}
    std::filesystem::path file_;
};

}  // namespace pelmor::image::test
