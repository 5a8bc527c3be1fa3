#include "vistral/ui/styles/elideText.hpp"

#include <vector>

#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

namespace {

std::size_t codePointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

struct CodePoint {
    std::size_t at;
    float width;
};

// The whole code points of the text, a partial one at its end left out.
std::vector<CodePoint> codePoints(std::string_view text, const Font& font) {
    std::vector<CodePoint> out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = codePointLength(static_cast<unsigned char>(text[i]));
        if (i + n > text.size()) break;
        out.push_back(CodePoint{i, styleTextLayout(text.substr(i, n), font).width});
        i += n;
    }
    return out;
}

}  // namespace

std::string elideText(std::string_view text, const Font& font, float maxWidth, std::string_view ellipsis) {
    const float ellipsisWidth = styleTextLayout(ellipsis, font).width;
    float sum = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = codePointLength(static_cast<unsigned char>(text[i]));
        if (i + n > text.size()) break;
        sum += styleTextLayout(text.substr(i, n), font).width;
        i += n;
        if (maxWidth - ellipsisWidth >= sum) cut = i;
    }
    if (maxWidth >= sum) return std::string(text);
    return std::string(text.substr(0, cut)).append(ellipsis);
}

std::string elideTextMiddle(std::string_view text, const Font& font, float maxWidth) {
    constexpr std::string_view kEllipsis = "\u2026";
    const std::vector<CodePoint> points = codePoints(text, font);
    float whole = 0;
    for (const CodePoint& p : points) whole += p.width;
    if (whole <= maxWidth) return std::string(text);
    // Code points are taken from both ends in turn, always for the narrower side, while they fit.
    const float room = maxWidth - styleTextLayout(kEllipsis, font).width;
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
    const std::size_t tailStart = tail < points.size() ? points[tail].at : text.size();
    return std::string(text.substr(0, headEnd)).append(kEllipsis).append(text.substr(tailStart));
}

}  // namespace vistral::ui
