#include "vistral/ui/theme.hpp"

#include "vistral/ui/styles/windowStyle.hpp"

namespace vistral::ui {

std::shared_ptr<WindowStyle> Theme::windowStyle() {
    if (!windowStyle_) windowStyle_ = createWindowStyle();
    return windowStyle_;
}

std::shared_ptr<WindowStyle> Theme::createWindowStyle() { return std::make_shared<WindowStyle>(0xffffffffu); }

}  // namespace vistral::ui
