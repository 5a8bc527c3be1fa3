/*
 * Checks the rectangles FlexLayout gives to the children of a widget, and who owns those children
 * before and after the layout is attached. Most tests follow one path: set the layout's fields,
 * add Sized children with known hints and minimums, hand the layout to an owner with setLayout,
 * which runs the pass, and compare each rect(). The raw pointers kept from addWidget and
 * layout.get() stay usable because ownership moves to the owner widget, which outlives the checks.
 * PassTable holds the arithmetic case by case; the other tests cover attaching, removal, hiding
 * and destruction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "vistral/ui/flexLayout.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;
using Layouts = vistral::ui::testing::WindowFixture;

namespace {

// A widget whose size hint and minimum are fixed by the test, so that expected rectangles can be
// worked out by hand. If given a flag, it sets it on destruction; the flag is borrowed and must
// outlive the widget.
class Sized : public Widget {
public:
    Sized(Size hint, Size minimum = {}, bool* destroyed = nullptr) : hint_(hint), min_(minimum), destroyed_(destroyed) {}
    ~Sized() override {
        if (destroyed_) *destroyed_ = true;
    }
    Size sizeHint() const override { return hint_; }
    Size minimumSize() const override { return min_; }

private:
    Size hint_;
    Size min_;
    bool* destroyed_;
};

// A default item with only the grow factor changed, so its basis comes from the widget's size
// hint.
FlexItem grow(float g) {
    FlexItem item;
    item.grow = g;
    return item;
}

}  // namespace

TEST(FlexLayout, PendingChildrenMoveInOnAttachInRegistrationOrder) {
    FlexLayout defaults;
    EXPECT_EQ(defaults.direction, FlexLayout::Direction::Row);
    EXPECT_EQ(defaults.justify, FlexLayout::Justify::Start);
    EXPECT_EQ(defaults.align, FlexLayout::Align::Stretch);
    EXPECT_EQ(defaults.gap, 0);
    EXPECT_EQ(defaults.padding.left + defaults.padding.top + defaults.padding.right + defaults.padding.bottom, 0);

    Widget owner(Rect(0, 0, 100, 20));
    auto layout = std::make_unique<FlexLayout>();
    auto hidden = std::make_unique<Sized>(Size{10, 10});
    Sized* a = layout->addWidget(std::move(hidden));
    Sized* b = layout->addWidget(std::make_unique<Sized>(Size{20, 10}));
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(layout->pendingCount(), 2u);
    // The layout is about to be moved into the owner; this pointer stays valid for as long as the
    // owner keeps it.
    FlexLayout* raw = layout.get();
    owner.setLayout(std::move(layout));
    EXPECT_EQ(raw->pendingCount(), 0u);
    ASSERT_EQ(owner.children().size(), 2u);
    // Order of registration is order of children, and so also order along the row.
    EXPECT_EQ(owner.children()[0].get(), a);
    EXPECT_EQ(owner.children()[1].get(), b);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(b->parent(), &owner);
    // The first child takes columns 0 to 9, so this one starts at 10. Its hint height is 10, but
    // the default Stretch alignment gives it the owner's full 20.
    EXPECT_EQ(b->rect(), Rect(10, 0, 20, 20));

    // Registered on an attached layout: goes straight in and relayouts.
    Sized* c = raw->addWidget(std::make_unique<Sized>(Size{5, 5}));
    EXPECT_EQ(owner.children().back().get(), c);
    // It starts after the first two, at 10 + 20 = 30, and the new pass has already run when
    // addWidget returns.
    EXPECT_EQ(c->rect(), Rect(30, 0, 5, 20));

    // Leaving children lose their item.
    EXPECT_EQ(raw->itemCount(), 3u);
    // Removing a child from the owner must also drop its item in the layout, or the layout would
    // keep an entry for a widget that is gone. From here on c must not be used.
    owner.removeChild(c);
    EXPECT_EQ(raw->itemCount(), 2u);
    owner.clearChildren();
    EXPECT_EQ(raw->itemCount(), 0u);
}

// Until it is attached, the layout is the sole owner of the widgets added to it, so they have to
// go with it at the end of the inner block.
TEST(FlexLayout, NeverAttachedLayoutDestroysItsPendingChildren) {
    bool destroyed = false;
    {
        FlexLayout layout;
        layout.addWidget(std::make_unique<Sized>(Size{1, 1}, Size{}, &destroyed));
    }
    EXPECT_TRUE(destroyed);
    Widget w;
    // Adding a null child is harmless: it returns null and leaves the list empty.
    EXPECT_EQ(w.addChild(std::unique_ptr<Widget>()), nullptr);
    EXPECT_TRUE(w.children().empty());
}

// The padding of 28 above and below and 32 at the sides leaves an area 136 × 44 at (32, 28) in a
// 200 × 100 owner. The children and the gap take 10 + 4 + 20 = 34, so with End the first starts at
// 168 - 34 = 134. In reverse the second child comes first, at 32, and the first follows at 32 + 20
// + 4 = 56.
TEST(FlexLayout, PaddingGapGrowAndReverseOrder) {
    struct Case {
        const char* name;
        FlexLayout::Direction direction;
        FlexLayout::Justify justify;
        Rect first;
        Rect second;
    };
    const Case cases[] = {
        {"row start", FlexLayout::Direction::Row, FlexLayout::Justify::Start, Rect(32, 28, 10, 44), Rect(46, 28, 20, 44)},
        {"row end", FlexLayout::Direction::Row, FlexLayout::Justify::End, Rect(134, 28, 10, 44), Rect(148, 28, 20, 44)},
        {"row reverse", FlexLayout::Direction::RowReverse, FlexLayout::Justify::Start, Rect(56, 28, 10, 44),
         Rect(32, 28, 20, 44)},
        {"column", FlexLayout::Direction::Column, FlexLayout::Justify::Start, Rect(32, 28, 136, 10),
         Rect(32, 42, 136, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget owner(Rect(0, 0, 200, 100));
        auto layout = std::make_unique<FlexLayout>();
        layout->direction = c.direction;
        layout->justify = c.justify;
        layout->gap = 4;
        layout->padding = {28, 32, 28, 32};
        Sized* first = layout->addWidget(std::make_unique<Sized>(Size{10, 10}));
        Sized* second = layout->addWidget(std::make_unique<Sized>(Size{20, 10}));
        owner.setLayout(std::move(layout));
        EXPECT_EQ(first->rect(), c.first);
        EXPECT_EQ(second->rect(), c.second);
    }
}

TEST(FlexLayout, GrowSharesFreeSpaceAndShrinkStopsAtMinimum) {
    Widget owner(Rect(0, 0, 100, 10));
    auto layout = std::make_unique<FlexLayout>();
    Sized* a = layout->addWidget(std::make_unique<Sized>(Size{10, 10}), grow(1));
    Sized* b = layout->addWidget(std::make_unique<Sized>(Size{10, 10}), grow(3));
    owner.setLayout(std::move(layout));
    // The hints use 20 of 100, and the free 80 is shared 1 to 3: 10 + 20 = 30 and 10 + 60 = 70.
    EXPECT_EQ(a->rect().width(), 30);
    EXPECT_EQ(b->rect().width(), 70);

    Widget narrow(Rect(0, 0, 50, 10));
    auto tight = std::make_unique<FlexLayout>();
    Sized* c = tight->addWidget(std::make_unique<Sized>(Size{40, 10}, Size{35, 0}));
    Sized* d = tight->addWidget(std::make_unique<Sized>(Size{40, 10}));
    tight->align = FlexLayout::Align::Center;
    narrow.setLayout(std::move(tight));
    // The hints exceed the width by 30, which would take 15 from each child. This one may not go
    // below 35, so it gives up only 5.
    EXPECT_EQ(c->rect().width(), 35);
    // The deficit the minimum kept from the first child comes out of the last one.
    EXPECT_EQ(d->rect().width(), 15);
    EXPECT_EQ(d->rect().height(), 10);
}

namespace {

// One child of a table case: what the widget reports, and the item it is registered with.
struct ChildSpec {
    Size hint;
    FlexItem item = {};
    Size minimum = {};
};

// Without a basis the size hint along the main axis is used. A basis of 0 makes a child start from
// nothing, so that its size comes from growing alone.
FlexItem item(float grow, std::optional<std::int32_t> basis = std::nullopt, float shrink = 1,
              FlexItem::AlignSelf self = FlexItem::AlignSelf::Auto) {
    return FlexItem{.grow = grow, .shrink = shrink, .basis = basis, .alignSelf = self};
}

// One row of PassTable. Rows are filled by position, so a row that sets a later field has to spell
// out the ones before it, and a new field belongs at the end.
struct FlexCase {
    const char* name;
    Size owner;
    std::vector<ChildSpec> children;
    std::vector<Rect> expected;  // in child order
    FlexLayout::Justify justify = FlexLayout::Justify::Start;
    FlexLayout::Direction direction = FlexLayout::Direction::Row;
    FlexLayout::Align align = FlexLayout::Align::Stretch;
    std::int32_t gap = 0;
    Layout::Padding padding = {};
};

}  // namespace

// Cross axis and padding: padding is given as top, right, bottom, left, so {5, 10, 15, 20} in 100
// × 100 leaves 70 columns from (20, 5). With Center in a height of 40, a child 10 high sits at 15
// and one 50 high overflows to -5. A child whose hint height is 0 gets the full 40 even with
// Start. Where padding uses up the whole width, the child keeps the empty rectangle it had.
TEST(FlexLayout, PassTable) {
    using J = FlexLayout::Justify;
    using A = FlexItem::AlignSelf;
    const Size h10{10, 10};
    // Main axis: shares are rounded and the last child takes what remains. Growing, 100 / 3 gives
    // 33, 33 and 34; with 5 left for two, 2.5 rounds to 3 each and the last drops from 10 to 9.
    // Shrinking by 5 takes 2 from each of three, and the surplus 1 goes back to the last: 8, 8, 9.
    // Positions are rounded from exact values: SpaceEvenly has 70 / 4 = 17.5 per space, giving 18,
    // 45 and 73. Center instead truncates 71 / 2 to 35.
    const FlexCase cases[] = {
        {"grow shares round, the last takes the rest", {100, 10},
         {{{}, item(1, 0)}, {{}, item(1, 0)}, {{}, item(1, 0)}},
         {Rect(0, 0, 33, 10), Rect(33, 0, 33, 10), Rect(66, 0, 34, 10)}},
        {"halves round away from zero", {5, 10}, {{{}, item(1, 0)}, {{}, item(1, 0)}},
         {Rect(0, 0, 3, 10), Rect(3, 0, 2, 10)}},
        {"a grow-0 last child absorbs the overshoot", {15, 10},
         {{{}, item(1, 0)}, {{}, item(1, 0)}, {{}, item(0, 10)}},
         {Rect(0, 0, 3, 10), Rect(3, 0, 3, 10), Rect(6, 0, 9, 10)}},
        {"a lone grow-0 child keeps its basis", {100, 10}, {{{20, 10}}}, {Rect(40, 0, 20, 10)}, J::Center},
        {"shrink weighs by basis, rounding surplus back to the last", {25, 10}, {{h10}, {h10}, {h10}},
         {Rect(0, 0, 8, 10), Rect(8, 0, 8, 10), Rect(16, 0, 9, 10)}},
        {"shrink stops at minimums, the last goes down to its own, then overflows", {50, 10},
         {{{40, 10}, item(0), {35, 0}}, {{40, 10}, item(0, std::nullopt, 0), {20, 0}}},
         {Rect(-5, 0, 35, 10), Rect(30, 0, 20, 10)}, J::End},
        {"no shrink weight overflows around the centre", {50, 10},
         {{{30, 10}, item(0, std::nullopt, 0)}, {{30, 10}, item(0, std::nullopt, 0)}},
         {Rect(-5, 0, 30, 10), Rect(25, 0, 30, 10)}, J::Center},
        {"start with gap", {100, 10}, {{{10, 10}}, {{20, 10}}}, {Rect(0, 0, 10, 10), Rect(14, 0, 20, 10)}, J::Start,
         FlexLayout::Direction::Row, FlexLayout::Align::Stretch, 4},
        {"end with gap", {100, 10}, {{{10, 10}}, {{20, 10}}}, {Rect(66, 0, 10, 10), Rect(80, 0, 20, 10)}, J::End,
         FlexLayout::Direction::Row, FlexLayout::Align::Stretch, 4},
        {"centre truncates", {101, 10}, {{{10, 10}}, {{20, 10}}}, {Rect(35, 0, 10, 10), Rect(45, 0, 20, 10)},
         J::Center},
        {"reverse puts the last child at the start", {100, 10}, {{{10, 10}}, {{20, 10}}},
         {Rect(20, 0, 10, 10), Rect(0, 0, 20, 10)}, J::Start, FlexLayout::Direction::RowReverse},
        {"space between", {100, 10}, {{h10}, {h10}, {h10}},
         {Rect(0, 0, 10, 10), Rect(45, 0, 10, 10), Rect(90, 0, 10, 10)}, J::SpaceBetween},
        {"space between with gap", {100, 10}, {{h10}, {h10}}, {Rect(0, 0, 10, 10), Rect(90, 0, 10, 10)},
         J::SpaceBetween, FlexLayout::Direction::Row, FlexLayout::Align::Stretch, 4},
        {"space between, one child at the start", {100, 10}, {{h10}}, {Rect(0, 0, 10, 10)}, J::SpaceBetween},
        {"space around", {100, 10}, {{h10}, {h10}, {h10}},
         {Rect(12, 0, 10, 10), Rect(45, 0, 10, 10), Rect(78, 0, 10, 10)}, J::SpaceAround},
        {"space around, one child centred", {100, 10}, {{{20, 10}}}, {Rect(40, 0, 20, 10)}, J::SpaceAround},
        {"space evenly", {100, 10}, {{h10}, {h10}, {h10}},
         {Rect(18, 0, 10, 10), Rect(45, 0, 10, 10), Rect(73, 0, 10, 10)}, J::SpaceEvenly},
        {"unknown justification puts everyone at the start", {100, 10}, {{h10}, {h10}},
         {Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)}, static_cast<J>(9)},
        {"column with padding and gap", {100, 100}, {{{5, 10}}, {{5, 20}}},
         {Rect(20, 5, 70, 10), Rect(20, 18, 70, 20)}, J::Start, FlexLayout::Direction::Column,
         FlexLayout::Align::Stretch, 3, {5, 10, 15, 20}},
        {"column reverse grows along the height", {20, 100}, {{{5, 10}, item(1)}, {{5, 10}}},
         {Rect(0, 10, 20, 90), Rect(0, 0, 20, 10)}, J::Start, FlexLayout::Direction::ColumnReverse},
        {"cross alignment, per child", {100, 40},
         {{h10}, {h10, item(0, std::nullopt, 1, A::End)}, {h10, item(0, std::nullopt, 1, A::Stretch)},
          {{10, 0}, item(0, std::nullopt, 1, A::Start)}, {{10, 50}}},
         {Rect(0, 15, 10, 10), Rect(10, 30, 10, 10), Rect(20, 0, 10, 40), Rect(30, 0, 10, 40), Rect(40, -5, 10, 50)},
         J::Start, FlexLayout::Direction::Row, FlexLayout::Align::Center},
        {"padding larger than the area touches nothing", {100, 10}, {{h10}}, {Rect()}, J::Start,
         FlexLayout::Direction::Row, FlexLayout::Align::Stretch, 0, {0, 60, 0, 40}},
    };
    for (const FlexCase& c : cases) {
        SCOPED_TRACE(c.name);
        Widget owner(Rect(0, 0, c.owner.width, c.owner.height));
        // The fields are set before setLayout, because attaching runs the pass that is checked.
        auto layout = std::make_unique<FlexLayout>();
        layout->direction = c.direction;
        layout->justify = c.justify;
        layout->align = c.align;
        layout->gap = c.gap;
        layout->padding = c.padding;
        std::vector<Sized*> added;
        for (const ChildSpec& spec : c.children)
            added.push_back(layout->addWidget(std::make_unique<Sized>(spec.hint, spec.minimum), spec.item));
        owner.setLayout(std::move(layout));
        // Guards the loop below, which indexes both lists with one counter.
        ASSERT_EQ(added.size(), c.expected.size());
        for (std::size_t i = 0; i < added.size(); ++i) EXPECT_EQ(added[i]->rect(), c.expected[i]) << "child " << i;
    }
}

// At first the children start at 0, 15 and 30, with a gap of 5 between neighbours. Hiding the
// middle one removes its 10 and one gap, so the last moves to 15 and grows to 85. The hidden child
// keeps its old rectangle, now overlapped, and also its item.
TEST(FlexLayout, HiddenChildrenTakeNoSpaceNorGapAndKeepTheirGeometry) {
    Widget owner(Rect(0, 0, 100, 10));
    auto layout = std::make_unique<FlexLayout>();
    layout->gap = 5;
    Sized* a = layout->addWidget(std::make_unique<Sized>(Size{10, 10}));
    Sized* b = layout->addWidget(std::make_unique<Sized>(Size{10, 10}));
    Sized* c = layout->addWidget(std::make_unique<Sized>(Size{10, 10}), item(1));
    FlexLayout* raw = layout.get();
    owner.setLayout(std::move(layout));
    ASSERT_EQ(b->rect(), Rect(15, 0, 10, 10));
    b->setVisible(false);
    EXPECT_EQ(b->rect(), Rect(15, 0, 10, 10));
    EXPECT_EQ(c->rect(), Rect(15, 0, 85, 10));
    EXPECT_NE(raw->item(b), nullptr);
    EXPECT_EQ(a->rect(), Rect(0, 0, 10, 10));
}

// Children can also come through the owner instead of the layout. The null entry is skipped, so
// two children remain; each gets a default item, and the second lies right after the first,
// stretched from 5 to 20 high.
TEST_F(Layouts, ChildrenAddedWithoutItemUseDefaults) {
    Widget* owner = add(window.get(), Rect(0, 0, 60, 20));
    owner->setLayout(std::make_unique<FlexLayout>());
    std::vector<std::unique_ptr<Widget>> list;
    list.push_back(std::make_unique<Sized>(Size{10, 5}));
    list.push_back(nullptr);
    list.push_back(std::make_unique<Sized>(Size{15, 5}));
    owner->addChildren(std::move(list));
    ASSERT_EQ(owner->children().size(), 2u);
    EXPECT_EQ(owner->children()[1]->rect(), Rect(10, 0, 15, 20));
    EXPECT_EQ(owner->children()[1]->absoluteOrigin(), (Point{10, 0}));
}
