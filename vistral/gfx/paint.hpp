#pragma once

#include <utility>
#include <vector>

#include "vistral/gfx/color.hpp"

namespace vistral::gfx {

// How a shape is drawn: its colour, fill or outline with its stroke geometry, an optional dash
// pattern, an optional Gaussian blur (soft shadows) and anti-aliasing.
class Paint {
public:
    enum class Style { Fill, Stroke };
    enum class Cap { Butt, Round, Square };
    enum class Join { Miter, Round, Bevel };

    Paint() = default;
    explicit Paint(Color color) : color_(color) {}

    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    Style style() const { return style_; }
    void setStyle(Style style) { style_ = style; }
    float strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(float width) { strokeWidth_ = width; }
    Cap strokeCap() const { return cap_; }
    void setStrokeCap(Cap cap) { cap_ = cap; }
    Join strokeJoin() const { return join_; }
    void setStrokeJoin(Join join) { join_ = join; }
    bool isAntiAlias() const { return antiAlias_; }
    void setAntiAlias(bool on) { antiAlias_ = on; }

    // Alternating on and off lengths along the outline, starting phase units into the pattern;
    // an empty list draws solid.
    void setDash(std::vector<float> intervals, float phase = 0) {
        dashIntervals_ = std::move(intervals);
        dashPhase_ = phase;
    }
    const std::vector<float>& dashIntervals() const { return dashIntervals_; }
    float dashPhase() const { return dashPhase_; }

    // Blurs what is drawn with a Gaussian of this standard deviation (transparent beyond the
    // edges); 0 draws sharp.
    void setBlurSigma(float sigma) { blurSigma_ = sigma; }
    float blurSigma() const { return blurSigma_; }

private:
    Color color_ = 0xff000000;
    Style style_ = Style::Fill;
    float strokeWidth_ = 1;
    Cap cap_ = Cap::Butt;
    Join join_ = Join::Miter;
    bool antiAlias_ = false;
    std::vector<float> dashIntervals_;
    float dashPhase_ = 0;
    float blurSigma_ = 0;
};

}  // namespace vistral::gfx
