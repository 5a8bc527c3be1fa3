/*
 * Checks what newly constructed events hold before a handler has touched them: nothing is
 * accepted, no drag data or image is set, and arguments arrive in the right fields.
 */
#include <gtest/gtest.h>

#include "vistral/ui/event.hpp"
#include "vistral/ui/widget.hpp"

using namespace vistral::ui;

TEST(Events, StartUnacceptedWithTheirDefaults) {
    Widget w;
    // The text is a single é, which takes two bytes in UTF-8; the size below counts bytes, not
    // characters.
    KeyPressEvent key(&w, Key::Character, KeyModifier::None, "\xc3\xa9");
    EXPECT_EQ(key.widget, &w);
    EXPECT_FALSE(key.accepted);
    EXPECT_EQ(key.text.size(), 2u);
    MouseButtonPressEvent press(&w, {3, 4}, MouseButton::Right, KeyModifier::None);
    EXPECT_EQ(static_cast<int>(press.button), 2);
    EXPECT_EQ(press.modifiers, KeyModifier::None);
    MouseWheelEvent wheel(&w, {1, 1}, 0.5, -1.0);
    EXPECT_EQ(wheel.modifiers, KeyModifier::None);
    DragStartEvent start(&w, {1, 2});
    EXPECT_TRUE(start.data.empty());
    EXPECT_EQ(start.allowedActions, DropAction::Copy | DropAction::Move);
    EXPECT_FALSE(start.dragImage);
    DropEvent drop(&w, {0, 0}, {"text/plain"}, DropAction::Copy, DataTransfer{});
    EXPECT_FALSE(drop.dropAccepted);
    EXPECT_EQ(drop.dropAction, DropAction::None);
    // The old width and height come first, then the new ones.
    SizeChangedEvent size(&w, 1, 2, 3, 4);
    EXPECT_EQ(size.oldSize, (Size{1, 2}));
    EXPECT_EQ(size.newSize, (Size{3, 4}));
}
