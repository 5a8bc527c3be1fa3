#pragma once

#include "vistral/ui/theme.hpp"

namespace vistral::ui {

// The dark look: the same kinds as the light theme, with the dark values.
class DarkTheme : public Theme {
protected:
    std::shared_ptr<WindowStyle> createWindowStyle() override;
    std::shared_ptr<CardStyle> createCardStyle() override;
    std::shared_ptr<DialogStyle> createDialogStyle() override;
    std::shared_ptr<ToastStyle> createToastStyle() override;
    std::shared_ptr<TooltipStyle> createTooltipStyle() override;
};

}  // namespace vistral::ui
