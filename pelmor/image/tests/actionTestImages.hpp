#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>
#include <vips/vips8>

#include "pelmor/image/action.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/validation.hpp"

namespace pelmor::image::testing {

// An image from samples given row by row, bands side by side, in the band format and
// interpretation asked for.
inline vips::VImage imageFrom(int width, int height, int bands, VipsBandFormat format,
                              VipsInterpretation interpretation,
                              const std::vector<double>& samples) {
    ensureVipsStarted();
    EXPECT_EQ(samples.size(), static_cast<std::size_t>(width * height * bands));
    VipsImage* raw = vips_image_new_from_memory_copy(
        samples.data(), samples.size() * sizeof(double), width, height, bands, VIPS_FORMAT_DOUBLE);
    vips::VImage image(raw, vips::STEAL);
    return image.cast(format).copy(vips::VImage::option()->set("interpretation", interpretation));
}

// Every pixel the same; lazy, so large sizes cost nothing until pixels are read.
inline vips::VImage solidImage(int width, int height, VipsBandFormat format,
                               VipsInterpretation interpretation,
                               const std::vector<double>& pixel) {
    ensureVipsStarted();
    return vips::VImage::black(width, height)
        .cast(format)
        .new_from_image(pixel)
        .copy(vips::VImage::option()->set("interpretation", interpretation));
}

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

}  // namespace pelmor::image::testing
