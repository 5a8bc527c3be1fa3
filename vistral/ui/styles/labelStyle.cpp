/*
 * Splits label text into lines, works out one baseline for the whole block from the font metrics,
 * and draws each line at a fixed step below it.
 */
#include "vistral/ui/styles/labelStyle.hpp"

#include <string_view>
#include <vector>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

void LabelStyle::paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const {
    if (!canvas) return;
    std::vector<std::string_view> lines;
    std::string_view rest(text);
    // Runs at least once, so empty text still gives one line, and a trailing line break adds an
    // empty line that counts towards the height.
    for (;;) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    gfx::FontMetrics metrics;
    font.toSkFont().getMetrics(&metrics);
    const float lineHeight = metrics.descent - metrics.ascent + metrics.leading;
    // The ascent is negative, so subtracting it goes from the block's top to the first baseline.
    // Height 40, two lines of 16 and ascent -12 give 4 + 12 = 16.
    const float first = static_cast<float>(rect.top) +
                        (static_cast<float>(rect.height()) - static_cast<float>(lines.size()) * lineHeight) / 2 -
                        metrics.ascent;
    gfx::Paint ink(textColor);
    ink.setAntiAlias(true);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Skipped lines keep their index, so the gap stays.
        if (lines[i].empty()) continue;
        canvas->drawTextBlob(styleTextBlob(lines[i], font), static_cast<float>(rect.left),
                             first + static_cast<float>(i) * lineHeight, ink);
    }
}

std::shared_ptr<LabelStyle> LabelStyle::defaultStyle() {
    static const auto style = std::make_shared<LabelStyle>(0xff000000, Font("", 400, 0, 5, 13));
    return style;
}

}  // namespace vistral::ui
