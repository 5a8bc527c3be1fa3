#include "vistral/ui/theme.hpp"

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

std::shared_ptr<ProgressIndicatorStyle> Theme::createProgressIndicatorStyle() {
    return std::make_shared<ProgressIndicatorStyle>(0xffdcdcdc, 0xff007aff, 0xffb4b4b4, 1.0f, 4.0f);
}

std::shared_ptr<PushButtonStyle> Theme::createPushButtonStyle() {
    auto style = std::make_shared<PushButtonStyle>(0xfff0f0f0, 0xff000000, 0xffb4b4b4, Font(), 1.0f, 4.0f, 12.0f, 20.0f, 8.0f);
    style->hoverBackground = 0xffdcdcdc;
    style->pressedBackground = 0xffc8c8c8;
    style->disabledBackground = 0xfffafafa;
    style->disabledText = 0xffa0a0a0;
    return style;
}

std::shared_ptr<CheckBoxStyle> Theme::createCheckBoxStyle() {
    auto style = std::make_shared<CheckBoxStyle>(0xffffffff, 0xff000000, 0xff000000, 0xffb4b4b4, 1.0f, 16.0f, 8.0f);
    style->hoverBackground = 0xfff0f0f0;
    style->pressedBackground = 0xffdcdcdc;
    style->disabledBackground = 0xfffafafa;
    style->disabledText = 0xffa0a0a0;
    return style;
}

std::shared_ptr<RadioButtonStyle> Theme::createRadioButtonStyle() {
    auto style = std::make_shared<RadioButtonStyle>(0xffffffff, 0xff000000, 0xff000000, 0xffb4b4b4, 1.0f, 8.0f, 4.0f, 8.0f);
    style->hoverBackground = 0xfff0f0f0;
    style->pressedBackground = 0xffdcdcdc;
    style->disabledBackground = 0xfffafafa;
    style->disabledText = 0xffa0a0a0;
    return style;
}

std::shared_ptr<TextFieldStyle> Theme::createTextFieldStyle() {
    return std::make_shared<TextFieldStyle>(0xffffffff, 0xff000000, 0xff0078d7, 0xff000000, 0xffb4b4b4, 0xff0078d7,
                                            1.0f, 2.0f, 4.0f, Font("", 400, 0, 5, 14));
}

std::shared_ptr<SliderStyle> Theme::createSliderStyle() {
    return std::make_shared<SliderStyle>(0xffd1d1d6, 0xff007aff, 0xffffffff, 0xffd1d1d6, 0x40000000, 4.0f, 2.0f, 10.0f,
                                         0.5f, 1.0f);
}

std::shared_ptr<SpinnerStyle> Theme::createSpinnerStyle() {
    return std::make_shared<SpinnerStyle>(0xffffffff, 0xff323232, 3.0f, 0xff646464, Font("", 400, 0, 5, 16));
}

std::shared_ptr<SelectStyle> Theme::createSelectStyle() {
    return std::make_shared<SelectStyle>(0xffffffff, 0xff000000, 0xff999999, 0xffe5e5e5, 0xfff0f0f0, 0xffe5e5e5,
                                         0xff000000, 0xffffffff, 0x40000000, 1.0f, 6.0f, 40.0f, 36.0f, 12.0f,
                                         Font("", 400, 0, 5, 14), 20.0f, 8.0f, 8);
}

std::shared_ptr<ComboBoxStyle> Theme::createComboBoxStyle() {
    return std::make_shared<ComboBoxStyle>(0xffffffff, 0xff000000, 0xff999999, 0xffe5e5e5, 0xff000000, 0xffffffff,
                                           0x40000000, 0xfff0f0f0, 0xff000000, 1.0f, 6.0f, 36.0f, 10.0f,
                                           Font("", 400, 0, 5, 14), 32.0f, 0xff888888, 8);
}

std::shared_ptr<LabelStyle> Theme::createLabelStyle() {
    return std::make_shared<LabelStyle>(0xff000000, Font("", 400, 0, 5, 13));
}

std::shared_ptr<BadgeStyle> Theme::createBadgeStyle() {
    return std::make_shared<BadgeStyle>(0xff1a1a1a, 0xffffffff, 0x00000000, 0.0f, 4.0f, Font("", 400, 0, 5, 12), 10, 2,
                                        12, 4);
}

std::shared_ptr<KbdStyle> Theme::createKbdStyle() {
    return std::make_shared<KbdStyle>(0xfff3f4f6, 0xff6b7280, 0xffd1d5db, 0xffd1d5db, 4.0f, Font("", 400, 0, 5, 11), 6,
                                      2, 1.0f);
}

std::shared_ptr<ScrollViewStyle> Theme::createScrollViewStyle() {
    return std::make_shared<ScrollViewStyle>(0x00000000, 0x80888888, 0xa0888888, 0xc0666666, 8.0f, 4.0f, 20.0f, 2.0f);
}

std::shared_ptr<SidebarStyle> Theme::createSidebarStyle() { return std::make_shared<SidebarStyle>(); }

std::shared_ptr<TableStyle> Theme::createTableStyle() { return std::make_shared<TableStyle>(); }

std::shared_ptr<TabViewStyle> Theme::createTabViewStyle() {
    return std::make_shared<TabViewStyle>(0xfff0f0f0, 0xffe0e0e0, 0xffe8e8e8, 0xffffffff, 0xff666666, 0xff000000,
                                          0xffd0d0d0, 0xffffffff, 0xffd0d0d0, 1.0f, 0xff999999, 0xff333333, 12.0f,
                                          4.0f, 32.0f, 12.0f, 6.0f, 1.0f, 4.0f, 16.0f, 6.0f, Font("", 400, 0, 5, 13));
}

std::shared_ptr<TreeViewStyle> Theme::createTreeViewStyle() {
    return std::make_shared<TreeViewStyle>(0xffffffff, 0xff000000, 0xff0078d7, 0xffffffff, 0xfff0f0f0, 0xff666666,
                                           28.0f, 20.0f, 16.0f, 6.0f, 8.0f, 6.0f, Font("", 400, 0, 5, 14));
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
