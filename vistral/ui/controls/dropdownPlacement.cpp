/*
 * Works out the side and height of a drop-down list from plain numbers, without touching a widget.
 */
#include "vistral/ui/controls/dropdownPlacement.hpp"

#include <algorithm>

namespace vistral::ui {

DropdownPlacement placeDropdown(float rowHeight, std::size_t rows, std::uint64_t maxVisibleRows,
                                std::int32_t windowHeight, std::int32_t anchorTop, std::int32_t anchorHeight) {
    const float desired = std::min(static_cast<float>(maxVisibleRows) * rowHeight, static_cast<float>(rows) * rowHeight);
    const auto below = static_cast<float>(windowHeight - anchorTop - anchorHeight);
    const auto above = static_cast<float>(anchorTop);
    DropdownPlacement placement;
    float height = 0;
    if (desired <= below) {
        height = desired;
    } else if (desired <= above) {
        placement.above = true;
        height = desired;
    } else if (below < above) {
        placement.above = true;
        height = above;
    } else {
        height = below;
    }
    // With rows of 36 and 270 pixels of room, 7.5 is cut to 7 rows, giving a height of 252.
    float fitting = rowHeight > 0 ? static_cast<float>(static_cast<std::int64_t>(height / rowHeight)) : 0;
    // Room for less than one row, or an empty list, still gives one row.
    if (fitting < 1) fitting = 1;
    placement.height = static_cast<std::int32_t>(fitting * rowHeight);
    return placement;
}

}  // namespace vistral::ui
