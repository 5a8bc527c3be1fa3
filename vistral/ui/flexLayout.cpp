#include "vistral/ui/flexLayout.hpp"

#include <algorithm>

namespace vistral::ui {

FlexLayout::~FlexLayout() {
    passChildren_.clear();
    pending_.clear();
}

void FlexLayout::attach(std::unique_ptr<Widget> child) {
    Widget* raw = child.get();
    owner_->children_.push_back(std::move(child));
    raw->setVisible(true);
    raw->setParent(owner_);
    owner_->relayout();
    owner_->markFocusChainDirty();
}

void FlexLayout::setWidget(Widget* owner) {
    owner_ = owner;
    if (!owner_) return;
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& child : pending)
        if (child) attach(std::move(child));
}

void FlexLayout::removeWidget(Widget* child) { items_.erase(child); }

const FlexItem* FlexLayout::item(const Widget* child) const {
    auto it = items_.find(child);
    return it == items_.end() ? nullptr : &it->second;
}

void FlexLayout::apply(const Rect& area, Widget* const* children, std::size_t count) {
    const Rect content = Rect::fromEdges(area.left + padding.left, area.top + padding.top,
                                         area.right - padding.right, area.bottom - padding.bottom);
    if (count == 0 || area.width() - padding.left - padding.right <= 0 ||
        area.height() - padding.top - padding.bottom <= 0)
        return;

    const bool row = direction == Direction::Row || direction == Direction::RowReverse;
    const bool reverse = direction == Direction::RowReverse || direction == Direction::ColumnReverse;
    const std::int32_t mainExtent = row ? content.width() : content.height();
    const std::int32_t crossExtent = row ? content.height() : content.width();
    auto mainOf = [row](const Size& s) { return row ? s.width : s.height; };
    auto crossOf = [row](const Size& s) { return row ? s.height : s.width; };

    passChildren_.assign(children, children + count);
    if (reverse) std::reverse(passChildren_.begin(), passChildren_.end());
    passItems_.clear();
    passBases_.clear();
    passSizes_.clear();
    passPositions_.clear();

    float totalBase = 0;
    float totalGrow = 0;
    float totalShrinkWeight = 0;
    for (Widget* child : passChildren_) {
        const FlexItem* found = item(child);
        FlexItem it = found ? *found : FlexItem{};
        const float base = static_cast<float>(it.basis ? *it.basis : mainOf(child->sizeHint()));
        passItems_.push_back(it);
        passBases_.push_back(base);
        totalBase += base;
        totalGrow += it.grow;
        totalShrinkWeight += it.shrink * base;
    }
    const std::int32_t gaps = gap * static_cast<std::int32_t>(count - 1);
    const float free = static_cast<float>(mainExtent - gaps) - totalBase;

    std::int32_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        float size = passBases_[i];
        if (free > 0 && totalGrow > 0) {
            size += free * passItems_[i].grow / totalGrow;
        } else if (free < 0 && totalShrinkWeight > 0) {
            size += free * passItems_[i].shrink * passBases_[i] / totalShrinkWeight;
            size = std::max(size, static_cast<float>(mainOf(passChildren_[i]->minimumSize())));
        }
        const auto whole = std::max<std::int32_t>(0, static_cast<std::int32_t>(size));
        passSizes_.push_back(whole);
        used += whole;
    }

    const std::int32_t leftover = std::max<std::int32_t>(0, mainExtent - gaps - used);
    const auto n = static_cast<std::int32_t>(count);
    std::int32_t offset = 0;
    std::int32_t between = 0;
    switch (justify) {
        case Justify::Start: break;
        case Justify::End: offset = leftover; break;
        case Justify::Center: offset = leftover / 2; break;
        case Justify::SpaceBetween: between = n > 1 ? leftover / (n - 1) : 0; break;
        case Justify::SpaceAround:
            offset = leftover / (2 * n);
            between = leftover / n;
            break;
        case Justify::SpaceEvenly:
            offset = leftover / (n + 1);
            between = offset;
            break;
    }

    std::int32_t position = (row ? content.left : content.top) + offset;
    for (std::size_t i = 0; i < count; ++i) {
        Widget* child = passChildren_[i];
        passPositions_.push_back(position);
        FlexItem::AlignSelf a = passItems_[i].alignSelf;
        if (a == FlexItem::AlignSelf::Auto) a = static_cast<FlexItem::AlignSelf>(static_cast<std::int32_t>(align) + 1);
        std::int32_t crossSize = crossExtent;
        std::int32_t crossPos = 0;
        if (a != FlexItem::AlignSelf::Stretch) {
            const std::int32_t hint = crossOf(child->sizeHint());
            if (hint > 0) crossSize = hint;
            if (a == FlexItem::AlignSelf::End) crossPos = crossExtent - crossSize;
            if (a == FlexItem::AlignSelf::Center) crossPos = (crossExtent - crossSize) / 2;
        }
        crossPos += row ? content.top : content.left;
        if (row)
            child->setGeometry(Rect(position, crossPos, passSizes_[i], crossSize));
        else
            child->setGeometry(Rect(crossPos, position, crossSize, passSizes_[i]));
        position += passSizes_[i] + gap + between;
    }
}

}  // namespace vistral::ui
