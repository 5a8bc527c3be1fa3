#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "vistral/ui/connection.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class MenuBar;
class MenuPopup;
class MenuStyle;

// The strip at the top of a window that shows its bar's titles and opens one menu at a time below
// its title. The window owns the bar and the open popup; the widget follows the bar's changes.
class MenuBarWidget : public Widget {
public:
    // A title's place in widget coordinates.
    struct TitleSpan {
        float x = 0;
        float width = 0;
    };

    // The theme's menu style replaces the given one while an application runs.
    MenuBarWidget(MenuBar* bar, std::shared_ptr<MenuStyle> style);
    // Closes the open menu: its popup's callbacks refer to this widget.
    ~MenuBarWidget() override;

    // Lays the titles out side by side from x = 0 and takes the style's bar height.
    void rebuildTitles();
    void setStyle(std::shared_ptr<MenuStyle> style);
    // Closes what is open, then opens the menu at the index below its title.
    void openMenu(std::size_t index);
    void closeMenu();
    // Opens the first menu whose title starts with the character, ASCII letters without case;
    // true when one opened.
    bool openMenuForKey(char c);
    std::optional<std::size_t> titleAt(float x) const;

    MenuBar* menuBar() const { return bar_; }
    const std::shared_ptr<MenuStyle>& style() const { return style_; }
    const std::vector<TitleSpan>& titles() const { return titles_; }
    std::optional<std::size_t> hoveredIndex() const { return hoveredIndex_; }
    std::optional<std::size_t> openIndex() const { return openIndex_; }
    MenuPopup* popup() const { return popup_; }

private:
    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void mouseButtonPressDefault(MouseButtonPressEvent& event) override;
    void mouseLeaveDefault(MouseLeaveEvent& event) override;
    void mouseMoveDefault(MouseMoveEvent& event) override;

    // Menus added or removed: new titles, and the open menu followed to its new index or closed.
    void barChanged();
    void popupClosed();

    MenuBar* bar_;
    std::shared_ptr<MenuStyle> style_;
    std::vector<TitleSpan> titles_;
    std::optional<std::size_t> hoveredIndex_;
    std::optional<std::size_t> openIndex_;
    MenuPopup* popup_ = nullptr;
    ScopedConnection barChanged_;
};

}  // namespace vistral::ui
