#include "vistral/ui/darkTheme.hpp"

#include "vistral/ui/styles/cardStyle.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/toastStyle.hpp"
#include "vistral/ui/styles/tooltipStyle.hpp"
#include "vistral/ui/styles/windowStyle.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

std::shared_ptr<WindowStyle> DarkTheme::createWindowStyle() {
    return std::make_shared<WindowStyle>(0xff1e1e1e, 0xffdcdcdc, 0xff323232);
}

std::shared_ptr<CardStyle> DarkTheme::createCardStyle() {
    return std::make_shared<CardStyle>(0xff1e1e1e, 0xff3c3c3c, 1.0f, 8.0f, 0xffffffff, 0xffa0a0a0,
                                       Font("", 700, 0, 5, 16), Font("", 400, 0, 5, 14), 24.0f, 4.0f, 16.0f,
                                       0x30000000, 1.0f, 2.0f);
}

std::shared_ptr<DialogStyle> DarkTheme::createDialogStyle() {
    return std::make_shared<DialogStyle>(0xff2d2d2d, 0xffffffff, 0xff555555, 1.0f, 0.0f);
}

std::shared_ptr<ToastStyle> DarkTheme::createToastStyle() {
    return std::make_shared<ToastStyle>(0xff1e1e1e, 0xff3c3c3c, 1.0f, 8.0f, 0xffffffff, 0xffa0a0a0,
                                        Font("", 600, 0, 5, 14), Font("", 400, 0, 5, 13), 16.0f, 4.0f, 12.0f,
                                        356.0f, 10.0f, 16.0f, 0x60000000, 4.0f, 12.0f);
}

std::shared_ptr<TooltipStyle> DarkTheme::createTooltipStyle() {
    return std::make_shared<TooltipStyle>(0xff3c3c3c, 0xffffffff, 0xff555555, 1.0f, 6.0f, 0x60000000, 10.0f, 6.0f,
                                          Font("", 400, 0, 5, 12), 500);
}

}  // namespace vistral::ui
