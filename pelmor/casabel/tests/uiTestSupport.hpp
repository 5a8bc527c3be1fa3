#pragma once

#include <string>

#include "testing/fonts.hpp"
#include "vistral/gfx/fontStyle.hpp"
#include "vistral/ui/application.hpp"

namespace pelmor::casabel::test {

// The toolkit application on the stand-in layer, with the front end's two fonts registered so
// that text measures the same on every machine.
class TestApplication : public vistral::ui::Application {
public:
    TestApplication() : Application(0, nullptr, std::string("casabel widget tests")) {
        fontRegistry().registerTypefaceFile(testsupport::assetFont("Inter-Variable.ttf"), fontRegistry().uiFamily(),
                                            vistral::gfx::FontStyle(), 0);
        fontRegistry().registerTypefaceFile(testsupport::assetFont("JetBrainsMono-Regular.ttf"), "JetBrainsMono",
                                            vistral::gfx::FontStyle(), 0);
    }
};

}  // namespace pelmor::casabel::test
