/*
 * Supplies one shared set of dark values, built on first use.
 */
#include "vistral/ui/darkTheme.hpp"

#include "vistral/ui/themeValues.hpp"

namespace vistral::ui {

const ThemeValues& DarkTheme::values() const {
    static const ThemeValues dark = darkThemeValues();
    return dark;
}

}  // namespace vistral::ui
