/*
 * Shortens text to a pixel width by adding up the widths of single code points, each laid out
 * alone through styleTextLayout. One routine cuts at the end during a single scan, the other lists
 * the code points first and cuts in the middle.
 */
#include "vistral/ui/styles/elideText.hpp"

#include <algorithm>
#include <vector>

#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

namespace {

// Judges by the lead byte alone, so callers must guard against a length that runs past the end of
// the text.
std::size_t codePointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

std::vector<TextCodePoint> textCodePoints(std::string_view text, const Font& font) {
    std::vector<TextCodePoint> out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::min(text.size() - at, codePointLength(static_cast<unsigned char>(text[at])));
        out.push_back(TextCodePoint{at, styleTextLayout(text.substr(at, n), font).width});
        at += n;
    }
    return out;
}

std::string elideText(std::string_view text, const Font& font, float maxWidth, std::string_view ellipsis) {
    const float ellipsisWidth = styleTextLayout(ellipsis, font).width;
    float sum = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = codePointLength(static_cast<unsigned char>(text[i]));
        // A partial code point at the end stops the scan, so no cut can fall inside it and its
        // width is not counted.
        if (i + n > text.size()) break;
        sum += styleTextLayout(text.substr(i, n), font).width;
        i += n;
        // The scan goes on after the last cut that leaves room for the ellipsis, because the full
        // width decides whether to cut at all. With 10-wide code points, a 12-wide ellipsis and a
        // limit of 50, cut stops after three.
        if (maxWidth - ellipsisWidth >= sum) cut = i;
    }
    if (maxWidth >= sum) return std::string(text);
    return std::string(text.substr(0, cut)).append(ellipsis);
}

std::string elideTextMiddle(std::string_view text, const Font& font, float maxWidth) {
    constexpr std::string_view kEllipsis = "\u2026";
    const std::vector<TextCodePoint> points = textCodePoints(text, font);
    float whole = 0;
    for (const TextCodePoint& p : points) whole += p.width;
    if (whole <= maxWidth) return std::string(text);
    // Code points are taken from both ends in turn, always for the narrower side, while they fit.
    const float room = maxWidth - styleTextLayout(kEllipsis, font).width;
    // The kept parts are [0, head) and [tail, end). Eight 10-wide code points with a room of 38
    // keep two in front and one behind, as a fourth would need 40.
    std::size_t head = 0, tail = points.size();
    float headWidth = 0, tailWidth = 0;
    while (head < tail) {
        const bool front = headWidth <= tailWidth;
        const float next = front ? points[head].width : points[tail - 1].width;
        if (headWidth + tailWidth + next > room) break;
        if (front) {
            headWidth += next;
            ++head;
        } else {
            tailWidth += next;
            --tail;
        }
    }
    const std::size_t headEnd = head < points.size() ? points[head].at : text.size();
    // With no code point kept at the end, tail has no entry in points and the tail text is empty.
    const std::size_t tailStart = tail < points.size() ? points[tail].at : text.size();
    return std::string(text.substr(0, headEnd)).append(kEllipsis).append(text.substr(tailStart));
}

}  // namespace vistral::ui
