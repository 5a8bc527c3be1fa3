/*
 * Checks the edge rules of rectangles and the bit values of input flags. Rectangles order their
 * edges on construction and exclude the right and bottom ones, which decides how touching, empty
 * and disjoint ones behave.
 */
#include <gtest/gtest.h>

#include "vistral/ui/dropAction.hpp"
#include "vistral/ui/keyModifier.hpp"
#include "vistral/ui/rect.hpp"

using namespace vistral::ui;

TEST(Rect, OrdersEdgesOfNegativeExtents) {
    // From x = 10 a width of -4 reaches 6, so the two edges swap and the width reads as 4.
    Rect r(10, 20, -4, 6);
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 26);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(Rect(Point{3, 3}, Size{-3, -3}), Rect::fromEdges(0, 0, 3, 3));
}

TEST(Rect, ContainsExcludesRightAndBottomEdges) {
    struct Case {
        Point p;
        bool inside;
    };
    const Rect r(0, 0, 10, 10);
    // The last whole coordinate inside is 9; 10 is already outside.
    for (const Case& c : {Case{{0, 0}, true}, Case{{9, 9}, true}, Case{{10, 5}, false}, Case{{5, 10}, false},
                          Case{{-1, 5}, false}})
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(Rect, EmptyRectangleContainsAndIntersectsNothing) {
    const Rect empty(5, 5, 0, 0);
    EXPECT_FALSE(empty.contains({5, 5}));
    // An empty rectangle does not even intersect itself.
    EXPECT_FALSE(empty.intersects(empty));
    EXPECT_FALSE(empty.intersects(Rect(0, 0, 10, 10)));
}

TEST(Rect, IntersectionsAndTouchingEdges) {
    const Rect a(0, 0, 10, 10);
    EXPECT_FALSE(a.intersects(Rect(10, 0, 10, 10)));
    EXPECT_FALSE(a.intersects(Rect(0, 10, 10, 10)));
    const Rect b(9, 9, 10, 10);
    ASSERT_TRUE(a.intersects(b));
    // The larger left and the smaller right edge bound the overlap, here 9 and 10. For the
    // disjoint pair below these are 5 and 2, which get swapped, so check `intersects` before using
    // the result.
    EXPECT_EQ(a.intersected(b), Rect(9, 9, 1, 1));
    // Disjoint rectangles: the ordering turns the result into the gap between them.
    EXPECT_EQ(Rect(0, 0, 2, 2).intersected(Rect(5, 0, 2, 2)), Rect::fromEdges(2, 0, 5, 2));
}

TEST(Rect, UnitedKeepsEmptyRectanglesAndTranslatedMovesEdges) {
    // The empty rectangle still counts as a point at the origin and pulls the left and top edges
    // from 5 to 0.
    const Rect u = Rect(5, 5, 2, 2).united(Rect{});
    EXPECT_EQ(u, Rect::fromEdges(0, 0, 7, 7));
    EXPECT_EQ(Rect(1, 2, 3, 4).translated({-1, 10}), Rect(0, 12, 3, 4));
}

TEST(InputValues, BitSetsCombine) {
    EXPECT_EQ(static_cast<std::uint32_t>(DropAction::Copy | DropAction::Move), 3u);
    const KeyModifier m = KeyModifier::Ctrl | KeyModifier::CapsLock;
    EXPECT_TRUE(hasModifier(m, KeyModifier::Ctrl));
    EXPECT_FALSE(hasModifier(m, KeyModifier::Shift));
    // Caps Lock is left out of the shortcut bits, so a shortcut matches whether it is on or off.
    EXPECT_EQ(shortcutModifierBits(m), 2u);
}
