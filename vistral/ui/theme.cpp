#include "vistral/ui/theme.hpp"

#include "vistral/ui/darkTheme.hpp"
#include "vistral/ui/styles/cardStyle.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/menuStyle.hpp"
#include "vistral/ui/styles/toastStyle.hpp"
#include "vistral/ui/styles/tooltipStyle.hpp"
#include "vistral/ui/styles/windowStyle.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

Theme::~Theme() = default;

std::shared_ptr<Theme> Theme::light() {
    static const std::shared_ptr<Theme> theme = std::make_shared<Theme>();
    return theme;
}

std::shared_ptr<Theme> Theme::dark() {
    static const std::shared_ptr<Theme> theme = std::make_shared<DarkTheme>();
    return theme;
}

std::shared_ptr<WindowStyle> Theme::createWindowStyle() {
    return std::make_shared<WindowStyle>(0xffffffff, 0xffdcdcdc, 0xff323232);
}

std::shared_ptr<MenuStyle> Theme::createMenuStyle() { return std::make_shared<MenuStyle>(); }

std::shared_ptr<CardStyle> Theme::createCardStyle() {
    return std::make_shared<CardStyle>(0xffffffff, 0xffe5e5e5, 1.0f, 8.0f, 0xff000000, 0xff737373,
                                       Font("", 700, 0, 5, 16), Font("", 400, 0, 5, 14), 24.0f, 4.0f, 16.0f,
                                       0x1a000000, 1.0f, 2.0f);
}

std::shared_ptr<DialogStyle> Theme::createDialogStyle() {
    return std::make_shared<DialogStyle>(0xffffffff, 0xff000000, 0xffc8c8c8, 1.0f, 0.0f);
}

std::shared_ptr<ToastStyle> Theme::createToastStyle() {
    return std::make_shared<ToastStyle>(0xffffffff, 0xffe2e2e2, 1.0f, 8.0f, 0xff111111, 0xff555555,
                                        Font("", 600, 0, 5, 14), Font("", 400, 0, 5, 13), 16.0f, 4.0f, 12.0f,
                                        356.0f, 10.0f, 16.0f, 0x33000000, 4.0f, 12.0f);
}

std::shared_ptr<TooltipStyle> Theme::createTooltipStyle() {
    return std::make_shared<TooltipStyle>(0xff303030, 0xffffffff, 0x00000000, 0.0f, 6.0f, 0x40000000, 10.0f, 6.0f,
                                          Font("", 400, 0, 5, 12), 500);
}

}  // namespace vistral::ui
