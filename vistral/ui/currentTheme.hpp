#pragma once

#include "vistral/ui/application.hpp"
#include "vistral/ui/theme.hpp"

namespace vistral::ui {

// The application's current theme; null without an application or theme. Widgets made without a
// style, and widgets told of a theme change, fetch theirs from it.
inline Theme* currentTheme() {
    Application* app = Application::instance();
    return app ? app->theme().get() : nullptr;
}

}  // namespace vistral::ui
