#pragma once

#include <cstdint>

namespace pelmor::casabel {

// The front end's named colours, 0xAARRGGBB. Entries that share a value in a variant stay
// separate: they name different uses.
struct Palette {
    std::uint32_t base;
    std::uint32_t background;
    std::uint32_t surface;
    std::uint32_t surfaceRaised;
    std::uint32_t control;
    std::uint32_t controlStrong;
    std::uint32_t hoverFill;
    std::uint32_t pressedFill;
    std::uint32_t disabledFill;
    std::uint32_t border;
    std::uint32_t borderStrong;
    std::uint32_t textPrimary;
    std::uint32_t textSecondary;
    std::uint32_t textMuted;
    std::uint32_t textDisabled;
    std::uint32_t accent;
    std::uint32_t accentHover;
    std::uint32_t accentText;
    std::uint32_t danger;
    std::uint32_t success;
    std::uint32_t warning;
    std::uint32_t shadow;
    std::uint32_t scrollThumb;
    std::uint32_t scrollThumbHover;
    std::uint32_t scrollThumbActive;
    std::uint32_t sliderThumb;
    std::uint32_t windowBackground;
    std::uint32_t panel;
    std::uint32_t card;
    std::uint32_t menu;
    std::uint32_t dialog;
    std::uint32_t popup;
    std::uint32_t accentSubtle;
};

Palette lightPalette();
Palette darkPalette();

// The palette of the installed colour mode (light until a dark theme is installed). The reference
// stays valid for the whole run; painters read it at every paint.
const Palette& currentPalette();

namespace detail {
// Written only by installTheme, on the UI thread.
void setDarkPaletteCurrent(bool dark);
}  // namespace detail

}  // namespace pelmor::casabel
