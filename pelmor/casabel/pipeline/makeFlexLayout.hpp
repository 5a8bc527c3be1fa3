#pragma once

#include <cstdint>
#include <memory>

#include "vistral/ui/flexItem.hpp"
#include "vistral/ui/flexLayout.hpp"

namespace pelmor::casabel::detail {

// A flex layout with its settings written in one go; padding in the order top, right, bottom, left.
inline std::unique_ptr<vistral::ui::FlexLayout> makeFlexLayout(
    vistral::ui::FlexLayout::Direction direction, std::int32_t gap,
    vistral::ui::Layout::Padding padding = {},
    vistral::ui::FlexLayout::Align align = vistral::ui::FlexLayout::Align::Stretch,
    vistral::ui::FlexLayout::Justify justify = vistral::ui::FlexLayout::Justify::Start) {
    auto layout = std::make_unique<vistral::ui::FlexLayout>();
    layout->direction = direction;
    layout->justify = justify;
    layout->align = align;
    layout->gap = gap;
    layout->padding = padding;
    return layout;
}

// Neither grows nor shrinks: the child keeps its hinted size along the main axis.
inline constexpr vistral::ui::FlexItem kFixedItem{0.0f, 0.0f, std::nullopt, vistral::ui::FlexItem::AlignSelf::Auto};
inline constexpr vistral::ui::FlexItem kStretchItem{1.0f, 1.0f, std::nullopt, vistral::ui::FlexItem::AlignSelf::Auto};

}  // namespace pelmor::casabel::detail
