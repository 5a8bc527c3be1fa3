/*
 * Draws one spoke outline twelve times in steps of 30 degrees and shades each copy by its distance
 * from the leading spoke. The angle does not turn the ring; it only picks which spoke leads, so
 * the motion goes in twelve steps. ensureSpokePath keeps an outline for one size, and paint uses
 * it when that size fits or else builds one for the call.
 */
#include "vistral/ui/styles/spinnerStyle.hpp"

#include <algorithm>
#include <cmath>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/controls/spinner.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

gfx::Path SpinnerStyle::spokePathFor(float length, float width) {
    gfx::Path path;
    path.addRRect(gfx::RRect::MakeRectXY(gfx::Rect::makeLTRB(-width / 2, -length, width / 2, 0), width / 2, width / 2));
    return path;
}

void SpinnerStyle::ensureSpokePath(float length, float width) {
    // The kept sizes start at -1, so the first call with a real size builds the outline.
    if (length == cachedSpokeLength && width == cachedSpokeWidth && !spokePath.isEmpty()) return;
    spokePath = spokePathFor(length, width);
    cachedSpokeLength = length;
    cachedSpokeWidth = width;
}

int SpinnerStyle::leadSpoke(float angle) {
    if (!std::isfinite(angle)) return 0;
    // fmod keeps the sign of the angle, so -45 is lifted to 315, which gives spoke 10.
    float turned = std::fmod(angle, 360.0f);
    if (turned < 0) turned += 360.0f;
    // A tiny negative angle can round to exactly 360 above and would give 12; the clamp holds it
    // at 11.
    return std::clamp(static_cast<int>(turned / 360.0f * 12.0f), 0, 11);
}

gfx::Color SpinnerStyle::spokeColor(int i, int lead) const {
    // % can be negative, hence the added 12: spoke 1 with lead 3 gives -2, then 10.
    const int k = ((i - lead) % 12 + 12) % 12;
    // The lead colour's share falls by a twelfth per spoke; the floor of 0.1 matters only at k 11,
    // where 1/12 is less.
    const float m = std::max(1.0f - static_cast<float>(k) / 12.0f, 0.1f);
    gfx::Color color = 0xff000000;
    for (int shift : {16, 8, 0}) {
        const int tail = static_cast<int>((tailColor >> shift) & 0xff), head = static_cast<int>((leadColor >> shift) & 0xff);
        const int channel = static_cast<int>(static_cast<float>(tail) + static_cast<float>(head - tail) * m);
        color |= static_cast<gfx::Color>(channel & 0xff) << shift;
    }
    return color;
}

void SpinnerStyle::paint(const Spinner& spinner, gfx::Canvas* canvas, const Rect&) const {
    if (!canvas) return;
    const float w = static_cast<float>(spinner.width()), h = static_cast<float>(spinner.height());
    const bool captioned = !spinner.text().empty();
    // A caption limits the ring to 60 percent of the height. At 80 wide and 100 high, d is 60 with
    // its centre at 40, against 80 and 50 without one.
    const float d = captioned ? std::min(0.6f * h, w) : std::min(h, w);
    const float cx = w / 2, cy = captioned ? d / 2 + 10 : h / 2;
    const float length = 0.15f * d;
    // The kept outline serves while it fits; another size gets its own without touching the style.
    const gfx::Path own = length == cachedSpokeLength && spokeWidth == cachedSpokeWidth && !spokePath.isEmpty()
                              ? gfx::Path()
                              : spokePathFor(length, spokeWidth);
    const gfx::Path& spoke = own.isEmpty() ? spokePath : own;
    if (spoke.isEmpty()) return;

    const int lead = leadSpoke(spinner.angle());
    for (int i = 0; i < 12; ++i) {
        canvas->save();
        canvas->translate(cx, cy);
        canvas->rotate(static_cast<float>(i) * 30.0f);
        // This shift applies to the spoke before the turn. With a length of 0.15 d the spoke spans
        // 0.35 to 0.5 d from the centre, so the ring is d across.
        canvas->translate(0, -0.35f * d);
        canvas->drawPath(spoke, gfx::Paint(spokeColor(i, lead)));
        canvas->restore();
    }
    if (!captioned) return;
    const auto caption = styleTextLayout(spinner.text(), font);
    if (!caption.blob) return;
    gfx::FontMetrics metrics;
    font.toSkFont().getMetrics(&metrics);
    gfx::Paint ink(textColor);
    ink.setAntiAlias(true);
    // The ascent is negative, so subtracting it puts the caption's top at d + 20, which is 10
    // below the ring.
    canvas->drawTextBlob(caption.blob, (w - caption.width) / 2, d + 20 - metrics.ascent, ink);
}

}  // namespace vistral::ui
