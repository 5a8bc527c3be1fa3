#pragma once

// What the light window shows, read from a screenshot: each reader answers for one thing a step
// must show before the next input is given.
#include <cstdint>

#include "pelmor/casabel/tests/endToEnd/endToEndSession.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "testing/colour.hpp"

namespace pelmor::casabel::endtoend {

using testsupport::near;

// Places on the 960 x 720 window at the screen's corner, before any source or step is added.
constexpr int kRunX = 897, kHeaderY = 54;
constexpr int kPresetsX = 694, kThemeX = 795;
constexpr int kAddFolderX = 415, kAddFilesX = 550, kAddSourceY = 186;
constexpr int kAddStepsX = 480, kAddStepsY = 308;
constexpr int kBrowseX = 883, kOutputY = 393, kPatternX = 287, kPatternY = 456;

// The fill of a secondary button and of a field, as the light theme paints them.
constexpr std::uint32_t kButtonFill = 0xffeeebe7;

inline std::uint32_t at(const vistral::ui::Image& shot, int x, int y) { return shot.gfxImage()->pixel(x, y); }

// Pixels that differ from the colour inside a box: text, icons, rules.
inline int marksIn(const vistral::ui::Image& image, int left, int top, int right, int bottom, std::uint32_t background) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (!near(at(image, x, y), background)) ++count;
    return count;
}

// The rightmost column of a box with a mark in it; left - 1 when the box is blank.
inline int inkEnd(const vistral::ui::Image& image, int left, int top, int right, int bottom, std::uint32_t background) {
    for (int x = right - 1; x >= left; --x)
        for (int y = top; y < bottom; ++y)
            if (!near(at(image, x, y), background)) return x;
    return left - 1;
}

// How far the sections below the sources panel moved down: found from the "+ Add files…" button,
// the first run of button fill at its right end.
inline int sourcesShift(const vistral::ui::Image& shot) {
    int run = 0;
    for (int y = 140; y < 690; ++y) {
        run = near(at(shot, 600, y), kButtonFill) ? run + 1 : 0;
        if (run == 20) return y - 19 + 14 - kAddSourceY;
    }
    return 0;
}

// The middle of the pipeline's "Add steps" box, found by its dashed top and bottom edges within a
// few pixels of where it is expected; -1 when it is not there.
inline int addStepsBoxNear(const vistral::ui::Image& shot, int expectedY) {
    const std::uint32_t ground = lightPalette().windowBackground;
    for (int y = expectedY - 4; y <= expectedY + 4; ++y)
        if (marksIn(shot, 40, y - 24, 900, y - 23, ground) > 400 && marksIn(shot, 40, y + 23, 900, y + 24, ground) > 400 &&
            marksIn(shot, 40, y - 20, 100, y + 20, ground) == 0)
            return y;
    return -1;
}

// The status strip's text is monospaced, 7.2 px a character from x 16: its length in characters
// tells "idle — add a source", "scanning sources…" and "ready — N of N steps enabled" apart.
inline int statusLength(const vistral::ui::Image& shot) {
    const int end = inkEnd(shot, 16, 692, 760, 712, lightPalette().panel);
    return end < 16 ? 0 : (end - 16) * 10 / 72 + 1;
}
constexpr int kReadyLength = 28;  // "ready — 0 of 0 steps enabled"

// Run takes the accent fill once the run can start (sources scanned, steps, an output folder), a
// lighter one under the pointer.
inline bool runEnabled(const vistral::ui::Image& shot) {
    const std::uint32_t fill = at(shot, kRunX - 30, kHeaderY - 10);
    return near(fill, lightPalette().accent) || near(fill, lightPalette().accentHover);
}

// The output folder's field in the empty window holds a path.
inline bool outputFolderShown(const vistral::ui::Image& shot) { return marksIn(shot, 40, 386, 820, 401, kButtonFill) > 20; }

// The add-steps popup, centred on the window: open when its side edges stand at x 180 and 779.
inline bool addStepsOpen(const vistral::ui::Image& shot) {
    const Palette& p = lightPalette();
    return near(at(shot, 180, 400), p.borderStrong) && near(at(shot, 181, 400), p.popup) &&
           near(at(shot, 779, 400), p.borderStrong) && near(at(shot, 778, 400), p.popup);
}

// The search has left one group of one row: the popup's top and bottom edges stand where a list
// that short puts them, and the row sits at (480, 416). Its group's title says which row it is:
// "TRANSFORM" (Resize) ends left of x 284, "CONVERT & CLEAN" (Convert) right of it.
enum class SoleRow { Resize, Convert };
inline bool addStepsShowsOnly(const vistral::ui::Image& shot, SoleRow row) {
    const Palette& p = lightPalette();
    if (!near(at(shot, 480, 228), p.borderStrong) || !near(at(shot, 480, 229), p.popup) ||
        !near(at(shot, 480, 491), p.borderStrong) || !near(at(shot, 480, 490), p.popup))
        return false;
    const int groupEnd = inkEnd(shot, 196, 370, 420, 385, p.popup);
    return row == SoleRow::Resize ? groupEnd > 240 && groupEnd < 284 : groupEnd > 284;
}

// The sole row carries the "IN USE" badge: its step is in the pipeline.
inline bool soleRowInUse(const vistral::ui::Image& shot) { return marksIn(shot, 684, 408, 738, 425, at(shot, 640, 416)) > 20; }

// The Convert card's format chips, the card's chevron at (x, y): which chip has the accent fill.
inline bool formatChosen(const vistral::ui::Image& shot, int chevronY, int chipX) {
    return near(at(shot, chipX, chevronY + 79), lightPalette().accent);
}
constexpr int kJpegChipX = 58, kWebpChipX = 166;

// A popup's fill at the place.
inline bool popupAt(const vistral::ui::Image& shot, int x, int y) { return near(at(shot, x, y), lightPalette().popup); }

// In the presets popup with one row: the row's name field, outlined in the accent while it takes
// the keys; the "Create" button beside a new preset's name.
inline bool presetNameEditing(const vistral::ui::Image& shot) {
    int accent = 0;
    for (int y = 345; y < 363; ++y)
        for (int x = 269; x < 275; ++x) accent += near(at(shot, x, y), lightPalette().accent, 24);
    return accent > 8;
}
inline bool presetCreateShown(const vistral::ui::Image& shot) { return near(at(shot, 600, 452), lightPalette().accent); }

// The header's presets button names the active preset, and reaches left of x when that name is
// longer than "Presets".
inline bool presetsButtonLeftOf(const vistral::ui::Image& shot, int x) {
    return marksIn(shot, x, 40, 645, 68, lightPalette().panel) > 0;
}

}  // namespace pelmor::casabel::endtoend
