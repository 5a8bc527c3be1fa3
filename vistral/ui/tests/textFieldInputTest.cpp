/*
 * Drives a text field with keys, mouse and clipboard and checks the text, cursor, selection and
 * scroll position it ends with. Most tests call the field's own handlers through the fixture,
 * while two send keys by the widget dispatch or the window's native callbacks to check the route
 * to the field. makeField removes the former field, so a second call in a test starts from fresh
 * state. Time stands still unless a test adds to clock, and that decides whether two presses form
 * a double click.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vistral/ui/clipboard.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/tests/textFieldFixture.hpp"

using namespace vistral::ui;
using TextFieldInput = vistral::ui::testing::TextFieldFixture;

namespace {

constexpr auto None = KeyModifier::None;
constexpr auto Shift = KeyModifier::Shift;
constexpr auto Ctrl = KeyModifier::Ctrl;

}  // namespace

TEST_F(TextFieldInput, TheKeyTable) {
    // Each case starts from "one two" with the cursor at 4 (before "two") and no selection.
    struct Case {
        // Streamed into every expectation, since all rows share the same four checks and a failure
        // would not otherwise tell which row it was.
        const char* name;
        Key key;
        KeyModifier modifiers;
        std::string text;
        bool readOnly;
        // What key() returns. It is separate from whether the text changed: a character typed into
        // a read-only field is accepted and dropped, while Backspace there is refused.
        bool accepted;
        std::string after;
        // Counted in bytes, which in this ASCII text equals characters.
        std::size_t cursor;
        std::string selected;
    };
    // Moving and selecting work in read-only rows too. Ctrl+Left from 4 skips the space and the
    // word before it and lands on 0; Ctrl+Right from 4 finds no further word and stops at the end,
    // 7.
    const std::vector<Case> cases = {
        {"backspace", Key::Backspace, None, "", false, true, "onetwo", 3, ""},
        {"backspace read-only", Key::Backspace, None, "", true, false, "one two", 4, ""},
        {"delete", Key::Delete, None, "", false, true, "one wo", 4, ""},
        {"delete read-only", Key::Delete, None, "", true, false, "one two", 4, ""},
        {"left", Key::Left, None, "", false, true, "one two", 3, ""},
        {"shift left", Key::Left, Shift, "", false, true, "one two", 3, " "},
        {"ctrl left", Key::Left, Ctrl, "", false, true, "one two", 0, ""},
        {"ctrl shift left", Key::Left, Ctrl | Shift, "", true, true, "one two", 0, "one "},
        {"right", Key::Right, None, "", true, true, "one two", 5, ""},
        {"ctrl right", Key::Right, Ctrl, "", false, true, "one two", 7, ""},
        {"shift home", Key::Home, Shift, "", true, true, "one two", 0, "one "},
        {"ctrl home", Key::Home, Ctrl, "", false, true, "one two", 0, ""},
        {"end", Key::End, None, "", false, true, "one two", 7, ""},
        {"character", Key::Character, None, "X", false, true, "one Xtwo", 5, ""},
        {"character with alt", Key::Character, KeyModifier::Alt, "@", false, true, "one @two", 5, ""},
        {"character read-only", Key::Character, None, "X", true, true, "one two", 4, ""},
        {"empty character", Key::Character, None, "", false, true, "one two", 4, ""},
        {"ctrl a", Key::Character, Ctrl, "a", true, true, "one two", 7, "one two"},
        {"ctrl A", Key::Character, Ctrl, "A", false, true, "one two", 7, "one two"},
        // Left to the window, whose Ctrl+Shift+A is a menu shortcut.
        {"ctrl shift A", Key::Character, Ctrl | Shift, "A", false, false, "one two", 4, ""},
        {"ctrl b", Key::Character, Ctrl, "b", false, false, "one two", 4, ""},
        {"ctrl x read-only", Key::Character, Ctrl, "x", true, false, "one two", 4, ""},
        {"ctrl v read-only", Key::Character, Ctrl, "v", true, false, "one two", 4, ""},
        {"ctrl z read-only", Key::Character, Ctrl, "z", true, false, "one two", 4, ""},
        {"ctrl y read-only", Key::Character, Ctrl, "y", true, false, "one two", 4, ""},
        {"ctrl c read-only", Key::Character, Ctrl, "c", true, true, "one two", 4, ""},
    };
    // These must stay unaccepted with and without Ctrl, so that the field's parents get their
    // chance at them.
    for (const Key passOn : {Key::Tab, Key::Enter, Key::Escape, Key::Up, Key::Down, Key::PageUp, Key::PageDown,
                             Key::F5, Key::Shift}) {
        makeField("one two");
        field->setCursorPosition(4);
        EXPECT_FALSE(key(passOn)) << static_cast<int>(passOn);
        EXPECT_FALSE(key(passOn, Ctrl)) << static_cast<int>(passOn);
    }
    // A new field for each row, because text, selection and the read-only flag would otherwise
    // carry over from the row before.
    for (const Case& c : cases) {
        makeField("one two");
        field->setCursorPosition(4);
        field->setReadOnly(c.readOnly);
        EXPECT_EQ(key(c.key, c.modifiers, c.text), c.accepted) << c.name;
        EXPECT_EQ(field->text(), c.after) << c.name;
        EXPECT_EQ(field->cursorPosition(), c.cursor) << c.name;
        EXPECT_EQ(field->selectedText(), c.selected) << c.name;
    }
}

// Takes a single edit back, forward and back again. The second undo has something to undo only
// because the redo returned the step to the undo side.
TEST_F(TextFieldInput, UndoAndRedoKeys) {
    makeField();
    type("a");
    EXPECT_TRUE(ctrl("z", Shift));  // Shift plays no part: still undo
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(ctrl("y"));
    EXPECT_EQ(field->text(), "a");
    EXPECT_TRUE(ctrl("Z"));  // one byte: lowered
    EXPECT_EQ(field->text(), "");
}

TEST_F(TextFieldInput, KeysNeedTheFocusOrTheOwnersFocusAndAnEnabledField) {
    makeField("abc");
    // The handler is called directly here, so the refusal comes from the field itself and not from
    // a dispatch that skips unfocused widgets.
    field->setFocused(false);
    EXPECT_FALSE(type("x"));
    EXPECT_FALSE(key(Key::Left));
    EXPECT_EQ(field->text(), "abc");

    // The owner's focus stands in for the field's own. The x lands at the end because a new field
    // starts with its cursor there and the Left above was refused.
    field->setOwnerFocused(true);
    EXPECT_TRUE(type("x"));
    EXPECT_EQ(field->text(), "abcx");
    EXPECT_TRUE(field->isCaretVisible());
    field->setOwnerFocused(false);
    EXPECT_FALSE(field->isCaretVisible());

    // Both kinds of focus are set, which leaves the disabled state as the one reason to refuse the
    // key.
    field->setFocused(true);
    field->setEnabled(false);
    field->setOwnerFocused(true);
    EXPECT_FALSE(type("y"));
    EXPECT_EQ(field->text(), "abcx");
}

TEST_F(TextFieldInput, CharacterMessagesOfTheWindowAreTypedIntoTheFocusedField) {
    makeField();
    native().callbacks.onKeyPress(Key::Character, KeyModifier::None, "a");
    native().callbacks.onKeyPress(Key::Character, KeyModifier::NumLock, "\xc3\xa9");  // é from the layout
    native().callbacks.onKeyPress(Key::Character, KeyModifier::None, " ");
    // The text is now "a", "é" and a space. Left steps before the space and Backspace removes both
    // bytes of é, leaving "a ". The lock modifiers on the way must not turn typing or moving into
    // something else.
    native().callbacks.onKeyPress(Key::Left, KeyModifier::CapsLock, "");
    native().callbacks.onKeyPress(Key::Backspace, KeyModifier::None, "");
    EXPECT_EQ(field->text(), "a ");
}

TEST_F(TextFieldInput, TheKeysReachTheFieldThroughTheWindowAndUnhandledOnesBubble) {
    makeField("abc");
    std::vector<Key> bubbled;
    window->keyPressed().connect([&](KeyPressEvent& e) { bubbled.push_back(e.key); });
    // The return value tells whether someone accepted the key. The field takes the character, so
    // the window's slot sees only Enter, which it records without accepting.
    EXPECT_TRUE(Widget::dispatchKeyPress(field, Key::Character, None, "d"));
    EXPECT_FALSE(Widget::dispatchKeyPress(field, Key::Enter, None, ""));
    EXPECT_EQ(field->text(), "abcd");
    EXPECT_EQ(bubbled, (std::vector<Key>{Key::Enter}));
}

TEST_F(TextFieldInput, SelectionAndTheClipboard) {
    Clipboard* clipboard = app.clipboard();
    ASSERT_NE(clipboard, nullptr);
    clipboard->setText("before");

    makeField("Grüße, world");
    EXPECT_TRUE(ctrl("c"));  // nothing selected: the clipboard keeps its text
    EXPECT_EQ(clipboard->text(), "before");

    field->moveCursorToStart(false);
    // Five steps cover seven bytes, since ü and ß take two each and the cursor moves by whole
    // characters.
    for (int i = 0; i < 5; ++i) key(Key::Right, Shift);
    EXPECT_EQ(field->selectedText(), "Grüße");
    EXPECT_TRUE(ctrl("c"));
    EXPECT_EQ(clipboard->text(), "Grüße");

    std::vector<std::string> changes;
    // Connected after the copy, so the list shows that the cut raises exactly one change, carrying
    // the text after the removal.
    field->onTextChanged().connect([&](TextChangedEvent& e) { changes.push_back(e.newText); });
    EXPECT_TRUE(ctrl("x"));
    EXPECT_EQ(field->text(), ", world");
    EXPECT_EQ(changes, (std::vector<std::string>{", world"}));
    // The cursor was left at the start by the cut; moving it puts the pasted word behind the rest,
    // which tells the paste apart from an undo of the cut.
    field->moveCursorToEnd(false);
    EXPECT_TRUE(ctrl("v"));
    EXPECT_EQ(field->text(), ", worldGrüße");
    EXPECT_TRUE(ctrl("z"));
    EXPECT_EQ(field->text(), ", world");
    EXPECT_TRUE(ctrl("z"));  // the cut was its own step
    EXPECT_EQ(field->text(), "Grüße, world");

    // Password mode copies and cuts nothing, both keys still accepted; pasting is allowed.
    field->setPasswordMode(true);
    // Positions are byte offsets, and 3 falls inside the two-byte ü, so the selection ends before
    // it. It covers "Gr" alone, and the paste below turns "Grüße" into "keptüße".
    field->setSelection(0, 3);
    clipboard->setText("kept");
    EXPECT_TRUE(ctrl("c"));
    EXPECT_TRUE(ctrl("x"));
    EXPECT_EQ(clipboard->text(), "kept");
    EXPECT_EQ(field->text(), "Grüße, world");
    EXPECT_TRUE(ctrl("v"));
    EXPECT_EQ(field->text(), "keptüße, world");

    // Read-only: nothing is pasted or cut.
    field->setPasswordMode(false);
    field->setReadOnly(true);
    field->setSelection(0, 4);
    field->paste();
    field->cut();
    EXPECT_EQ(field->text(), "keptüße, world");
}

TEST_F(TextFieldInput, PastedLineBreaksAndControlCharactersAreDropped) {
    makeField();
    // Dropped characters leave no space behind, so the words run together. The "!" also ends the
    // \x7f escape: a hex digit in its place would be read as part of the number.
    app.clipboard()->setText("one\r\ntwo\nthree\tfour\x01\x7f!");
    EXPECT_TRUE(ctrl("v"));
    EXPECT_EQ(field->text(), "onetwothreefour!");
    app.clipboard()->setText("\n\r\t");  // nothing left to insert
    std::vector<std::string> changes;
    // Connected after the first paste, so that only the one with nothing to insert could add an
    // entry.
    field->onTextChanged().connect([&](TextChangedEvent& e) { changes.push_back(e.newText); });
    field->paste();
    EXPECT_TRUE(changes.empty());
}

TEST_F(TextFieldInput, ClicksPlaceTheCursorByCharacterHalves) {
    makeField("abc");
    const float inset = field->style()->inset();
    // Glyph edges are measured from the start of the text, so the first right edge is the width of
    // "a". A quarter of it is nearer to position 0, three quarters nearer to 1.
    const float a = field->glyphRights()[0];
    EXPECT_EQ(field->positionAtX(inset + a * 0.25f), 0u);
    EXPECT_EQ(field->positionAtX(inset + a * 0.75f), 1u);
    EXPECT_EQ(field->positionAtX(0), 0u);
    EXPECT_EQ(field->positionAtX(190), 3u);
    press(190);
    EXPECT_EQ(field->cursorPosition(), 3u);
    EXPECT_TRUE(field->isDragging());
    EXPECT_TRUE(release());
    EXPECT_FALSE(field->isDragging());
    EXPECT_FALSE(release(MouseButton::Right));

    // Moves past the double-click time, so that the next press is judged by its button alone.
    clock += 1000;
    press(static_cast<int>(inset), MouseButton::Right);  // only the left button counts
    EXPECT_EQ(field->cursorPosition(), 3u);
}

TEST_F(TextFieldInput, DoubleClicksSelectTheWordAndDraggingKeepsItWhole) {
    makeField("alpha beta gamma");
    const float inset = field->style()->inset();
    // "beta" covers bytes 6 to 10. Position 7 is the left edge of its "e", and one pixel more puts
    // the press inside that letter.
    const int inBeta = static_cast<int>(inset + field->xForPosition(7) + 1);  // within "beta"
    press(inBeta);
    release();
    clock += 200;
    press(inBeta + 3);  // within 500 ms and 3 pixels
    EXPECT_EQ(field->selectedText(), "beta");
    // The selection runs from 0 to 10. Had the drag started from the clicked character instead of
    // the word, it would end near 7 and cut "beta" apart.
    moveTo(static_cast<int>(inset + 1));  // drag to the start: the word stays selected
    EXPECT_EQ(field->selectionAnchor(), 0u);
    EXPECT_EQ(field->selectionEnd(), 10u);
    moveTo(inBeta);
    EXPECT_EQ(field->selectedText(), "beta");
    release();
    clock += 100;
    press(inBeta);  // a third quick click: the same word again
    EXPECT_EQ(field->selectedText(), "beta");
    release();

    // The long pause makes the next press a first click again. The one after it is quick enough,
    // so the distance alone keeps it from being a double click.
    clock += 1000;
    press(inBeta);
    release();
    clock += 100;
    press(inBeta + 4);  // 4 pixels away: another single click
    EXPECT_FALSE(field->hasSelection());

    // An empty field has no word under a double click, so nothing may be selected.
    makeField();
    press(10);
    clock += 100;
    press(10);
    EXPECT_FALSE(field->hasSelection());
}

TEST_F(TextFieldInput, DraggingPastTheEdgeScrollsTheText) {
    makeField(std::string(60, 'm'));
    field->moveCursorToStart(false);
    press(10);
    // 50 pixels right of the field. The cursor follows the pointer over the scrolled text, so one
    // move gets only part of the way to the end.
    moveTo(250);
    const float first = field->scrollX();
    EXPECT_GT(first, 0.0f);
    EXPECT_EQ(field->selectionEnd(), field->cursorPosition());
    EXPECT_LT(field->cursorPosition(), 60u);
    moveTo(250);  // a further move at the same place scrolls on, as the text moved under it
    EXPECT_GT(field->scrollX(), first);
    for (int i = 0; i < 20; ++i) moveTo(250);
    EXPECT_EQ(field->cursorPosition(), 60u);
    // Scrolling stops when the end of the text meets the right inset: the text's width less the
    // visible width, which is 200 minus an inset on each side.
    EXPECT_FLOAT_EQ(field->scrollX(), field->glyphRights().back() - (200 - 2 * field->style()->inset()));
    release();

    field->setEnabled(false);
    press(10);
    EXPECT_FALSE(field->isDragging());
    EXPECT_TRUE(release());  // a disabled field still ends a drag
}

TEST_F(TextFieldInput, TheCaretBlinksOnTheApplicationTick) {
    makeField("abc");
    EXPECT_TRUE(field->isCaretVisible());
    app.onCursorBlinkTick().emit();
    EXPECT_FALSE(field->isCaretVisible());
    type("d");  // typing shows the caret at once
    EXPECT_TRUE(field->isCaretVisible());
    // One tick hides the caret and the next shows it again.
    app.onCursorBlinkTick().emit();
    app.onCursorBlinkTick().emit();
    EXPECT_TRUE(field->isCaretVisible());

    field->setFocused(false);  // the blink stops and the caret hides
    EXPECT_FALSE(field->isCaretVisible());
    // The field was the signal's only listener, so an empty slot list proves that it disconnected
    // instead of merely ignoring the ticks.
    EXPECT_FALSE(app.onCursorBlinkTick().hasSlots());
}

TEST_F(TextFieldInput, CentredTextFitsOrFallsBackToLeftAlignment) {
    makeField("abc");
    field->setAlignment(TextField::Alignment::Center);
    const float width = field->glyphRights().back();
    EXPECT_FLOAT_EQ(field->textOffsetX(), (200 - width) * 0.5f);
    // Centred text ends at 100 + width / 2, so this point lies past its end and gives the last
    // position.
    EXPECT_EQ(field->positionAtX(100 + width), 3u);
    // Eighty letters do not fit. Centring them would push the start out of reach, so the offset is
    // that of left-aligned text, scroll included.
    field->setText(std::string(80, 'w'));
    EXPECT_EQ(field->textOffsetX(), field->style()->inset() - field->scrollX());
}

TEST_F(TextFieldInput, AThemeChangeReplacesAnOwnStyle) {
    // This font sets wider text than the theme's, so the last glyph edge tells which font the
    // positions were measured with.
    auto own = std::make_shared<TextFieldStyle>(0xff000000, 0xffffffff, 0xff00ff00, 0xffffffff, 0xff333333, 0xff00ff00,
                                                1.0f, 0.0f, 4.0f, Font("", 400, 0, 5, 30));
    auto* f = window->addChild(std::make_unique<TextField>(Rect(0, 0, 100, 30), "ab", own));
    EXPECT_EQ(f->style(), own);
    const float wide = f->glyphRights().back();
    f->setStyle(app.theme()->textFieldStyle());
    EXPECT_EQ(f->glyphRights().back(), wide);  // the positions wait for the next rebuild
    // Puts the own style back first, so that themeChanged has one to replace. Unlike setStyle, it
    // also measures the glyphs anew.
    f->setStyle(own);
    f->themeChanged();
    EXPECT_EQ(f->style(), app.theme()->textFieldStyle());
    EXPECT_LT(f->glyphRights().back(), wide);
}
