#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "pelmor/casabel/pipeline/makeFlexLayout.hpp"
#include "vistral/ui/flexLayout.hpp"
#include "vistral/ui/widget.hpp"

namespace pelmor::casabel::detail {

// A plain widget whose children sit in one flex line at their preferred sizes (no grow, no shrink),
// as the parameters panel's blocks, rows and file path controls do. Children go into the layout
// first; `finish` hands the layout to the widget, which lays them out once.
class FlexBox {
public:
    FlexBox(vistral::ui::FlexLayout::Direction direction, vistral::ui::FlexLayout::Align align, std::int32_t gap)
        : widget_(std::make_unique<vistral::ui::Widget>(vistral::ui::Rect())),
          layout_(makeFlexLayout(direction, gap, {}, align)) {}

    template <class T>
    T* add(std::unique_ptr<T> child) {
        return layout_->addWidget(std::move(child), kFixedItem);
    }

    std::unique_ptr<vistral::ui::Widget> finish(vistral::ui::Size preferredSize) {
        widget_->setPreferredSize(preferredSize);
        widget_->setLayout(std::move(layout_));
        return std::move(widget_);
    }

private:
    std::unique_ptr<vistral::ui::Widget> widget_;
    std::unique_ptr<vistral::ui::FlexLayout> layout_;
};

inline FlexBox makeRowBox(std::int32_t gap) {
    return FlexBox(vistral::ui::FlexLayout::Direction::Row, vistral::ui::FlexLayout::Align::Center, gap);
}

inline FlexBox makeColumnBox(std::int32_t gap) {
    return FlexBox(vistral::ui::FlexLayout::Direction::Column, vistral::ui::FlexLayout::Align::Stretch, gap);
}

}  // namespace pelmor::casabel::detail
