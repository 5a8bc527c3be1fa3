/*
 * Places widgets in one row or column, reading their flex parameters from a map keyed by widget. A
 * child joins the owner through attach, at once or when setWidget supplies an owner. A layout pass
 * runs apply, which measures bases, grows or shrinks them to the room left after padding and gaps,
 * derives positions along the line, then sets each geometry. The steps share the pass vectors,
 * indexed alike in placing order, so they must run in that sequence.
 */
#include "vistral/ui/flexLayout.hpp"

#include <algorithm>
#include <cmath>

namespace vistral::ui {

FlexLayout::FlexLayout() : items_(8) { items_.max_load_factor(1.0f); }

FlexLayout::~FlexLayout() {
    passChildren_.clear();
    passItems_.clear();
    passBases_.clear();
    passSizes_.clear();
    passPositions_.clear();
    pending_.clear();
}

// Needs a non-null child and a set owner, which both callers check. The child is in the owner's
// list with its parent set before relayout runs, so that pass can already include it.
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
    // The list is emptied before the loop, because attach calls into the owner and must not find
    // children here that are already on their way. With a null owner they stay pending.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& child : pending)
        if (child) attach(std::move(child));
}

void FlexLayout::removeWidget(Widget* child) { items_.erase(child); }

// Null means the child was never registered; measure then falls back to a default FlexItem.
const FlexItem* FlexLayout::item(const Widget* child) const {
    auto it = items_.find(child);
    return it == items_.end() ? nullptr : &it->second;
}

namespace {

std::int32_t rounded(float v) { return static_cast<std::int32_t>(std::roundf(v)); }

// A size along the line (main) and across it (cross).
std::int32_t mainOf(const Size& s, bool row) { return row ? s.width : s.height; }
std::int32_t crossOf(const Size& s, bool row) { return row ? s.height : s.width; }

}  // namespace

// With an inner width of 300, a gap of 10 and three children of basis 50, free is 300 - 150 - 20 =
// 130. An empty list or an area used up by padding returns early and leaves the children's
// geometry untouched.
void FlexLayout::apply(const Rect& area, Widget* const* children, std::size_t count) {
    if (count == 0) return;
    const std::int32_t innerWidth = area.width() - padding.right - padding.left;
    if (innerWidth <= 0) return;
    const std::int32_t innerHeight = area.height() - padding.bottom - padding.top;
    if (innerHeight <= 0) return;
    const Point origin{area.left + padding.left, area.top + padding.top};

    const bool row = direction == Direction::Row || direction == Direction::RowReverse;
    const bool reverse = direction == Direction::RowReverse || direction == Direction::ColumnReverse;
    const std::int32_t mainSize = row ? innerWidth : innerHeight;
    const std::int32_t crossSize = row ? innerHeight : innerWidth;

    const std::int32_t totalBasis = measure(children, count, reverse, row);
    const auto n = static_cast<std::int32_t>(count);
    const std::int32_t totalGap = n >= 2 ? gap * (n - 1) : 0;
    const std::int32_t free = mainSize - totalBasis - totalGap;
    passSizes_.assign(passBases_.begin(), passBases_.end());
    if (free > 0)
        grow(free);
    else if (free < 0)
        shrink(-free, row);

    // Summed again because grow and shrink may leave the line short or too long: no child grows,
    // or minimums stop the shrinking. Only that difference is left to justify, and it can be
    // negative.
    std::int32_t used = 0;
    for (std::int32_t size : passSizes_) used += size;
    justifyPositions(mainSize - used - totalGap);
    place(origin, crossSize, row);
}

std::int32_t FlexLayout::measure(Widget* const* children, std::size_t count, bool reverse, bool row) {
    passChildren_.assign(children, children + count);
    // Only the order is reversed: Start still packs from the left or top edge, now beginning with
    // the last child.
    if (reverse) std::reverse(passChildren_.begin(), passChildren_.end());
    passItems_.clear();
    passBases_.clear();
    std::int32_t totalBasis = 0;
    for (Widget* child : passChildren_) {
        const FlexItem* found = item(child);
        const FlexItem it = found ? *found : FlexItem{};
        const std::int32_t basis = it.basis ? *it.basis : mainOf(child->sizeHint(), row);
        passItems_.push_back(it);
        passBases_.push_back(basis);
        totalBasis += basis;
    }
    return totalBasis;
}

// Shares free room in proportion to grow. For 130 among three children of grow 1, each gets 43 and
// the last one also the missing 1. Without any grow the sizes stay at their bases.
void FlexLayout::grow(std::int32_t free) {
    float growSum = 0;
    for (const FlexItem& it : passItems_) growSum += it.grow;
    if (growSum <= 0) return;
    std::int32_t extras = 0;
    for (std::size_t i = 0; i < passSizes_.size(); ++i) {
        const std::int32_t extra = rounded(passItems_[i].grow * static_cast<float>(free) / growSum);
        passSizes_[i] += extra;
        extras += extra;
    }
    // Whatever rounding gained or lost goes to the last child, whatever its grow.
    passSizes_.back() += free - extras;
}

// Cuts in proportion to basis times shrink, so large children give up more: bases 200 and 100 with
// equal shrink and a deficit of 30 lose 20 and 10. If a minimum of 190 holds the first, only 20 is
// taken and the last child drops from 90 to 80, unless its own minimum stops it and the line
// overflows.
void FlexLayout::shrink(std::int32_t deficit, bool row) {
    const std::size_t count = passSizes_.size();
    float weighted = 0;
    for (std::size_t i = 0; i < count; ++i) weighted += static_cast<float>(passBases_[i]) * passItems_[i].shrink;
    if (weighted <= 0) return;
    std::int32_t taken = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float share = static_cast<float>(passBases_[i]) * passItems_[i].shrink / weighted;
        const std::int32_t cut = rounded(share * static_cast<float>(deficit));
        const std::int32_t minimum = mainOf(passChildren_[i]->minimumSize(), row);
        passSizes_[i] = std::max(passBases_[i] - cut, minimum);
        // Negative for a child whose basis lies below its minimum, since it was raised; that adds
        // to what the last child must give up.
        taken += passBases_[i] - passSizes_[i];
    }
    // Negative while minimums kept the line too long, positive when rounding cut too much.
    const std::int32_t remainder = taken - deficit;
    if (remainder != 0) {
        const std::int32_t minimum = mainOf(passChildren_.back()->minimumSize(), row);
        passSizes_.back() = std::max(passSizes_.back() + remainder, minimum);
    }
}

void FlexLayout::justifyPositions(std::int32_t remaining) {
    const auto n = static_cast<std::int32_t>(passSizes_.size());
    passPositions_.clear();
    std::int32_t before = 0;  // sum of the sizes of the children already placed
    for (std::int32_t i = 0; i < n; ++i) {
        const float fi = static_cast<float>(i);
        const float fBefore = static_cast<float>(before);
        const float fGaps = static_cast<float>(gap * i);
        std::int32_t position = 0;
        switch (justify) {
            case Justify::Start: position = before + gap * i; break;
            case Justify::End: position = remaining + before + gap * i; break;
            case Justify::Center: position = remaining / 2 + before + gap * i; break;
            case Justify::SpaceBetween:
                // A single child has no space between, and n - 1 would divide by zero.
                position = n == 1 ? 0
                                  : rounded(fi * static_cast<float>(remaining) / static_cast<float>(n - 1)) + gap * i +
                                        before;
                break;
            case Justify::SpaceAround: {
                // Half a step goes outside each end: 60 left among three children gives offsets of
                // 10, 30 and 50 before sizes and gaps are added.
                const float step = static_cast<float>(remaining) / static_cast<float>(n);
                position = rounded((fi + 0.5f) * step + fBefore + fGaps);
                break;
            }
            case Justify::SpaceEvenly: {
                // The outer spaces equal the inner ones: 60 left among three children gives 15, 30
                // and 45.
                const float step = static_cast<float>(remaining) / static_cast<float>(n + 1);
                position = rounded((fi + 1.0f) * step + fBefore + fGaps);
                break;
            }
            default: position = 0; break;
        }
        passPositions_.push_back(position);
        before += passSizes_[static_cast<std::size_t>(i)];
    }
}

void FlexLayout::place(const Point& origin, std::int32_t crossSize, bool row) {
    for (std::size_t i = 0; i < passChildren_.size(); ++i) {
        Widget* child = passChildren_[i];
        const auto self = static_cast<std::int32_t>(passItems_[i].alignSelf);
        // AlignSelf values sit one above those of Align because Auto takes 0, so Center, 4, maps
        // to 3. Auto and out-of-range values use the layout's own align.
        const Align alignment = self >= 1 && self <= 4 ? static_cast<Align>(self - 1) : align;
        // A hint of zero or less fills the cross size. A larger hint is not clamped: 60 in a cross
        // size of 40 gives an offset of -20 for End and -10 for Center.
        const std::int32_t hint = crossOf(child->sizeHint(), row);
        std::int32_t offset = 0;
        std::int32_t extent = crossSize;
        switch (alignment) {
            case Align::Start: extent = hint > 0 ? hint : crossSize; break;
            case Align::End:
                extent = hint > 0 ? hint : crossSize;
                offset = crossSize - extent;
                break;
            case Align::Center:
                extent = hint > 0 ? hint : crossSize;
                offset = (crossSize - extent) / 2;
                break;
            case Align::Stretch:
            default: break;
        }
        if (row)
            child->setGeometry(Rect(origin.x + passPositions_[i], origin.y + offset, passSizes_[i], extent));
        else
            child->setGeometry(Rect(origin.x + offset, origin.y + passPositions_[i], extent, passSizes_[i]));
    }
}

}  // namespace vistral::ui
