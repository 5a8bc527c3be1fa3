#pragma once

#include <cstdint>

namespace vistral::ui {

enum class KeyModifier : std::uint32_t {
    None = 0,
    Shift = 1,
    Ctrl = 2,
    Alt = 4,
    Meta = 8,
    CapsLock = 16,
    NumLock = 32,
};

constexpr KeyModifier operator|(KeyModifier a, KeyModifier b) {
    return static_cast<KeyModifier>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr std::uint32_t operator&(KeyModifier a, KeyModifier b) {
    return static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b);
}
constexpr bool hasModifier(KeyModifier set, KeyModifier bit) { return (set & bit) != 0; }

// Shortcuts compare only Shift, Ctrl, Alt and Meta: toggled locks never block a match.
constexpr std::uint32_t shortcutModifierBits(KeyModifier m) { return static_cast<std::uint32_t>(m) & 0xfu; }

}  // namespace vistral::ui
