#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "vistral/ui/flexItem.hpp"
#include "vistral/ui/layout.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {

// One row or column of children with grow, shrink, basis, justification, alignment and a gap.
// Shares are rounded, and the last child takes what rounding left over, so the sizes fill the line.
class FlexLayout : public Layout {
public:
    enum class Direction : std::int32_t { Row = 0, RowReverse = 1, Column = 2, ColumnReverse = 3 };
    enum class Justify : std::int32_t { Start = 0, End = 1, Center = 2, SpaceBetween = 3, SpaceAround = 4, SpaceEvenly = 5 };
    enum class Align : std::int32_t { Stretch = 0, Start = 1, End = 2, Center = 3 };

    FlexLayout();
    ~FlexLayout() override;

    void setWidget(Widget* owner) override;
    void apply(const Rect& area, Widget* const* children, std::size_t count) override;
    void removeWidget(Widget* child) override;

    // Takes the child; it goes to the owner at once when attached, else waits until setWidget.
    template <class T>
    T* addWidget(std::unique_ptr<T> child, FlexItem item = {});

    // The registered parameters of a child, if any.
    const FlexItem* item(const Widget* child) const;
    std::size_t pendingCount() const { return pending_.size(); }
    std::size_t itemCount() const { return items_.size(); }

    Direction direction = Direction::Row;
    Justify justify = Justify::Start;
    Align align = Align::Stretch;
    std::int32_t gap = 0;

private:
    void attach(std::unique_ptr<Widget> child);

    // The steps of apply, in order; each fills the pass vectors that the next one reads. measure
    // returns the sum of the bases; grow and shrink share out free room or a deficit.
    std::int32_t measure(Widget* const* children, std::size_t count, bool reverse, bool row);
    void grow(std::int32_t free);
    void shrink(std::int32_t deficit, bool row);
    void justifyPositions(std::int32_t remaining);
    void place(const Point& origin, std::int32_t crossSize, bool row);

    std::unordered_map<const Widget*, FlexItem> items_;
    std::vector<std::unique_ptr<Widget>> pending_;
    std::vector<Widget*> passChildren_;
    std::vector<FlexItem> passItems_;
    std::vector<std::int32_t> passBases_;
    std::vector<std::int32_t> passSizes_;
    std::vector<std::int32_t> passPositions_;
};

template <class T>
T* FlexLayout::addWidget(std::unique_ptr<T> child, FlexItem item) {
    T* raw = child.get();
    items_[raw] = item;
    if (owner_) {
        if (child) attach(std::unique_ptr<Widget>(std::move(child)));
    } else {
        pending_.push_back(std::unique_ptr<Widget>(std::move(child)));
    }
    return raw;
}

}  // namespace vistral::ui
