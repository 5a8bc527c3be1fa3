/*
 * Dresses a plain toolkit check box as a switch: one function builds the look from the current
 * palette, the other creates the box, sets its state, hooks up the callback and sizes it to its
 * label.
 */
#include "pelmor/casabel/widgets/togglePill.hpp"

#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/styles/toggleSwitchStyle.hpp"

namespace pelmor::casabel {

namespace {
constexpr float kTrackWidth = 30;
constexpr float kTrackHeight = 16;
constexpr float kLabelGap = 8;

// Used for both drawing and measuring, so the computed width matches the text shown.
vistral::ui::Font pillFont() { return uiFont(400, 12); }
}  // namespace

std::shared_ptr<vistral::ui::ToggleSwitchStyle> togglePillStyle() {
    const Palette& p = currentPalette();
    // A white knob in both modes.
    return std::make_shared<vistral::ui::ToggleSwitchStyle>(p.controlStrong, p.accent, 0xFFFFFFFF, p.textSecondary,
                                                            pillFont(), kTrackWidth, kTrackHeight, 2.0f, kLabelGap);
}

std::unique_ptr<vistral::ui::CheckBox> makeTogglePill(bool on, std::string label, std::function<void(bool)> onChange) {
    auto box = std::make_unique<vistral::ui::CheckBox>(label, togglePillStyle());
    box->setChecked(on);
    // An empty std::function would throw when called, so it is never connected.
    if (onChange) {
        // Runs after the box's own handler has flipped the state.
        box->onClick().connect([box = box.get(), onChange = std::move(onChange)](vistral::ui::ButtonClickEvent&) {
            onChange(box->isChecked());
        });
    }
    const float advance = vistral::ui::styleTextLayout(label, pillFont()).width;
    // Adding 1 before the cast keeps a fractional advance from being cut off: 40.3 gives 41, plus
    // 38 for track and gap, so 79 x 16.
    box->setPreferredSize(vistral::ui::Size(static_cast<int>(advance + 1) + static_cast<int>(kTrackWidth + kLabelGap),
                                            static_cast<int>(kTrackHeight)));
    return box;
}

}  // namespace pelmor::casabel
