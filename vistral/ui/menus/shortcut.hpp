#pragma once

#include <string>

#include "vistral/ui/key.hpp"
#include "vistral/ui/keyModifier.hpp"

namespace vistral::ui {

// A key or a character, with the modifiers that must be held. A character shortcut carries its
// character as text (written with Key::Character); a key shortcut has empty text.
struct Shortcut {
    Key key = Key::None;
    KeyModifier modifiers = KeyModifier::None;
    std::string text;

    // An empty shortcut is not displayed and never matches.
    bool isSet() const { return key != Key::None || !text.empty(); }
    // "Ctrl+", "Alt+", "Shift+", "Meta+" as held, then the upper-cased character or the key's name.
    std::string toString() const;
    // Compares Shift, Ctrl, Alt and Meta exactly; a character shortcut needs the character key and
    // the same text, ASCII letters without case.
    bool matches(Key pressedKey, KeyModifier pressedModifiers, const std::string& pressedText) const;
};

}  // namespace vistral::ui
