#include "vistral/ui/menus/shortcut.hpp"

#include <algorithm>
#include <cctype>

namespace vistral::ui {

namespace {
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
}  // namespace

bool Shortcut::matches(Key k, KeyModifier m, const std::string& t) const {
    if (shortcutModifierBits(modifiers) != shortcutModifierBits(m)) return false;
    if (key != Key::None) return key == k;
    return !text.empty() && lower(text) == lower(t);
}

}  // namespace vistral::ui
