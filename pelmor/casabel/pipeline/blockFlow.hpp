#pragma once

#include <cstdint>
#include <vector>

#include "vistral/ui/rect.hpp"
#include "vistral/ui/size.hpp"

// How the parameters panel flows its group blocks into wrapped lines. Pure geometry.
namespace pelmor::casabel::detail {

// The line index of every width: a line takes blocks while they fit with `gap` between them; a
// block wider than `maxWidth` on an empty line stays there.
std::vector<std::int32_t> wrapIntoLines(const std::vector<std::int32_t>& widths, std::int32_t gap,
                                        std::int32_t maxWidth);

struct BlockFlow {
    std::vector<vistral::ui::Rect> places;  // one per block, at its preferred size
    std::int32_t contentHeight = 0;
};

// Blocks 24 apart on a line and lines 16 apart, inside margins of 20 left and right, 16 above and
// below.
BlockFlow flowBlocks(const std::vector<vistral::ui::Size>& sizes, std::int32_t outerWidth);

}  // namespace pelmor::casabel::detail
