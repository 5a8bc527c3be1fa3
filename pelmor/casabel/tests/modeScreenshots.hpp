#pragma once

#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "pelmor/casabel/widgets/palette.hpp"
#include "testing/screenshot.hpp"
#include "vistral/gfx/image.hpp"

namespace pelmor::casabel::test {

// Photographs a demo on a virtual display in the light mode, then in the dark one, and hands each
// picture to `check` with the palette of its mode.
inline void forEachModeScreenshot(const std::string& script, const std::string& demo,
                                  const std::function<void(const Palette&, const vistral::gfx::Image&)>& check) {
    for (const auto& [mode, palette] : {std::pair{"light", lightPalette()}, std::pair{"dark", darkPalette()}}) {
        SCOPED_TRACE(mode);
        const auto image = testsupport::screenshot(script, demo, mode);
        ASSERT_TRUE(image.isValid());
        check(palette, *image.gfxImage());
    }
}

}  // namespace pelmor::casabel::test
