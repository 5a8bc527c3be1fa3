#pragma once

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// The scroll bars of a scroll view: track and thumb colours and the bar metrics. The scroll view
// reads the thickness and the minimum thumb length and works out the thumb; the style paints it.
class ScrollViewStyle {
public:
    ScrollViewStyle(gfx::Color track, gfx::Color thumb, gfx::Color thumbHover, gfx::Color thumbActive, float thickness,
                    float thumbRadius, float minThumbLength, float margin)
        : track_(track), thumb_(thumb), thumbHover_(thumbHover), thumbActive_(thumbActive), thickness_(thickness),
          thumbRadius_(thumbRadius), minThumbLength_(minThumbLength), margin_(margin) {}

    gfx::Color track() const { return track_; }
    gfx::Color thumb() const { return thumb_; }
    gfx::Color thumbHover() const { return thumbHover_; }
    gfx::Color thumbActive() const { return thumbActive_; }
    float thickness() const { return thickness_; }
    float thumbRadius() const { return thumbRadius_; }
    float minThumbLength() const { return minThumbLength_; }
    float margin() const { return margin_; }

    // The thumb's offset and length run along the bar from its top (vertical) or left (horizontal)
    // edge; the margin insets it across the bar only. Nothing without a canvas.
    void paintVerticalScrollBar(gfx::Canvas* canvas, const Rect& bar, bool hovered, bool dragging, float thumbOffset,
                                float thumbLength) const;
    void paintHorizontalScrollBar(gfx::Canvas* canvas, const Rect& bar, bool hovered, bool dragging,
                                  float thumbOffset, float thumbLength) const;

private:
    void paintBar(gfx::Canvas& canvas, const Rect& bar, bool hovered, bool dragging, float left, float top,
                  float right, float bottom) const;

    gfx::Color track_;
    gfx::Color thumb_;
    gfx::Color thumbHover_;
    gfx::Color thumbActive_;
    float thickness_;
    float thumbRadius_;
    float minThumbLength_;
    float margin_;
};

}  // namespace vistral::ui
