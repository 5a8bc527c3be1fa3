#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vistral/ui/image.hpp"
#include "vistral/ui/menus/shortcut.hpp"
#include "vistral/ui/signal.hpp"

namespace vistral::ui {

class Menu;

// One entry of a menu: an action, a separator or a submenu. Property setters emit `changed`.
class MenuItem {
public:
    enum class Kind : std::int32_t { Action = 0, Separator = 1, Submenu = 2 };

    // Separators start disabled, everything else enabled.
    explicit MenuItem(Kind kind, std::string text = {}, std::function<void()> action = {}, Shortcut shortcut = {},
                      std::unique_ptr<Menu> submenu = nullptr);
    ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    const Image& icon() const { return icon_; }
    const Shortcut& shortcut() const { return shortcut_; }
    bool isEnabled() const { return enabled_; }
    bool isChecked() const { return checked_; }
    Menu* submenu() const { return submenu_.get(); }

    // Text, checked and enabled emit only on a real change; icon and shortcut always emit.
    void setText(std::string text);
    void setChecked(bool checked);
    void setEnabled(bool enabled);
    void setIcon(Image icon);
    void setShortcut(Shortcut shortcut);

    // For an enabled action item: runs the action, then emits `triggered`. The action may destroy
    // the item (remove it, clear its menu, replace the menu bar); then nothing more is emitted.
    void trigger();

    Signal<>& triggered() { return triggered_; }
    Signal<>& changed() { return changed_; }

private:
    // Shared with a running trigger, so that an action which destroys its item still finishes on a
    // live callable and the trigger learns not to touch the item again.
    struct Invocation {
        std::function<void()> action;
        bool itemAlive = true;
    };

    Kind kind_;
    std::string text_;
    Image icon_;
    Shortcut shortcut_;
    bool enabled_;
    bool checked_ = false;
    std::shared_ptr<Invocation> invocation_;
    std::unique_ptr<Menu> submenu_;
    Signal<> triggered_;
    Signal<> changed_;
};

// An ordered list of owned items; `changed` is emitted after every change of the list.
class Menu {
public:
    explicit Menu(std::string title = {}) : title_(std::move(title)) {}
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    const std::string& title() const { return title_; }
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }
    MenuItem* item(std::size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
    std::size_t itemCount() const { return items_.size(); }

    // The returned pointers stay valid while the item is in this menu.
    MenuItem* addAction(std::string text, std::function<void()> action, Shortcut shortcut = {});
    MenuItem* addSeparator();
    MenuItem* addSubmenu(std::string text, std::unique_ptr<Menu> submenu);
    MenuItem* addItem(std::unique_ptr<MenuItem> item);
    // Destroys the item (and its submenu); an item not in this menu changes nothing.
    void removeItem(const MenuItem* item);
    void clear();

    Signal<>& changed() { return changed_; }
    // Expires as the menu's destruction begins, so that whoever shows it can tell that it is gone.
    std::weak_ptr<const void> lifetime() const { return lifetime_; }

private:
    std::string title_;
    std::vector<std::unique_ptr<MenuItem>> items_;
    Signal<> changed_;
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace vistral::ui
