#pragma once

#include <memory>

#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class MenuBar;
class MenuStyle;

// The child widget at the top of a window that shows the bar and opens its menus as popups.
class MenuBarWidget : public Widget {
public:
    MenuBarWidget(MenuBar* bar, std::shared_ptr<MenuStyle> style);
    ~MenuBarWidget() override;

    // Opens the first menu whose title starts with the character (without case); true when one opened.
    bool openMenuForKey(char c);
    MenuBar* menuBar() const { return bar_; }

private:
    MenuBar* bar_;
    std::shared_ptr<MenuStyle> style_;
};

}  // namespace vistral::ui
