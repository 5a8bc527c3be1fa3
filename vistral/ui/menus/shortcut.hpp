#pragma once

#include <string>

#include "vistral/ui/key.hpp"
#include "vistral/ui/keyModifier.hpp"

namespace vistral::ui {

// A key or a character, with the modifiers that must be held.
struct Shortcut {
    Key key = Key::None;
    KeyModifier modifiers = KeyModifier::None;
    std::string text;

    bool isSet() const { return key != Key::None || !text.empty(); }
    // Compares Shift, Ctrl, Alt and Meta only; characters compare without case.
    bool matches(Key k, KeyModifier m, const std::string& t) const;
};

}  // namespace vistral::ui
