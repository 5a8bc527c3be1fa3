/*
 * Draws a check box as a sliding switch from one number, the box's check progress: paint feeds it
 * to trackColor for the track and also uses it to place the knob, so both move together during a
 * change. The track goes down first, then the knob's shadow, the knob and the label, each over
 * what came before.
 */
#include "vistral/ui/styles/toggleSwitchStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/controls/checkBox.hpp"

namespace vistral::ui {

gfx::Color ToggleSwitchStyle::trackColor(float progress, ButtonState state) const {
    std::uint32_t channels[4];
    for (int i = 0; i < 4; ++i) {
        const int shift = 24 - 8 * i;
        const int off = static_cast<int>((offTrackColor >> shift) & 0xff), on = static_cast<int>((onTrackColor >> shift) & 0xff);
        // Blended in signed arithmetic, since on may be less than off, then cut to a whole number:
        // from 0x00 to 0xff at progress 0.5 gives 127.5, so 0x7f.
        channels[i] = static_cast<std::uint32_t>(static_cast<int>(static_cast<float>(off) + static_cast<float>(on - off) * progress));
    }
    const auto shade = [&](float factor) {
        // Starts at 1 to leave the alpha in channels[0] alone.
        for (int i = 1; i < 4; ++i) channels[i] = static_cast<std::uint32_t>(static_cast<float>(channels[i]) * factor);
    };
    switch (state) {
    case Button::State::Hovered: shade(0.9f); break;
    case Button::State::Pressed: shade(0.8f); break;
    case Button::State::Disabled:
        channels[0] = 0x80;
        // Halfway to white: 127 becomes (127 + 255) / 2 = 191.
        for (int i = 1; i < 4; ++i) channels[i] = (channels[i] + 255) / 2;
        break;
    case Button::State::Normal: break;
    }
    return (channels[0] & 0xff) << 24 | (channels[1] & 0xff) << 16 | (channels[2] & 0xff) << 8 | (channels[3] & 0xff);
}

void ToggleSwitchStyle::paint(const CheckBox& box, gfx::Canvas* canvas, const Rect&) const {
    if (!canvas) return;
    const float progress = box.checkProgress();
    const float height = static_cast<float>(box.height());
    const float top = (height - trackHeight) / 2;
    const float half = trackHeight / 2;
    canvas->drawRRect(gfx::RRect::MakeRectXY(gfx::Rect::makeLTRB(0, top, trackWidth, top + trackHeight), half, half),
                      gfx::Paint(trackColor(progress, box.state())));

    const float r = (trackHeight - 2 * knobInset) / 2;
    // With a 36 by 20 track and inset 2, r is 8 and the centre travels from x = 10 to 26.
    const float left = knobInset + r, right = trackWidth - knobInset - r;
    const float cx = left + (right - left) * progress, cy = top + half;
    gfx::Paint shadow(0x28000000);
    shadow.setAntiAlias(true);
    canvas->drawCircle(cx, cy + 1, r, shadow);
    gfx::Paint knob(knobColor);
    knob.setAntiAlias(true);
    canvas->drawCircle(cx, cy, r, knob);

    const gfx::Color text =
        box.state() == Button::State::Disabled && isSet(disabledText) ? disabledText : textColor;
    paintButtonLabel(*canvas, *this, box.text(), text, trackWidth + labelGap, height, true);
}

}  // namespace vistral::ui
