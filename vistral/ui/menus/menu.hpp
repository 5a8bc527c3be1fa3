#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vistral/ui/menus/shortcut.hpp"
#include "vistral/ui/signal.hpp"

namespace vistral::ui {

class Menu;

class MenuItem {
public:
    enum class Kind : std::int32_t { Action = 0, Separator = 1, Submenu = 2 };

    MenuItem(Menu* menu, Kind kind, std::string text, Shortcut shortcut, std::function<void()> action,
             std::unique_ptr<Menu> submenu);
    ~MenuItem();

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    const Shortcut& shortcut() const { return shortcut_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    Menu* submenu() const { return submenu_.get(); }
    // Runs the action of an enabled item that is not a separator.
    void trigger();

private:
    Menu* menu_;
    Kind kind_;
    std::string text_;
    Shortcut shortcut_;
    std::function<void()> action_;
    std::unique_ptr<Menu> submenu_;
    bool enabled_ = true;
};

// A list of items; `changed` is emitted whenever an item is added or changed.
class Menu {
public:
    explicit Menu(std::string title = {}) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    MenuItem* addAction(std::string text, Shortcut shortcut, std::function<void()> action);
    MenuItem* addSeparator();
    MenuItem* addSubmenu(std::string text, std::unique_ptr<Menu> submenu);
    MenuItem* item(std::size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
    std::size_t itemCount() const { return items_.size(); }
    Signal<>& changed() { return changed_; }

private:
    MenuItem* append(std::unique_ptr<MenuItem> item);

    std::string title_;
    std::vector<std::unique_ptr<MenuItem>> items_;
    Signal<> changed_;
};

}  // namespace vistral::ui
