#pragma once

#include <vector>

#include "vistral/gfx/color.hpp"

namespace vistral::gfx {

// How a shape is drawn: its colour, whether it is filled or outlined, and anti-aliasing.
class Paint {
public:
    enum class Style { Fill, Stroke };

    Paint() = default;
    explicit Paint(Color color) : color_(color) {}

    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    Style style() const { return style_; }
    void setStyle(Style style) { style_ = style; }
    float strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(float width) { strokeWidth_ = width; }
    bool isAntiAlias() const { return antiAlias_; }
    void setAntiAlias(bool on) { antiAlias_ = on; }
    // Strokes drawn as dashes: alternating on and off lengths, starting phase units into the pattern.
    // An empty list draws solid lines.
    void setDash(std::vector<float> intervals, float phase = 0) {
        dashIntervals_ = std::move(intervals);
        dashPhase_ = phase;
    }
    const std::vector<float>& dashIntervals() const { return dashIntervals_; }
    float dashPhase() const { return dashPhase_; }

private:
    Color color_ = 0xff000000;
    Style style_ = Style::Fill;
    float strokeWidth_ = 1;
    bool antiAlias_ = false;
    std::vector<float> dashIntervals_;
    float dashPhase_ = 0;
};

}  // namespace vistral::gfx
