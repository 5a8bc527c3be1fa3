/*
 * Checks the palette's memory layout and the colours of its light and dark variants against one
 * table. Each row joins a member pointer to its two expected values, so the same row serves the
 * layout test, which compares addresses, and the colour test, which reads through the pointer.
 * Adding, removing or moving a member of the record means changing the table and the count of 33
 * with it.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "pelmor/casabel/widgets/palette.hpp"

namespace pelmor::casabel {
namespace {

struct Entry {
    const char* name;
    // Names a member without an object, so one row can be applied to the light palette, the dark
    // one or a probe.
    std::uint32_t Palette::*field;
    std::uint32_t light;
    std::uint32_t dark;
};

// Label and pointer come from the same token, so a failure message cannot name a different member
// than the one checked.
#define ENTRY(name, light, dark) Entry{#name, &Palette::name, light, dark}

// Every entry, in record order.
const Entry kEntries[] = {
    ENTRY(base, 0xFFFFFFFF, 0xFF080706),
    ENTRY(background, 0xFFFAF9F7, 0xFF0C0A09),
    ENTRY(surface, 0xFFF4F2EF, 0xFF141211),
    ENTRY(surfaceRaised, 0xFFEEEBE7, 0xFF1C1917),
    ENTRY(control, 0xFFE6E2DD, 0xFF252220),
    ENTRY(controlStrong, 0xFFDDD8D2, 0xFF2E2A27),
    ENTRY(hoverFill, 0xFFEEEBE7, 0xFF252220),
    ENTRY(pressedFill, 0xFFE6E2DD, 0xFF2E2A27),
    ENTRY(disabledFill, 0xFFF4F2EF, 0xFF141211),
    ENTRY(border, 0xFFDCD7D0, 0xFF292524),
    ENTRY(borderStrong, 0xFFC5BFB8, 0xFF453F3B),
    ENTRY(textPrimary, 0xFF1C1917, 0xFFE7E5E4),
    ENTRY(textSecondary, 0xFF44403C, 0xFFC9C5C2),
    ENTRY(textMuted, 0xFF78716C, 0xFFA8A29E),
    ENTRY(textDisabled, 0xFFC5BFB8, 0xFF57534E),
    ENTRY(accent, 0xFFC2410C, 0xFFEA580C),
    ENTRY(accentHover, 0xFFEA580C, 0xFFF97316),
    ENTRY(accentText, 0xFFFFFFFF, 0xFF0C0A09),
    ENTRY(danger, 0xFFB91C1C, 0xFFF87171),
    ENTRY(success, 0xFF15803D, 0xFF4ADE80),
    ENTRY(warning, 0xFFB45309, 0xFFFACC15),
    ENTRY(shadow, 0x1F000000, 0x66000000),
    ENTRY(scrollThumb, 0xFFDCD7D0, 0x6078716C),
    ENTRY(scrollThumbHover, 0xFFC5BFB8, 0xA0A8A29E),
    ENTRY(scrollThumbActive, 0xFF78716C, 0xC8A8A29E),
    ENTRY(sliderThumb, 0xFF78716C, 0xFFC9C5C2),
    ENTRY(windowBackground, 0xFFFAF9F7, 0xFF0C0A09),
    ENTRY(panel, 0xFFF4F2EF, 0xFF141211),
    ENTRY(card, 0xFFFFFFFF, 0xFF141211),
    ENTRY(menu, 0xFFFFFFFF, 0xFF252220),
    ENTRY(dialog, 0xFFFFFFFF, 0xFF1C1917),
    ENTRY(popup, 0xFFFFFFFF, 0xFF252220),
    ENTRY(accentSubtle, 0xFFF7EDE5, 0xFF221510),
};

#undef ENTRY

TEST(Palette, IsThirtyThreeWordsInRecordOrder) {
    // Exactly 33 words leaves no room for padding or for a member the table lacks.
    static_assert(sizeof(Palette) == 33 * sizeof(std::uint32_t));
    ASSERT_EQ(std::size(kEntries), 33u);
    // The table follows the record's layout, so a swapped pair of members would show below.
    Palette probe{};
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        // Row i must be the word at byte 4 * i: surface, row 2, has to lie 8 bytes into the
        // record.
        EXPECT_EQ(reinterpret_cast<std::uint32_t*>(&probe) + i, &(probe.*kEntries[i].field)) << kEntries[i].name;
    }
}

TEST(Palette, BothVariantsHoldTheirColours) {
    const Palette light = lightPalette();
    const Palette dark = darkPalette();
    for (const Entry& e : kEntries) {
        EXPECT_EQ(light.*e.field, e.light) << "light " << e.name;
        EXPECT_EQ(dark.*e.field, e.dark) << "dark " << e.name;
    }
}

TEST(Palette, SurfaceRaisedAndHoverFillShareOnlyTheLightValue) {
    // Both are 0xFFEEEBE7 here, but the dark values differ, so neither member can replace the
    // other.
    EXPECT_EQ(lightPalette().surfaceRaised, lightPalette().hoverFill);
    EXPECT_EQ(darkPalette().surfaceRaised, 0xFF1C1917u);
    EXPECT_EQ(darkPalette().hoverFill, 0xFF252220u);
}

}  // namespace
}  // namespace pelmor::casabel
