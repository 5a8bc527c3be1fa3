#pragma once

#include <cstddef>
#include <cstdint>

namespace vistral::ui {

// Where a drop-down list opens and how tall it is, in whole rows.
struct DropdownPlacement {
    bool above = false;
    std::int32_t height = 0;
};

// Below when the wanted height fits there, else above when it fits there, else on the roomier side
// (a tie goes below) cut to whole rows; always at least one row, even past the window's edge.
DropdownPlacement placeDropdown(float rowHeight, std::size_t rows, std::uint64_t maxVisibleRows,
                                std::int32_t windowHeight, std::int32_t anchorTop, std::int32_t anchorHeight);

}  // namespace vistral::ui
