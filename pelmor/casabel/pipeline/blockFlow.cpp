/*
 * Places blocks from left to right in lines, in two passes: wrapIntoLines() decides from the
 * widths alone which line each block is on, then flowBlocks() turns the line numbers into
 * rectangles and a total height. The input order is kept and no block is resized.
 */
#include "pelmor/casabel/pipeline/blockFlow.hpp"

#include <algorithm>
#include <cstddef>

namespace pelmor::casabel::detail {

namespace {
constexpr std::int32_t kSideMargin = 20;
constexpr std::int32_t kTopMargin = 16;
constexpr std::int32_t kBlockGap = 24;
constexpr std::int32_t kLineGap = 16;
}  // namespace

std::vector<std::int32_t> wrapIntoLines(const std::vector<std::int32_t>& widths, std::int32_t gap,
                                        std::int32_t maxWidth) {
    std::vector<std::int32_t> lines;
    lines.reserve(widths.size());
    std::int32_t line = 0;
    std::int64_t lineWidth = 0;
    bool lineHasBlock = false;
    for (const std::int32_t width : widths) {
        if (lineHasBlock && lineWidth + gap + width > maxWidth) {
            ++line;
            lineWidth = 0;
            lineHasBlock = false;
        }
        lineWidth += width + (lineHasBlock ? gap : 0);
        lineHasBlock = true;
        lines.push_back(line);
    }
    return lines;
}

BlockFlow flowBlocks(const std::vector<vistral::ui::Size>& sizes, std::int32_t outerWidth) {
    // At an outer width of 40 or less nothing is left inside the margins, and every block gets its
    // own line.
    const std::int32_t innerWidth = outerWidth > 2 * kSideMargin ? outerWidth - 2 * kSideMargin : 0;
    std::vector<std::int32_t> widths;
    widths.reserve(sizes.size());
    for (const auto& size : sizes) {
        widths.push_back(size.width);
    }
    const auto lines = wrapIntoLines(widths, kBlockGap, innerWidth);

    BlockFlow flow;
    flow.places.reserve(sizes.size());
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t lineHeight = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0 && lines[i] != lines[i - 1]) {
            // The next line starts below the tallest block of the one just finished.
            y += lineHeight + kLineGap;
            lineHeight = 0;
            x = 0;
        } else if (x > 0) {
            x += kBlockGap;
        }
        flow.places.emplace_back(kSideMargin + x, kTopMargin + y, sizes[i].width, sizes[i].height);
        x += sizes[i].width;
        lineHeight = std::max(lineHeight, sizes[i].height);
    }
    // No blocks at all still give 32, the two margins.
    flow.contentHeight = y + lineHeight + 2 * kTopMargin;
    return flow;
}

}  // namespace pelmor::casabel::detail
