/*
 * Checks text editing in TextField through its public methods and simulated keys: UTF-8
 * boundaries, the length limit, cursor and selection, undo, password mode, scrolling and focus.
 * Positions are byte indices that must lie on code point starts, so many cases use é (2 bytes) or
 * an em dash (3 bytes). The fixture's makeField() sets up the field under test, and tests advance
 * its clock by hand, so undo grouping is checked without waiting. Calling makeField() again starts
 * a fresh case within a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/tests/textFieldFixture.hpp"

using namespace vistral::ui;
using TextFieldEditing = vistral::ui::testing::TextFieldFixture;

namespace {

struct Change {
    std::string oldText, newText;
};

// Logs each change event of this field. Call it after makeField(), since it connects to the field
// it is given, and with a log that stays alive as long as the field can send events, because the
// slot keeps a reference to it.
std::vector<Change>* record(TextField& field, std::vector<Change>& log) {
    field.onTextChanged().connect([&log](TextChangedEvent& e) { log.push_back({e.oldText, e.newText}); });
    return &log;
}

}  // namespace

TEST(Utf8Boundaries, SequenceLengthsAndBoundariesFollowTheLeadBytes) {
    EXPECT_EQ(utf8SequenceLength('a'), 1u);
    EXPECT_EQ(utf8SequenceLength(0xc3), 2u);
    EXPECT_EQ(utf8SequenceLength(0xe2), 3u);
    EXPECT_EQ(utf8SequenceLength(0xf0), 4u);
    EXPECT_EQ(utf8SequenceLength(0x80), 1u);  // stray continuation byte
    EXPECT_EQ(utf8SequenceLength(0xff), 1u);

    const std::string s = "a\xc3\xa9\xe2\x80\x94";  // a, é, em dash: 1 + 2 + 3 bytes
    EXPECT_EQ(nextCodePointBoundary(s, 0), 1u);
    EXPECT_EQ(nextCodePointBoundary(s, 1), 3u);
    EXPECT_EQ(nextCodePointBoundary(s, 3), 6u);
    // A position past the end gives the text's size, so a caller cannot be led outside the text.
    EXPECT_EQ(nextCodePointBoundary(s, 9), 6u);
    EXPECT_EQ(nextCodePointBoundary("\xe2\x80", 0), 2u);  // cut short: ends at the text's end
    EXPECT_EQ(previousCodePointBoundary(s, 6), 3u);
    EXPECT_EQ(previousCodePointBoundary(s, 3), 1u);
    EXPECT_EQ(previousCodePointBoundary(s, 0), 0u);
    // Byte 2 lies inside é, which starts at 1, and byte 5 inside the dash, which starts at 3; 99
    // is first limited to the size, 6.
    EXPECT_EQ(floorToCodePointBoundary(s, 2), 1u);
    EXPECT_EQ(floorToCodePointBoundary(s, 5), 3u);
    EXPECT_EQ(floorToCodePointBoundary(s, 99), 6u);
}

TEST(Utf8Boundaries, TruncationCutsOnACodePointStart) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    };
    // A character that does not fit whole is dropped: é takes bytes 1 and 2, so a limit of 2
    // leaves only "a", and the dash needs all 3 bytes. The result can therefore be shorter than
    // the limit, even empty.
    for (const auto& [text, max, expected] : {Case{"abc", 5, "abc"}, Case{"abc", 2, "ab"}, Case{"abc", 0, ""},
                                              Case{"a\xc3\xa9", 2, "a"}, Case{"\xe2\x80\x94z", 2, ""},
                                              Case{"\xe2\x80\x94z", 3, "\xe2\x80\x94"}})
        EXPECT_EQ(truncateUtf8(text, max), expected) << text << " " << max;
}

TEST_F(TextFieldEditing, TheLimitOf1024BytesCutsBackToTheStartOfACharacter) {
    // 1022 ASCII bytes, then a three-byte character across byte 1024, then more.
    const std::string text = std::string(1022, 'x') + "\xe2\x80\x94" + "tail!";
    ASSERT_EQ(text.size(), 1030u);
    makeField(text);
    EXPECT_EQ(field->maxLength(), 1024u);
    // The dash would end at byte 1025, so it goes as a whole, and so does everything after it:
    // 1022 bytes stay, not 1024.
    EXPECT_EQ(field->text(), std::string(1022, 'x'));
    EXPECT_EQ(field->cursorPosition(), 1022u);

    makeField(std::string(1030, 'y'));
    EXPECT_EQ(field->text().size(), 1024u);
    // 1023 + 2 = 1025 bytes, so setText() must drop the é just as the initial text is cut.
    field->setText(std::string(1023, 'z') + "\xc3\xa9");
    EXPECT_EQ(field->text(), std::string(1023, 'z'));
}

TEST_F(TextFieldEditing, InsertionStopsAtTheLimitAndNeverSplitsACharacter) {
    std::vector<Change> log;
    makeField("abcd", 5);
    record(*field, log);
    field->insertText("\xc3\xa9");  // one byte of room: é does not fit whole
    EXPECT_EQ(field->text(), "abcd");
    ASSERT_EQ(log.size(), 1u);  // yet an event with equal texts
    EXPECT_EQ(log[0].oldText, log[0].newText);

    field->insertText("e");
    EXPECT_EQ(field->text(), "abcde");
    log.clear();
    field->insertText("f");  // full, nothing selected: no effect at all
    EXPECT_EQ(field->text(), "abcde");
    EXPECT_TRUE(log.empty());

    field->setSelection(1, 3);  // "bc" leaves two bytes of room
    // Room is counted with the selection taken out: "ade" is 3 of 5 bytes, so "XYZ" is cut to "XY"
    // and the cursor ends at 1 + 2 = 3.
    field->insertText("XYZ");
    EXPECT_EQ(field->text(), "aXYde");
    EXPECT_EQ(field->cursorPosition(), 3u);

    // A limit of 0 applies to the initial text as well as to later insertions.
    makeField("abc", 0);
    EXPECT_EQ(field->text(), "");
    field->insertText("a");
    EXPECT_EQ(field->text(), "");
}

TEST_F(TextFieldEditing, PositionsAreByteIndicesOnCodePointStarts) {
    makeField("a\xc3\xa9");  // aé, three bytes
    EXPECT_EQ(field->cursorPosition(), 3u);
    // One entry per code point: the byte index just after it. glyphRights() holds the matching
    // right edges, so both lists have the same length.
    EXPECT_EQ(field->glyphEnds(), (std::vector<std::size_t>{1, 3}));
    ASSERT_EQ(field->glyphRights().size(), 2u);
    EXPECT_GT(field->glyphRights()[0], 0.0f);
    EXPECT_GT(field->glyphRights()[1], field->glyphRights()[0]);
    EXPECT_EQ(field->xForPosition(0), 0.0f);
    EXPECT_EQ(field->xForPosition(2), field->glyphRights()[1]);  // inside é: its right edge

    field->deleteBackward();
    EXPECT_EQ(field->text(), "a");

    makeField("a\xc3\xa9");
    field->setCursorPosition(1);
    // Deletes both bytes of é in one step and leaves the cursor where it was.
    field->deleteForward();
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(field->cursorPosition(), 1u);

    makeField("a\xc3\xa9z");
    field->setCursorPosition(2);  // inside é
    EXPECT_EQ(field->cursorPosition(), 1u);
    field->setCursorPosition(99);
    EXPECT_EQ(field->cursorPosition(), 4u);
    // From 4 the first step goes to 3, before "z"; the second keeps 3 as the anchor and moves to
    // 1, selecting bytes 1 and 2.
    field->moveCursor(-1, false);
    field->moveCursor(-1, true);  // over both bytes of é
    EXPECT_EQ(field->cursorPosition(), 1u);
    EXPECT_EQ(field->selectedText(), "\xc3\xa9");
    // The start falls inside é and moves back to 1, so the selection holds the whole character.
    field->setSelection(2, 4);
    EXPECT_EQ(field->selectionAnchor(), 1u);
    EXPECT_EQ(field->selectedText(), "\xc3\xa9z");
}

TEST_F(TextFieldEditing, MovingWithoutShiftCollapsesTheSelectionToItsEnd) {
    makeField("abcdefg");
    field->setSelection(2, 5);
    // The cursor goes to the selection's edge on the side of the movement and no step further. The
    // second case has its anchor at 5 and cursor at 2, which shows that the order in the text
    // counts, not which end is the anchor.
    field->moveCursor(-1, false);
    EXPECT_EQ(field->cursorPosition(), 2u);
    EXPECT_FALSE(field->hasSelection());
    field->setSelection(5, 2);
    field->moveCursor(1, false);
    EXPECT_EQ(field->cursorPosition(), 5u);
}

TEST_F(TextFieldEditing, WordBoundariesSkipWhiteSpaceThenAWord) {
    makeField("foo  bar");
    // The spaces are bytes 3 and 4. Forwards from 3 both are skipped and then "bar", up to 8;
    // backwards from 5 they are skipped first and then "foo", down to 0.
    EXPECT_EQ(field->nextWordBoundary(3), 8u);
    EXPECT_EQ(field->previousWordBoundary(8), 5u);
    EXPECT_EQ(field->previousWordBoundary(5), 0u);
    EXPECT_EQ(field->nextWordBoundary(8), 8u);
    makeField("a\xe2\x80\x94" "b c");  // the em dash belongs to the word
    // 1 + 3 + 1 bytes: the word ends at the space, byte 5.
    EXPECT_EQ(field->nextWordBoundary(0), 5u);
    EXPECT_EQ(field->previousWordBoundary(5), 0u);
}

TEST_F(TextFieldEditing, SetTextReplacesOnlyADifferentText) {
    std::vector<Change> log;
    makeField("same");
    record(*field, log);
    field->setCursorPosition(1);
    // An equal text is no change: there is no event, and the cursor stays at 1 instead of going to
    // the end.
    field->setText("same");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(field->cursorPosition(), 1u);
    field->insertText("x");
    // A different text puts the cursor at its end and clears the undo history, so the "x" typed
    // before cannot be undone.
    field->setText("other");
    EXPECT_EQ(field->cursorPosition(), 5u);
    EXPECT_FALSE(field->canUndo());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].oldText, "sxame");
    EXPECT_EQ(log[1].newText, "other");
}

TEST_F(TextFieldEditing, TypingQuicklyIsOneUndoStepAndAPauseStartsAnother) {
    makeField();
    for (const char* c : {"a", "b", "c"}) {
        type(c);
        // Gaps of 100 ms are below the 500 ms limit, so the three characters form one entry.
        clock += 100;
    }
    EXPECT_EQ(field->undoHistory().size(), 1u);
    field->undo();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->cursorPosition(), 0u);
    field->redo();
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(field->cursorPosition(), 3u);

    makeField();
    type("a");
    // The limit is exclusive: "b" comes 499 ms after "a" and joins it, while "c" comes 500 ms
    // after "b" and starts a second entry. Undo therefore takes back only "c".
    clock += 499;
    type("b");
    clock += 500;  // not less than 500 ms: a new entry
    type("c");
    EXPECT_EQ(field->undoHistory().size(), 2u);
    field->undo();
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(field->cursorPosition(), 2u);
}

TEST_F(TextFieldEditing, BackspaceAndDeleteRunsMergeAndANewEditDropsTheRedoTail) {
    makeField("hello");
    for (int i = 0; i < 3; ++i) key(Key::Backspace);
    ASSERT_EQ(field->undoHistory().size(), 1u);
    // Backspace takes o, l, l in that order, but the entry holds them as they stood in the text,
    // with the position moved back to where the removed part starts. Undo can then put them back
    // in one insertion.
    EXPECT_EQ(field->undoHistory()[0].removed, "llo");
    EXPECT_EQ(field->undoHistory()[0].position, 2u);
    field->undo();
    EXPECT_EQ(field->text(), "hello");

    makeField("hello");
    field->setCursorPosition(1);
    clock += 1000;
    for (int i = 0; i < 2; ++i) key(Key::Delete);
    ASSERT_EQ(field->undoHistory().size(), 1u);
    // Delete leaves the cursor at 1, so here each removed character follows the one before.
    EXPECT_EQ(field->undoHistory()[0].removed, "el");
    field->undo();
    EXPECT_TRUE(field->canRedo());
    // The undone deletion could still be redone up to this point; a new edit makes it unreachable.
    type("x");
    EXPECT_FALSE(field->canRedo());

    // After a cursor move the next edit starts a new entry, however quick.
    makeField();
    type("a");
    field->moveCursor(-1, false);
    type("b");
    EXPECT_EQ(field->undoHistory().size(), 2u);
}

TEST_F(TextFieldEditing, HistoryIsCappedAt200AndKeepsTheStateAfterTheDroppedEdit) {
    makeField();
    for (int i = 0; i < 201; ++i) {
        type(std::string(1, static_cast<char>('a' + i % 26)));
        // 600 ms is past the merge limit, so each character is an entry of its own: 201 entries,
        // one more than the cap.
        clock += 600;
    }
    EXPECT_EQ(field->undoHistory().size(), 200u);
    // The index has to come down together with the list when the oldest entry is dropped; at 201
    // it would point past the end.
    EXPECT_EQ(field->undoIndex(), 200u);
    while (field->canUndo()) field->undo();
    EXPECT_EQ(field->text(), "a");  // as it was after the first edit
    EXPECT_EQ(field->cursorPosition(), 1u);
    EXPECT_FALSE(field->hasSelection());
}

TEST_F(TextFieldEditing, PasswordModeRecordsNothingAndShowsBullets) {
    makeField();
    type("a");
    // Switching the mode on also discards the history gathered before, so the "a" typed earlier
    // cannot be undone either.
    field->setPasswordMode(true);
    EXPECT_FALSE(field->canUndo());
    type("\xc3\xa9");
    clock += 1000;
    type("b");
    EXPECT_FALSE(field->canUndo());
    field->undo();
    EXPECT_EQ(field->text(), "a\xc3\xa9" "b");
    // Three bullets for four bytes: the count follows code points, so é gets one.
    EXPECT_EQ(field->displayText(), "\u2022\u2022\u2022");
    ASSERT_EQ(field->glyphRights().size(), 3u);
    EXPECT_FLOAT_EQ(field->glyphRights()[2], 3 * field->glyphRights()[0]);  // every code point a bullet
}

TEST_F(TextFieldEditing, TheScrollKeepsTheCursorInViewAndIsZeroWhileTheTextFits) {
    makeField("short");
    field->moveCursorToStart(false);
    EXPECT_EQ(field->scrollX(), 0.0f);
    makeField(std::string(100, 'w'));
    // The field is 200 wide, with an inset on each side that shows no text.
    const float total = field->glyphRights().back(), visible = 200 - 2 * field->style()->inset();
    ASSERT_GT(total, visible);
    EXPECT_EQ(field->scrollX(), 0.0f);  // not scrolled until the cursor first moves
    field->moveCursorToEnd(false);
    // The text is scrolled just far enough for its right end to meet the right edge of the visible
    // part.
    EXPECT_FLOAT_EQ(field->scrollX(), total - visible);
    field->moveCursorToStart(false);
    EXPECT_EQ(field->scrollX(), 0.0f);
}

TEST_F(TextFieldEditing, DisablingTakesTheFocusAway) {
    makeField("text");
    // The field must have the focus first, or losing it below would prove nothing.
    ASSERT_TRUE(field->hasFocus());
    field->setEnabled(false);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(field->acceptsFocus());
    EXPECT_FALSE(field->isCaretVisible());
    field->insertText("!");  // programmatic edits still work
    EXPECT_EQ(field->text(), "text!");
}
