#include "vistral/ui/darkTheme.hpp"

#include "vistral/ui/styles/cardStyle.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/menuStyle.hpp"
#include "vistral/ui/styles/scrollViewStyle.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/styles/windowStyle.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

std::shared_ptr<WindowStyle> DarkTheme::createWindowStyle() {
    return std::make_shared<WindowStyle>(0xff1e1e1e, 0xffdcdcdc, 0xff323232);
}

std::shared_ptr<TextFieldStyle> DarkTheme::createTextFieldStyle() {
    return std::make_shared<TextFieldStyle>(0xff2d2d2d, 0xffffffff, 0xff0078d7, 0xffffffff, 0xff555555, 0xff0078d7,
                                            1.0f, 2.0f, 4.0f, Font("", 400, 0, 5, 14));
}

std::shared_ptr<ScrollViewStyle> DarkTheme::createScrollViewStyle() {
    return std::make_shared<ScrollViewStyle>(0x14ffffff, 0xc0bbbbbb, 0xe0d8d8d8, 0xffaaaaaa, 8.0f, 4.0f, 20.0f, 2.0f);
}

std::shared_ptr<MenuStyle> DarkTheme::createMenuStyle() {
    return std::make_shared<MenuStyle>(0xff282828, 0xffffffff, 0xff646464, 0xff0078d7, 0xffffffff, 0xff3c3c3c,
                                       0x60000000, 0xff8c8c8c, 0xffffffff, 0xff1e1e1e, 0xffc8c8c8, 0xff373737,
                                       0xff414141, 28.0f, 9.0f, 8.0f, 16.0f, 8.0f, 40.0f, 8.0f, 6.0f, 28.0f, 10.0f,
                                       Font("", 400, 0, 5, 13));
}

std::shared_ptr<CardStyle> DarkTheme::createCardStyle() {
    return std::make_shared<CardStyle>(0xff1e1e1e, 0xff3c3c3c, 1.0f, 8.0f, 0xffffffff, 0xffa0a0a0,
                                       Font("", 700, 0, 5, 16), Font("", 400, 0, 5, 14), 24.0f, 4.0f, 16.0f,
                                       0x30000000, 1.0f, 2.0f);
}

std::shared_ptr<DialogStyle> DarkTheme::createDialogStyle() {
    return std::make_shared<DialogStyle>(0xff2d2d2d, 0xffffffff, 0xff555555, 1.0f, 0.0f);
}

}  // namespace vistral::ui
