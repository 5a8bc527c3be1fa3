#pragma once

#include "vistral/ui/theme.hpp"

namespace vistral::ui {

// The dark look: the light theme's factories, built from the dark values.
class DarkTheme : public Theme {
protected:
    const ThemeValues& values() const override;
};

}  // namespace vistral::ui
