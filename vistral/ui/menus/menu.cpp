/*
 * Implements menu entries and the list that owns them, both reporting changes through signals. A
 * menu holds its items, and a submenu item holds a further menu, so destroying a menu takes the
 * whole tree below it along. Triggering an item runs its callable first and emits the signal after
 * it.
 */
#include "vistral/ui/menus/menu.hpp"

#include "vistral/ui/menus/ownedList.hpp"

namespace vistral::ui {

MenuItem::MenuItem(Kind kind, std::string text, std::function<void()> action, Shortcut shortcut,
                   std::unique_ptr<Menu> submenu)
    : kind_(kind),
      text_(std::move(text)),
      shortcut_(std::move(shortcut)),
      enabled_(kind != Kind::Separator),
      invocation_(std::make_shared<Invocation>(Invocation{std::move(action), true})),
      submenu_(std::move(submenu)) {}

// The flag lives in the shared block, so a trigger still on the stack can read it after the item
// is gone.
MenuItem::~MenuItem() { invocation_->itemAlive = false; }

void MenuItem::setText(std::string text) {
    // Returning on an equal value also ends the recursion when a `changed` handler writes the same
    // text back.
    if (text == text_) return;
    text_ = std::move(text);
    changed_.emit();
}

void MenuItem::setChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    changed_.emit();
}

void MenuItem::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    changed_.emit();
}

void MenuItem::setIcon(Image icon) {
    icon_ = std::move(icon);
    changed_.emit();
}

void MenuItem::setShortcut(Shortcut shortcut) {
    shortcut_ = std::move(shortcut);
    changed_.emit();
}

void MenuItem::trigger() {
    // Separators and submenus stop here even when enabled or given an action.
    if (!enabled_ || kind_ != Kind::Action) return;
    // Holds the callable and the liveness flag past the item's possible destruction by the action.
    const std::shared_ptr<Invocation> invocation = invocation_;
    if (invocation->action) invocation->action();
    // Only the local pointer may be used until this test passes. An action that merely disables
    // its item does not stop the signal.
    if (!invocation->itemAlive) return;
    triggered_.emit();
}

Menu::~Menu() = default;

MenuItem* Menu::addAction(std::string text, std::function<void()> action, Shortcut shortcut) {
    return addItem(std::make_unique<MenuItem>(MenuItem::Kind::Action, std::move(text), std::move(action),
                                              std::move(shortcut)));
}

MenuItem* Menu::addSeparator() { return addItem(std::make_unique<MenuItem>(MenuItem::Kind::Separator)); }

MenuItem* Menu::addSubmenu(std::string text, std::unique_ptr<Menu> submenu) {
    return addItem(std::make_unique<MenuItem>(MenuItem::Kind::Submenu, std::move(text), nullptr, Shortcut{},
                                              std::move(submenu)));
}

MenuItem* Menu::addItem(std::unique_ptr<MenuItem> item) {
    // Every walk of the list dereferences its entries.
    if (!item) return nullptr;
    MenuItem* raw = item.get();
    items_.push_back(std::move(item));
    changed_.emit();
    return raw;
}

void Menu::removeItem(const MenuItem* item) {
    if (destroyFirstOwned(items_, item)) changed_.emit();
}

void Menu::clear() {
    if (destroyAllOwned(items_)) changed_.emit();
}

}  // namespace vistral::ui
