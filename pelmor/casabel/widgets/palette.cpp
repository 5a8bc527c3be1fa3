/*
 * Holds the two colour tables and the flag that says which of them is current. The tables come by
 * value, so a theme can own its copy, while currentPalette returns a reference to one of two
 * function statics. Flipping the flag changes what the next currentPalette call returns, but a
 * reference taken earlier stays on its variant. Nothing here triggers a repaint.
 */
#include "pelmor/casabel/widgets/palette.hpp"

namespace pelmor::casabel {

namespace {
// UI thread only, like every reader of it.
bool isDark = false;
}  // namespace

// Designated initialisers must keep the order of Palette's fields. A field left out compiles and
// becomes 0, which is fully transparent.
Palette lightPalette() {
    return Palette{
        .base = 0xFFFFFFFF,
        .background = 0xFFFAF9F7,
        .surface = 0xFFF4F2EF,
        .surfaceRaised = 0xFFEEEBE7,
        .control = 0xFFE6E2DD,
        .controlStrong = 0xFFDDD8D2,
        .hoverFill = 0xFFEEEBE7,
        .pressedFill = 0xFFE6E2DD,
        .disabledFill = 0xFFF4F2EF,
        .border = 0xFFDCD7D0,
        .borderStrong = 0xFFC5BFB8,
        .textPrimary = 0xFF1C1917,
        .textSecondary = 0xFF44403C,
        .textMuted = 0xFF78716C,
        .textDisabled = 0xFFC5BFB8,
        .accent = 0xFFC2410C,
        .accentHover = 0xFFEA580C,
        .accentText = 0xFFFFFFFF,
        .danger = 0xFFB91C1C,
        .success = 0xFF15803D,
        .warning = 0xFFB45309,
        .shadow = 0x1F000000,
        .scrollThumb = 0xFFDCD7D0,
        .scrollThumbHover = 0xFFC5BFB8,
        .scrollThumbActive = 0xFF78716C,
        .sliderThumb = 0xFF78716C,
        .windowBackground = 0xFFFAF9F7,
        .panel = 0xFFF4F2EF,
        .card = 0xFFFFFFFF,
        .menu = 0xFFFFFFFF,
        .dialog = 0xFFFFFFFF,
        .popup = 0xFFFFFFFF,
        .accentSubtle = 0xFFF7EDE5,
    };
}

// The shadow and the three scroll thumbs carry an alpha below 0xFF, so what lies under them shows
// through: the resting thumb's 0x60 is 96 of 255, about 38 percent.
Palette darkPalette() {
    return Palette{
        .base = 0xFF080706,
        .background = 0xFF0C0A09,
        .surface = 0xFF141211,
        .surfaceRaised = 0xFF1C1917,
        .control = 0xFF252220,
        .controlStrong = 0xFF2E2A27,
        .hoverFill = 0xFF252220,
        .pressedFill = 0xFF2E2A27,
        .disabledFill = 0xFF141211,
        .border = 0xFF292524,
        .borderStrong = 0xFF453F3B,
        .textPrimary = 0xFFE7E5E4,
        .textSecondary = 0xFFC9C5C2,
        .textMuted = 0xFFA8A29E,
        .textDisabled = 0xFF57534E,
        .accent = 0xFFEA580C,
        .accentHover = 0xFFF97316,
        .accentText = 0xFF0C0A09,
        .danger = 0xFFF87171,
        .success = 0xFF4ADE80,
        .warning = 0xFFFACC15,
        .shadow = 0x66000000,
        .scrollThumb = 0x6078716C,
        .scrollThumbHover = 0xA0A8A29E,
        .scrollThumbActive = 0xC8A8A29E,
        .sliderThumb = 0xFFC9C5C2,
        .windowBackground = 0xFF0C0A09,
        .panel = 0xFF141211,
        .card = 0xFF141211,
        .menu = 0xFF252220,
        .dialog = 0xFF1C1917,
        .popup = 0xFF252220,
        .accentSubtle = 0xFF221510,
    };
}

const Palette& currentPalette() {
    // Both built on the first call whatever the mode, the dark one first.
    static const Palette dark = darkPalette();
    static const Palette light = lightPalette();
    return isDark ? dark : light;
}

namespace detail {
// Call this before building anything from currentPalette for the new mode, or styles made in
// between keep the old variant's colours.
void setDarkPaletteCurrent(bool dark) { isDark = dark; }
}  // namespace detail

}  // namespace pelmor::casabel
