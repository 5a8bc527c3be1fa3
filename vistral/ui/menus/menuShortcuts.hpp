#pragma once

#include <string>
#include <vector>

#include "vistral/ui/key.hpp"
#include "vistral/ui/keyModifier.hpp"

namespace vistral::ui {

class MenuBar;
class MenuItem;

// Non-owning: the window rebuilds it whenever the bar or any of its menus changes.
using MenuShortcutTable = std::vector<MenuItem*>;

// Every action item of the bar with a shortcut, disabled ones too, menu by menu, each submenu's
// items at the submenu's place.
void rebuildShortcutTable(MenuShortcutTable& table, const MenuBar* bar);
// Triggers the first enabled item whose shortcut matches; false when none does. The trigger may
// rebuild or destroy the table, which is not read again after it.
bool triggerMenuShortcut(const MenuShortcutTable& table, Key key, KeyModifier modifiers, const std::string& text);

}  // namespace vistral::ui
