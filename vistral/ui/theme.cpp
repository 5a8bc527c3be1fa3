#include "vistral/ui/theme.hpp"

#include "vistral/ui/darkTheme.hpp"
#include "vistral/ui/styles/cardStyle.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/menuStyle.hpp"
#include "vistral/ui/styles/scrollViewStyle.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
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

std::shared_ptr<TextFieldStyle> Theme::createTextFieldStyle() {
    return std::make_shared<TextFieldStyle>(0xffffffff, 0xff000000, 0xff0078d7, 0xff000000, 0xffb4b4b4, 0xff0078d7,
                                            1.0f, 2.0f, 4.0f, Font("", 400, 0, 5, 14));
}

std::shared_ptr<ScrollViewStyle> Theme::createScrollViewStyle() {
    return std::make_shared<ScrollViewStyle>(0x00000000, 0x80888888, 0xa0888888, 0xc0666666, 8.0f, 4.0f, 20.0f, 2.0f);
}

std::shared_ptr<MenuStyle> Theme::createMenuStyle() {
    return std::make_shared<MenuStyle>(0xffffffff, 0xff000000, 0xff999999, 0xff0078d7, 0xffffffff, 0xffe0e0e0,
                                       0x40000000, 0xff666666, 0xff000000, 0xfff0f0f0, 0xff000000, 0xffe0e0e0,
                                       0xffd0d0d0, 28.0f, 9.0f, 8.0f, 16.0f, 8.0f, 40.0f, 8.0f, 6.0f, 28.0f, 10.0f,
                                       Font("", 400, 0, 5, 13));
}

std::shared_ptr<CardStyle> Theme::createCardStyle() {
    return std::make_shared<CardStyle>(0xffffffff, 0xffe5e5e5, 1.0f, 8.0f, 0xff000000, 0xff737373,
                                       Font("", 700, 0, 5, 16), Font("", 400, 0, 5, 14), 24.0f, 4.0f, 16.0f,
                                       0x1a000000, 1.0f, 2.0f);
}

std::shared_ptr<DialogStyle> Theme::createDialogStyle() {
    return std::make_shared<DialogStyle>(0xffffffff, 0xff000000, 0xffc8c8c8, 1.0f, 0.0f);
}

}  // namespace vistral::ui
