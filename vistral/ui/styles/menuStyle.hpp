#pragma once

namespace vistral::ui {

// The look of menus and the menu bar; the theme supplies its colours and metrics.
class MenuStyle {
public:
    virtual ~MenuStyle() = default;
};

}  // namespace vistral::ui
