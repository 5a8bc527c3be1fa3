#pragma once

#include "vistral/ui/theme.hpp"

namespace vistral::ui {

// The dark look: the same kinds as the light theme, with the dark values.
class DarkTheme : public Theme {
protected:
    std::shared_ptr<WindowStyle> createWindowStyle() override;
    std::shared_ptr<ProgressIndicatorStyle> createProgressIndicatorStyle() override;
    std::shared_ptr<PushButtonStyle> createPushButtonStyle() override;
    std::shared_ptr<CheckBoxStyle> createCheckBoxStyle() override;
    std::shared_ptr<RadioButtonStyle> createRadioButtonStyle() override;
    std::shared_ptr<TextFieldStyle> createTextFieldStyle() override;
    std::shared_ptr<SliderStyle> createSliderStyle() override;
    std::shared_ptr<SpinnerStyle> createSpinnerStyle() override;
    std::shared_ptr<SelectStyle> createSelectStyle() override;
    std::shared_ptr<ComboBoxStyle> createComboBoxStyle() override;
    std::shared_ptr<LabelStyle> createLabelStyle() override;
    std::shared_ptr<BadgeStyle> createBadgeStyle() override;
    std::shared_ptr<KbdStyle> createKbdStyle() override;
    std::shared_ptr<ScrollViewStyle> createScrollViewStyle() override;
    std::shared_ptr<SidebarStyle> createSidebarStyle() override;
    std::shared_ptr<TableStyle> createTableStyle() override;
    std::shared_ptr<TabViewStyle> createTabViewStyle() override;
    std::shared_ptr<TreeViewStyle> createTreeViewStyle() override;
    std::shared_ptr<MenuStyle> createMenuStyle() override;
    std::shared_ptr<CardStyle> createCardStyle() override;
    std::shared_ptr<DialogStyle> createDialogStyle() override;
    std::shared_ptr<ToastStyle> createToastStyle() override;
    std::shared_ptr<TooltipStyle> createTooltipStyle() override;
};

}  // namespace vistral::ui
