#pragma once

#include "vistral/gfx/color.hpp"
#include "vistral/gfx/path.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class Spinner;

// A ring of twelve spokes whose brightness runs round with the spinner's angle, with an optional
// caption below.
class SpinnerStyle {
public:
    SpinnerStyle(gfx::Color lead, gfx::Color tail, float spokeWidthIn, gfx::Color text, const Font& fontIn)
        : leadColor(lead), tailColor(tail), spokeWidth(spokeWidthIn), textColor(text), font(fontIn) {}

    // Nothing without a canvas; the dirty rectangle is not used. Painting changes nothing in the
    // style, which every spinner of its theme shares.
    void paint(const Spinner& spinner, gfx::Canvas* canvas, const Rect& clip) const;
    // Rebuilds the kept spoke outline for another size.
    void ensureSpokePath(float length, float width);
    // One spoke pointing up from the origin.
    static gfx::Path spokePathFor(float length, float width);
    // The brightest spoke at an angle in degrees; any angle, infinite or not, gives one of 0 to 11.
    static int leadSpoke(float angle);
    // The opaque colour of spoke i while spoke `lead` is the brightest.
    gfx::Color spokeColor(int i, int lead) const;

    gfx::Color leadColor;
    gfx::Color tailColor;
    float spokeWidth;
    gfx::Color textColor;
    Font font;
    gfx::Path spokePath;
    float cachedSpokeLength = -1;
    float cachedSpokeWidth = -1;
};

}  // namespace vistral::ui
