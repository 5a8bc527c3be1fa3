#include <gtest/gtest.h>

#include <memory>

#include "vistral/ui/flexLayout.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;
using Layouts = vistral::ui::testing::WindowFixture;

namespace {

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
    FlexLayout* raw = layout.get();
    owner.setLayout(std::move(layout));
    EXPECT_EQ(raw->pendingCount(), 0u);
    ASSERT_EQ(owner.children().size(), 2u);
    EXPECT_EQ(owner.children()[0].get(), a);
    EXPECT_EQ(owner.children()[1].get(), b);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(b->parent(), &owner);
    EXPECT_EQ(b->rect(), Rect(10, 0, 20, 20));

    // Registered on an attached layout: goes straight in and relayouts.
    Sized* c = raw->addWidget(std::make_unique<Sized>(Size{5, 5}));
    EXPECT_EQ(owner.children().back().get(), c);
    EXPECT_EQ(c->rect(), Rect(30, 0, 5, 20));

    // Leaving children lose their item.
    EXPECT_EQ(raw->itemCount(), 3u);
    owner.removeChild(c);
    EXPECT_EQ(raw->itemCount(), 2u);
    owner.clearChildren();
    EXPECT_EQ(raw->itemCount(), 0u);
}

TEST(FlexLayout, NeverAttachedLayoutDestroysItsPendingChildren) {
    bool destroyed = false;
    {
        FlexLayout layout;
        layout.addWidget(std::make_unique<Sized>(Size{1, 1}, Size{}, &destroyed));
    }
    EXPECT_TRUE(destroyed);
    Widget w;
    EXPECT_EQ(w.addChild(std::unique_ptr<Widget>()), nullptr);
    EXPECT_TRUE(w.children().empty());
}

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
    EXPECT_EQ(a->rect().width(), 30);
    EXPECT_EQ(b->rect().width(), 70);

    Widget narrow(Rect(0, 0, 50, 10));
    auto tight = std::make_unique<FlexLayout>();
    Sized* c = tight->addWidget(std::make_unique<Sized>(Size{40, 10}, Size{35, 0}));
    Sized* d = tight->addWidget(std::make_unique<Sized>(Size{40, 10}));
    tight->align = FlexLayout::Align::Center;
    narrow.setLayout(std::move(tight));
    EXPECT_EQ(c->rect().width(), 35);
    EXPECT_EQ(d->rect().width(), 25);
    EXPECT_EQ(d->rect().height(), 10);
}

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
