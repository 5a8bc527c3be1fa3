/*
 * Sizes, wraps and paints a toast with a title, message lines, action buttons, a close cross and a
 * progress strip. The caller wraps the message with wrapMessage at textWidth and hands the lines
 * to paint, while measure repeats that wrapping to find the height. The rectangles for the close
 * button, icon and actions are relative to the toast's top left corner. Icon and progress flags
 * must agree across the calls, or the painted parts no longer fit the measured size.
 */
#include "vistral/ui/styles/toastStyle.hpp"

#include <algorithm>
#include <cmath>

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/text/splitLines.hpp"

namespace vistral::ui {

namespace {

// Shared by measure and actionButtonRects, so the height reserved is the height the buttons take.
constexpr float kActionHeight = 28;

// Reads the UTF-8 length from the lead byte, so 0xC3 gives 2. The result is capped at the bytes
// left, which keeps a sequence cut off at the end inside the text; the offset must lie before the
// end.
std::size_t codePointLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(n, text.size() - at);
}

}  // namespace

// The close button's column is kept free over the full height. A width of 320 with padding 16 and
// close size 16 leaves 320 - 32 - 16 - 4 = 268; an icon of 24 with gap 12 lowers that to 232.
float ToastStyle::textWidth(bool hasIcon) const {
    float w = width_ - 2 * padding_ - closeSize_ - 4;
    if (hasIcon) w -= iconSize_ + iconGap_;
    return w;
}

// Each line of the message is filled greedily, breaking at the last space that fits, or inside a
// word when none does. Empty lines are kept as empty entries, while an empty message gives no
// lines at all.
std::vector<std::string> ToastStyle::wrapMessage(std::string_view message, float maxWidth) const {
    std::vector<std::string> lines;
    if (message.empty()) return lines;
    for (std::string_view rest : splitLines(message)) {
        if (rest.empty()) {
            lines.emplace_back();
            continue;
        }
        while (!rest.empty()) {
            // prefix[k] is the width of the first ends[k] bytes, code points measured one by one.
            std::vector<std::size_t> ends{0};
            // Both lists start with 0 and grow together, so index k stands for k code points in
            // each. They are rebuilt for every output line because offsets count from the start of
            // what is left.
            std::vector<float> prefix{0};
            for (std::size_t at = 0; at < rest.size();) {
                const std::size_t n = codePointLength(rest, at);
                prefix.push_back(prefix.back() + styleTextLayout(rest.substr(at, n), messageFont_).width);
                at += n;
                ends.push_back(at);
            }
            if (prefix.back() <= maxWidth) {
                lines.emplace_back(rest);
                break;
            }
            // Turns a byte offset into an index by searching the sorted ends. A space is a single
            // byte, so in well-formed UTF-8 its offset is itself one of the ends.
            auto widthBefore = [&](std::size_t byte) {
                return prefix[static_cast<std::size_t>(std::lower_bound(ends.begin(), ends.end(), byte) - ends.begin())];
            };
            std::size_t space = std::string_view::npos;
            // At 10 per character and a limit of 80, "one two three" has spaces at widths 30 and
            // 70; the second is kept, giving "one two" and then "three".
            for (std::size_t at = rest.find(' '); at != std::string_view::npos; at = rest.find(' ', at + 1)) {
                if (widthBefore(at) > maxWidth) break;
                space = at;
            }
            if (space != std::string_view::npos) {
                lines.emplace_back(rest.substr(0, space));
                // The space at the break is dropped. Removing at least one byte also guarantees
                // that the loop ends.
                rest.remove_prefix(space + 1);
            } else {
                // With 10 per character and a limit of 35, "abcdef" splits into "abc" and "def".
                // Starting at 1 keeps the loop moving even when a single character is wider than
                // the limit.
                std::size_t k = 1;  // at least one code point per line
                while (k + 1 < ends.size() && prefix[k + 1] <= maxWidth) ++k;
                lines.emplace_back(rest.substr(0, ends[k]));
                rest.remove_prefix(ends[k]);
            }
        }
    }
    return lines;
}

// The title counts as one line whatever its text. With a title 18 high, spacing 4 and two message
// lines of 16, the content is 54; actions with spacing 8 make it 90, padding of 16 on both sides
// 122, and a progress strip of 4 makes 126.
Size ToastStyle::measure(std::string_view, std::string_view message, bool hasIcon, std::size_t actionCount,
                         bool hasProgress) const {
    const gfx::FontMetrics title = fontMetrics(titleFont_);
    float h = title.descent - title.ascent;
    if (!message.empty()) {
        const gfx::FontMetrics m = fontMetrics(messageFont_);
        h += titleSpacing_ + static_cast<float>(wrapMessage(message, textWidth(hasIcon)).size()) * (m.descent - m.ascent + m.leading);
    }
    if (hasIcon) h = std::max(h, iconSize_);
    if (actionCount > 0) h += actionSpacing_ + kActionHeight;
    float total = padding_ + h + padding_;
    if (hasProgress) total += progressHeight_;
    return {static_cast<std::int32_t>(std::ceil(width_)), static_cast<std::int32_t>(std::ceil(total))};
}

Rect ToastStyle::closeButtonRect(float toastWidth) const {
    const auto side = static_cast<std::int32_t>(closeSize_);
    return Rect(static_cast<std::int32_t>(toastWidth - padding_ - closeSize_), static_cast<std::int32_t>(padding_),
                side, side);
}

// Centred in the height left above the progress strip: height 100, strip 4 and icon 24 give a top
// of 48 - 12 = 36.
Rect ToastStyle::iconRect(bool hasProgress, float toastHeight) const {
    const float p = hasProgress ? progressHeight_ : 0;
    const auto side = static_cast<std::int32_t>(iconSize_);
    return Rect(static_cast<std::int32_t>(padding_),
                static_cast<std::int32_t>((toastHeight - p) / 2 - iconSize_ / 2), side, side);
}

// Buttons run left to right in label order, so an index here is the index of the action. Each is
// its label plus 20, rounded up, with gaps of 8: a label of 40.3 gives a button of 61, and the
// next one starts 69 further on.
std::vector<Rect> ToastStyle::actionButtonRects(const std::vector<std::string>& labels, bool hasProgress,
                                                float toastHeight) const {
    const float p = hasProgress ? progressHeight_ : 0;
    const auto top = static_cast<std::int32_t>(toastHeight - padding_ - p - kActionHeight);
    std::vector<Rect> rects;
    float x = padding_;
    for (const std::string& label : labels) {
        const float w = std::ceil(styleTextLayout(label, actionFont_).width + 20);
        rects.emplace_back(static_cast<std::int32_t>(x), top, static_cast<std::int32_t>(w),
                           static_cast<std::int32_t>(kActionHeight));
        x += w + 8;
    }
    return rects;
}

// Message lines are drawn as given, without further wrapping. A negative progress means no strip,
// and a hovered action matching no index highlights none. The icon flag only shifts the texts to
// the right.
void ToastStyle::paint(gfx::Canvas* canvas, const Rect& toast, std::string_view title,
                       const std::vector<std::string>& messageLines, bool hasIcon,
                       const std::vector<std::string>& actions, bool closeHovered, float progress,
                       int hoveredAction) const {
    if (!canvas) return;
    const gfx::Rect bounds = toCanvasRect(toast);
    const float L = bounds.left, T = bounds.top, W = bounds.right - bounds.left, H = bounds.bottom - bounds.top;
    const auto rounded = gfx::RRect::MakeRectXY(bounds, cornerRadius_, cornerRadius_);
    // Drawn before the panel so that the fill covers all but the part that spreads or is shifted
    // beyond it.
    if (gfx::colorAlpha(shadow_) != 0 && shadowBlur_ > 0) {
        gfx::Paint shadow(shadow_);
        shadow.setAntiAlias(true);
        shadow.setBlurSigma(shadowBlur_);
        const auto moved = gfx::Rect::makeLTRB(L, T + shadowOffset_, bounds.right, bounds.bottom + shadowOffset_);
        canvas->drawRRect(gfx::RRect::MakeRectXY(moved, cornerRadius_, cornerRadius_), shadow);
    }
    gfx::Paint fill(background_);
    fill.setAntiAlias(true);
    canvas->drawRRect(rounded, fill);
    drawInsetBorder(*canvas, bounds, border_, borderWidth_, cornerRadius_);

    // The close cross.
    const float cx = L + W - padding_ - closeSize_ / 2, cy = T + padding_ + closeSize_ / 2;
    const float arm = 0.3f * closeSize_;
    gfx::Paint cross(closeHovered ? closeHover_ : close_);
    cross.setAntiAlias(true);
    cross.setStyle(gfx::Paint::Style::Stroke);
    cross.setStrokeWidth(1.5f);
    cross.setStrokeCap(gfx::Paint::Cap::Round);
    canvas->drawLine(cx - arm, cy - arm, cx + arm, cy + arm, cross);
    canvas->drawLine(cx - arm, cy + arm, cx + arm, cy - arm, cross);

    const float x = L + padding_ + (hasIcon ? iconSize_ + iconGap_ : 0);
    const gfx::FontMetrics tm = fontMetrics(titleFont_);
    drawStyleText(canvas, title, titleFont_, title_, x, T + padding_ - tm.ascent);
    const gfx::FontMetrics mm = fontMetrics(messageFont_);
    const float messageLineHeight = mm.descent - mm.ascent + mm.leading;
    // The message starts below one title line and the spacing, even when the title is empty,
    // matching the height measure reserves.
    float top = T + padding_ + (tm.descent - tm.ascent) + titleSpacing_;
    for (const std::string& line : messageLines) {
        drawStyleText(canvas, line, messageFont_, message_, x, top - mm.ascent);
        top += messageLineHeight;
    }

    // The strip raises the buttons by its height, so its presence is derived from progress just as
    // it is for the painting below.
    const auto rects = actionButtonRects(actions, progress >= 0, H);
    const gfx::FontMetrics am = fontMetrics(actionFont_);
    for (std::size_t i = 0; i < actions.size() && i < rects.size(); ++i) {
        // The button rectangles are local to the toast, so its corner is added before drawing.
        const gfx::Rect r = toCanvasRect(rects[i].translated(toast.topLeft()));
        gfx::Paint button(static_cast<int>(i) == hoveredAction ? actionHoverBackground_ : actionBackground_);
        button.setAntiAlias(true);
        canvas->drawRRect(gfx::RRect::MakeRectXY(r, 4, 4), button);
        // The label is centred on both axes: with a centre of 50, ascent -11 and descent 3 the
        // baseline is 54 and the line spans 43 to 57.
        const float centreX = (r.left + r.right) / 2, centreY = (r.top + r.bottom) / 2;
        drawStyleText(canvas, actions[i], actionFont_, actionText_, centreX - styleTextLayout(actions[i], actionFont_).width / 2,
                 centreY - (am.ascent + am.descent) / 2);
    }

    if (progress >= 0) {
        // Values above 1 fill the whole width; 0.25 of a toast 320 wide fills 80.
        const float fraction = std::clamp(progress, 0.0f, 1.0f);
        canvas->save();
        // The strip is a plain rectangle, so the rounded clip is what keeps it inside the bottom
        // corners.
        canvas->clipRRect(rounded, false);
        gfx::Paint strip(progress_);
        strip.setAntiAlias(true);
        canvas->drawRect(gfx::Rect::makeLTRB(L, T + H - progressHeight_, L + fraction * W, T + H), strip);
        canvas->restore();
    }
}

}  // namespace vistral::ui
