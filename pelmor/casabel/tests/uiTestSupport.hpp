#pragma once

#include <string>

#include "testing/fonts.hpp"
#include "testing/toolkitApplication.hpp"
#include "vistral/gfx/fontStyle.hpp"
#include "vistral/gfx/typeface.hpp"
#include "vistral/ui/application.hpp"

namespace pelmor::casabel::test {

// Whether the UI family gets its heavier weights as faces of their own.
enum class FontWeights { RegularOnly, All };

// Inter as the UI family at the weights the front end sets its text in (one variable file, moved
// along its weight axis), and JetBrains Mono under the family name the front end asks for, so
// that text measures and draws alike on every machine.
inline void registerFrontEndFonts(vistral::ui::FontRegistry& fonts, FontWeights weights = FontWeights::All) {
    const std::string ui = fonts.uiFamily();
    auto regular = fonts.registerTypefaceFile(testsupport::assetFont("Inter-Variable.ttf"), ui,
                                              vistral::gfx::FontStyle(), 0);
    if (regular && weights == FontWeights::All) {
        for (int weight : {500, 600, 700}) {
            if (auto face = regular->makeWeightClone(static_cast<float>(weight)))
                fonts.registerTypeface(ui, vistral::gfx::FontStyle(weight, 5, 0), std::move(face));
        }
    }
    fonts.registerTypefaceFile(testsupport::assetFont("JetBrainsMono-Regular.ttf"), "JetBrainsMono",
                               vistral::gfx::FontStyle(), 0);
}

// The toolkit application on the stand-in layer, with the front end's fonts.
class TestApplication : public testsupport::ToolkitApplication {
public:
    TestApplication() : ToolkitApplication("casabel widget tests") { registerFrontEndFonts(fontRegistry()); }
};

}  // namespace pelmor::casabel::test
