#include "vistral/ui/darkTheme.hpp"

#include "vistral/ui/styles/badgeStyle.hpp"
#include "vistral/ui/styles/cardStyle.hpp"
#include "vistral/ui/styles/checkBoxStyle.hpp"
#include "vistral/ui/styles/comboBoxStyle.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/kbdStyle.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/menuStyle.hpp"
#include "vistral/ui/styles/progressIndicatorStyle.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"
#include "vistral/ui/styles/radioButtonStyle.hpp"
#include "vistral/ui/styles/scrollViewStyle.hpp"
#include "vistral/ui/styles/selectStyle.hpp"
#include "vistral/ui/styles/sidebarStyle.hpp"
#include "vistral/ui/styles/sliderStyle.hpp"
#include "vistral/ui/styles/spinnerStyle.hpp"
#include "vistral/ui/styles/tabViewStyle.hpp"
#include "vistral/ui/styles/tableStyle.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/styles/toastStyle.hpp"
#include "vistral/ui/styles/tooltipStyle.hpp"
#include "vistral/ui/styles/treeViewStyle.hpp"
#include "vistral/ui/styles/windowStyle.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

std::shared_ptr<WindowStyle> DarkTheme::createWindowStyle() {
    return std::make_shared<WindowStyle>(0xff1e1e1e, 0xffdcdcdc, 0xff323232);
}

std::shared_ptr<ProgressIndicatorStyle> DarkTheme::createProgressIndicatorStyle() {
    return std::make_shared<ProgressIndicatorStyle>(0xff3c3c3c, 0xff007aff, 0xff505050, 1.0f, 4.0f);
}

std::shared_ptr<PushButtonStyle> DarkTheme::createPushButtonStyle() {
    auto style = std::make_shared<PushButtonStyle>(0xff3c3c3c, 0xffffffff, 0xff555555, Font(), 1.0f, 4.0f, 12.0f, 20.0f, 8.0f);
    style->hoverBackground = 0xff4b4b4b;
    style->pressedBackground = 0xff5a5a5a;
    style->disabledBackground = 0xff2d2d2d;
    style->disabledText = 0xff646464;
    return style;
}

std::shared_ptr<CheckBoxStyle> DarkTheme::createCheckBoxStyle() {
    auto style = std::make_shared<CheckBoxStyle>(0xff2d2d2d, 0xffffffff, 0xffffffff, 0xff555555, 1.0f, 16.0f, 8.0f);
    style->hoverBackground = 0xff3c3c3c;
    style->pressedBackground = 0xff4b4b4b;
    style->disabledBackground = 0xff232323;
    style->disabledText = 0xff646464;
    return style;
}

std::shared_ptr<RadioButtonStyle> DarkTheme::createRadioButtonStyle() {
    auto style = std::make_shared<RadioButtonStyle>(0xff2d2d2d, 0xffffffff, 0xffffffff, 0xff555555, 1.0f, 8.0f, 4.0f, 8.0f);
    style->hoverBackground = 0xff3c3c3c;
    style->pressedBackground = 0xff4b4b4b;
    style->disabledBackground = 0xff232323;
    style->disabledText = 0xff646464;
    return style;
}

std::shared_ptr<TextFieldStyle> DarkTheme::createTextFieldStyle() {
    return std::make_shared<TextFieldStyle>(0xff2d2d2d, 0xffffffff, 0xff0078d7, 0xffffffff, 0xff555555, 0xff0078d7,
                                            1.0f, 2.0f, 4.0f, Font("", 400, 0, 5, 14));
}

std::shared_ptr<SliderStyle> DarkTheme::createSliderStyle() {
    return std::make_shared<SliderStyle>(0xff3c3c3c, 0xff007aff, 0xffc8c8c8, 0xff555555, 0x40000000, 4.0f, 2.0f, 10.0f,
                                         0.5f, 1.0f);
}

std::shared_ptr<SpinnerStyle> DarkTheme::createSpinnerStyle() {
    return std::make_shared<SpinnerStyle>(0xffffffff, 0xff505050, 3.0f, 0xffb4b4b4, Font("", 400, 0, 5, 16));
}

std::shared_ptr<SelectStyle> DarkTheme::createSelectStyle() {
    return std::make_shared<SelectStyle>(0xff2d2d2d, 0xffffffff, 0xff999999, 0xff555555, 0xff3c3c3c, 0xff4b4b4b,
                                         0xff0078d7, 0xff2d2d2d, 0x60000000, 1.0f, 6.0f, 40.0f, 36.0f, 12.0f,
                                         Font("", 400, 0, 5, 14), 20.0f, 8.0f, 8);
}

std::shared_ptr<ComboBoxStyle> DarkTheme::createComboBoxStyle() {
    return std::make_shared<ComboBoxStyle>(0xff2d2d2d, 0xffffffff, 0xff999999, 0xff555555, 0xffffffff, 0xff2d2d2d,
                                           0x60000000, 0xff414141, 0xffffffff, 1.0f, 6.0f, 36.0f, 10.0f,
                                           Font("", 400, 0, 5, 14), 32.0f, 0xff888888, 8);
}

std::shared_ptr<LabelStyle> DarkTheme::createLabelStyle() {
    return std::make_shared<LabelStyle>(0xffc8c8c8, Font("", 400, 0, 5, 13));
}

std::shared_ptr<BadgeStyle> DarkTheme::createBadgeStyle() {
    return std::make_shared<BadgeStyle>(0xffc8c8c8, 0xff1e1e1e, 0x00000000, 0.0f, 4.0f, Font("", 400, 0, 5, 12), 10, 2,
                                        12, 4);
}

std::shared_ptr<KbdStyle> DarkTheme::createKbdStyle() {
    return std::make_shared<KbdStyle>(0xff2d2d2d, 0xffb4b4b4, 0xff555555, 0xff3c3c3c, 4.0f, Font("", 400, 0, 5, 11), 6,
                                      2, 1.0f);
}

std::shared_ptr<ScrollViewStyle> DarkTheme::createScrollViewStyle() {
    return std::make_shared<ScrollViewStyle>(0x14ffffff, 0xc0bbbbbb, 0xe0d8d8d8, 0xffaaaaaa, 8.0f, 4.0f, 20.0f, 2.0f);
}

std::shared_ptr<SidebarStyle> DarkTheme::createSidebarStyle() {
    return std::make_shared<SidebarStyle>(0xff1e1e1e, 0xff3c3c3c, 0xff1e1e1e, 0xff1e1e1e, 0xffffffff, 0xff323232,
                                          0xff3c3c3c, 0xffffffff, 0xff8c8c8c, 0xff3c3c3c, 0xff0078d7, 0xff8c8c8c, 1.0f,
                                          32.0f, 28.0f, 48.0f, 48.0f, 12.0f, 4.0f, 8.0f, 20.0f, 12.0f,
                                          Font("", 400, 0, 5, 14), Font("", 700, 0, 5, 12));
}

std::shared_ptr<TableStyle> DarkTheme::createTableStyle() {
    return std::make_shared<TableStyle>(0xff1e1e1e, 0xff262626, 0xffa0a0a0, 0xff1e1e1e, 0xff232323, 0xff2d2d2d,
                                        0xff373737, 0xffffffff, 0xff3c3c3c, 1.0f, 36.0f, 40.0f, 16.0f,
                                        Font("", 700, 0, 5, 12), Font("", 400, 0, 5, 13));
}

std::shared_ptr<TabViewStyle> DarkTheme::createTabViewStyle() {
    return std::make_shared<TabViewStyle>(0xff1e1e1e, 0xff2d2d2d, 0xff373737, 0xff3c3c3c, 0xffa0a0a0, 0xffffffff,
                                          0xff3c3c3c, 0xff1e1e1e, 0xff3c3c3c, 1.0f, 0xff787878, 0xffffffff, 12.0f,
                                          4.0f, 32.0f, 12.0f, 6.0f, 1.0f, 4.0f, 16.0f, 6.0f, Font("", 400, 0, 5, 13));
}

std::shared_ptr<TreeViewStyle> DarkTheme::createTreeViewStyle() {
    return std::make_shared<TreeViewStyle>(0xff1e1e1e, 0xffffffff, 0xff0078d7, 0xffffffff, 0xff323232, 0xffa0a0a0,
                                           28.0f, 20.0f, 16.0f, 6.0f, 8.0f, 6.0f, Font("", 400, 0, 5, 14));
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
