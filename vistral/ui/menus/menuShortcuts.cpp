/*
 * Flattens the bar's menus depth-first into a list of item pointers and fires the first entry that
 * fits a key press. List order settles duplicates: the earlier enabled item wins, and a disabled
 * one lets a later match run.
 */
#include "vistral/ui/menus/menuShortcuts.hpp"

#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"

namespace vistral::ui {

namespace {
void collectFrom(MenuShortcutTable& table, const Menu* menu) {
    if (!menu) return;
    for (const auto& item : menu->items()) {
        switch (item->kind()) {
            case MenuItem::Kind::Action:
                if (item->shortcut().isSet()) table.push_back(item.get());
                break;
            case MenuItem::Kind::Submenu: collectFrom(table, item->submenu()); break;
            case MenuItem::Kind::Separator: break;
        }
    }
}
}  // namespace

void rebuildShortcutTable(MenuShortcutTable& table, const MenuBar* bar) {
    // Clearing comes before the null test, so a missing bar leaves an empty table instead of stale
    // pointers.
    table.clear();
    if (!bar) return;
    for (const auto& menu : bar->menus()) collectFrom(table, menu.get());
}

bool triggerMenuShortcut(const MenuShortcutTable& table, Key key, KeyModifier modifiers, const std::string& text) {
    for (MenuItem* item : table) {
        if (item->isEnabled() && item->shortcut().matches(key, modifiers, text)) {
            item->trigger();
            return true;
        }
    }
    return false;
}

}  // namespace vistral::ui
