#pragma once

#include "vistral/ui/styles/checkBoxStyle.hpp"

namespace vistral::ui {

// A check box drawn as a sliding switch whose track colour and knob follow the check progress.
class ToggleSwitchStyle : public CheckBoxStyle {
public:
    ToggleSwitchStyle(gfx::Color offTrack, gfx::Color onTrack, gfx::Color knob, gfx::Color text, const Font& fontIn,
                      float trackWidthIn, float trackHeightIn, float knobInsetIn, float labelGapIn)
        : CheckBoxStyle(0, 0, text, 0, 0, trackWidthIn, labelGapIn, fontIn, 0), offTrackColor(offTrack),
          onTrackColor(onTrack), knobColor(knob), trackWidth(trackWidthIn), trackHeight(trackHeightIn),
          knobInset(knobInsetIn) {}

    void paint(const CheckBox& box, gfx::Canvas* canvas, const Rect& clip) const override;

    // The track colour at a progress, shaded by the state.
    gfx::Color trackColor(float progress, ButtonState state) const;

    gfx::Color offTrackColor;
    gfx::Color onTrackColor;
    gfx::Color knobColor;
    float trackWidth;
    float trackHeight;
    float knobInset;
};

}  // namespace vistral::ui
