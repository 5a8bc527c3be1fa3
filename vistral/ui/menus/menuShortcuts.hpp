#pragma once

#include <string>
#include <vector>

#include "vistral/ui/key.hpp"
#include "vistral/ui/keyModifier.hpp"

namespace vistral::ui {

class MenuBar;
class MenuItem;

using MenuShortcutTable = std::vector<MenuItem*>;

// Every action item of the bar that has a shortcut, menu by menu, submenus at their place.
void collectMenuShortcuts(MenuShortcutTable& table, MenuBar* bar);
// Triggers the first enabled item whose shortcut matches; false when none does.
bool triggerMenuShortcut(const MenuShortcutTable& table, Key key, KeyModifier modifiers, const std::string& text);

}  // namespace vistral::ui
