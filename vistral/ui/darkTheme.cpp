#include "vistral/ui/darkTheme.hpp"

#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/windowStyle.hpp"

namespace vistral::ui {

std::shared_ptr<WindowStyle> DarkTheme::createWindowStyle() {
    return std::make_shared<WindowStyle>(0xff1e1e1e, 0xffdcdcdc, 0xff323232);
}

std::shared_ptr<DialogStyle> DarkTheme::createDialogStyle() {
    return std::make_shared<DialogStyle>(0xff2d2d2d, 0xffffffff, 0xff555555, 1.0f, 0.0f);
}

}  // namespace vistral::ui
