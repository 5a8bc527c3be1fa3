#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "vistral/ui/connection.hpp"
#include "vistral/ui/popup.hpp"

namespace vistral::ui {

class Menu;
class MenuStyle;

// The floating list of one menu's rows. It reads the items from the menu on every paint and event;
// activating an action closes every popup of the window before the action runs. A submenu opens
// as a child popup beside its row; the window owns both.
class MenuPopup : public Popup {
public:
    // Sized once, from the items the menu has now; the theme's menu style replaces the given one
    // while an application runs.
    MenuPopup(Widget* owner, Menu* menu, std::shared_ptr<MenuStyle> style);
    ~MenuPopup() override;

    // Moves the top-left corner (window coordinates), keeping the size; repaints nothing.
    void moveTo(const Point& windowPoint);
    // Run once, when the popup closes or, never closed, is destroyed.
    void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }
    // Left (-1) and Right (+1) that the popup does not use itself.
    void setOnNavigate(std::function<void(std::int32_t)> onNavigate) { onNavigate_ = std::move(onNavigate); }

    void openSubmenu(std::size_t row);
    void closeSubmenu();
    // Only y counts; the padding above the first row and below the last belongs to no row.
    std::optional<std::size_t> itemAt(float y) const;
    float itemTop(std::size_t row) const;
    // Skip separators and disabled rows; neither wraps around.
    void selectNext();
    void selectPrevious();

    // Closes the open submenu first, then tells the owner, then leaves the window.
    void close() override;

    // Null once the menu has been destroyed: the popup then paints and does nothing.
    Menu* menu() const { return menuLifetime_.expired() ? nullptr : menu_; }
    const std::shared_ptr<MenuStyle>& style() const { return style_; }
    std::optional<std::size_t> hoveredIndex() const { return hoveredIndex_; }
    MenuPopup* submenu() const { return submenu_; }
    std::optional<std::size_t> submenuIndex() const { return submenuIndex_; }

private:
    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void mouseButtonPressDefault(MouseButtonPressEvent& event) override;
    void mouseLeaveDefault(MouseLeaveEvent& event) override;
    void mouseMoveDefault(MouseMoveEvent& event) override;
    void keyPressDefault(KeyPressEvent& event) override;

    void activate(std::size_t row);
    void setHovered(std::optional<std::size_t> row);
    // Rows may come and go while the popup is open; a submenu whose row left is closed.
    void menuChanged();
    // Input reaching a popup whose menu is gone closes it; true when that happened.
    bool closeIfMenuGone();
    void navigate(std::int32_t step);
    // Runs the closing callback at most once, leaving it empty.
    void notifyClosed();

    Menu* menu_;
    std::weak_ptr<const void> menuLifetime_;
    std::shared_ptr<MenuStyle> style_;
    std::optional<std::size_t> hoveredIndex_;
    MenuPopup* submenu_ = nullptr;
    std::optional<std::size_t> submenuIndex_;
    std::function<void()> onClosed_;
    std::function<void(std::int32_t)> onNavigate_;
    ScopedConnection menuChanged_;
};

}  // namespace vistral::ui
