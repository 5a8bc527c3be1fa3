#pragma once

#include <string>

#include "vistral/ui/application.hpp"

namespace vistral::ui::testing {

// The toolkit application over the real platform half.
class TestApplication : public Application {
public:
    TestApplication() : Application(0, nullptr, std::string("controls tests")) {}
};

}  // namespace vistral::ui::testing
