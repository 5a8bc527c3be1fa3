/*
 * Formats a shortcut for display and tests it against a key press. Both treat non-empty text as a
 * character shortcut and fall back to the key when the text is empty.
 */
#include "vistral/ui/menus/shortcut.hpp"

#include <array>
#include <string_view>

#include "vistral/ui/menus/asciiCase.hpp"

namespace vistral::ui {

namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

std::string_view keyName(Key key) {
    // Indexed by the numeric value of Key, so the order here must follow that enum. A value
    // outside the table gives an empty name.
    static constexpr std::array<std::string_view, 26> names = {
        "",     "Backspace", "Tab",     "Enter",     "Esc", "Delete", "Left", "Right", "Up",
        "Down", "Home",      "End",     "Page Up",   "Page Down", "F1", "F2",   "F3",    "F4",
        "F5",   "F6",        "F7",      "F8",        "F9",  "F10",    "F11",  "F12"};
    const auto value = static_cast<std::size_t>(key);
    return value < names.size() ? names[value] : std::string_view{};
}

}  // namespace

std::string Shortcut::toString() const {
    if (!isSet()) return {};
    std::string out;
    if (hasModifier(modifiers, KeyModifier::Ctrl)) out += "Ctrl+";
    if (hasModifier(modifiers, KeyModifier::Alt)) out += "Alt+";
    if (hasModifier(modifiers, KeyModifier::Shift)) out += "Shift+";
    if (hasModifier(modifiers, KeyModifier::Meta)) out += "Meta+";
    // Only one-byte text is upper-cased: Ctrl with "s" shows as "Ctrl+S", while longer text, such
    // as a multi-byte UTF-8 character, is shown unchanged.
    if (!text.empty())
        out += text.size() == 1 ? std::string(1, asciiUpper(text[0])) : text;
    else
        out += keyName(key);
    return out;
}

bool Shortcut::matches(Key pressedKey, KeyModifier pressedModifiers, const std::string& pressedText) const {
    if (!isSet()) return false;
    // The sets must be equal, not merely contained: Ctrl+S does not fire on Ctrl+Shift+S.
    if (shortcutModifierBits(modifiers) != shortcutModifierBits(pressedModifiers)) return false;
    // The text decides first: a character shortcut's key is the character key, which every
    // character press shares.
    if (text.empty()) return pressedKey == key;
    return pressedKey == Key::Character && equalsIgnoringAsciiCase(text, pressedText);
}

}  // namespace vistral::ui
