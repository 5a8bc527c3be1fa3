// The text field's model: text, cursor and selection, editing, glyph positions, scrolling and the
// edit history. Input and display are in textFieldInput.cpp.
#include "vistral/ui/controls/textField.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"

namespace vistral::ui {
namespace {

// Bytes of the form 10xxxxxx continue a code point and never start one.
bool isContinuationByte(unsigned char c) { return (c & 0xc0) == 0x80; }

// Only these four ASCII bytes separate words; every non-ASCII character belongs to a word.
bool isWordSpace(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Steps back while the first byte to be dropped is a continuation byte, so the cut lands before a
// whole character. "aé" takes 3 bytes; with maxBytes 2 the byte at 2 continues the é, so the cut
// moves to 1 and keeps "a".
std::size_t cutPoint(const std::string& s, std::size_t maxBytes) {
    std::size_t cut = maxBytes;
    while (cut > 0 && isContinuationByte(static_cast<unsigned char>(s[cut]))) --cut;
    return cut;
}

}  // namespace

// A stray continuation byte or an invalid lead counts as length 1, so loops that step by this
// result always move on.
std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xe0) == 0xc0) return 2;
    if ((lead & 0xf0) == 0xe0) return 3;
    if ((lead & 0xf8) == 0xf0) return 4;
    return 1;
}

std::size_t nextCodePointBoundary(const std::string& s, std::size_t i) {
    if (i >= s.size()) return s.size();
    // The minimum matters when the text ends in the middle of a sequence: the step stops at the
    // end instead of passing it.
    return std::min(s.size(), i + utf8SequenceLength(static_cast<unsigned char>(s[i])));
}

// Starts one byte before i and walks back to a lead byte: in "aé", 3 gives 1 and 1 gives 0. An i
// past the end is treated as the end.
std::size_t previousCodePointBoundary(const std::string& s, std::size_t i) {
    if (i == 0) return 0;
    std::size_t j = std::min(i, s.size()) - 1;
    while (j > 0 && isContinuationByte(static_cast<unsigned char>(s[j]))) --j;
    return j;
}

// The end of the text counts as a boundary, so s.size() and anything above it give s.size().
std::size_t floorToCodePointBoundary(const std::string& s, std::size_t i) {
    i = std::min(i, s.size());
    while (i > 0 && i < s.size() && isContinuationByte(static_cast<unsigned char>(s[i]))) --i;
    return i;
}

std::string truncateUtf8(std::string s, std::size_t maxBytes) {
    if (s.size() > maxBytes) s.resize(cutPoint(s, maxBytes));
    return s;
}

TextField::TextField(const std::string& text, std::shared_ptr<TextFieldStyle> style, std::size_t maxLength)
    : TextField(Rect(), text, std::move(style), maxLength) {}

TextField::TextField(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
                     std::shared_ptr<TextFieldStyle> style, std::size_t maxLength)
    : TextField(Rect(x, y, width, height), text, std::move(style), maxLength) {}

TextField::TextField(const Rect& rect, const std::string& text, std::shared_ptr<TextFieldStyle> style,
                     std::size_t maxLength)
    : Control(rect), maxLength_(maxLength), style_(std::move(style)) {
    if (!style_)
        if (Theme* theme = currentTheme()) style_ = theme->textFieldStyle();
    // The text is cut to the limit before the cursor is taken from its size. The base values start
    // out equal to the cursor, because they are what undoing the first edit returns to.
    text_ = truncateUtf8(text, maxLength_);
    cursor_ = selectionAnchor_ = selectionEnd_ = text_.size();
    baseCursor_ = baseAnchor_ = baseEnd_ = text_.size();
    // Needs both text_ and style_ in place, since it measures the one with the font of the other.
    rebuildGlyphPositions();
}

TextField::~TextField() { blinkConnection_.disconnect(); }

std::int64_t TextField::now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes the old text from the caller, who must have copied it before editing; text_ already holds
// the new one.
void TextField::emitTextChanged(const std::string& oldText) {
    if (!textChanged_.hasSlots()) return;
    TextChangedEvent event(this, oldText, text_);
    textChanged_.emit(event);
}

std::string TextField::selectedText() const {
    if (!hasSelection()) return {};
    const std::size_t a = floorToCodePointBoundary(text_, selectionAnchor_);
    const std::size_t e = floorToCodePointBoundary(text_, selectionEnd_);
    // The anchor lies above the end when the selection was made backwards, so the two are put in
    // order first.
    const std::size_t lo = std::min(a, e), hi = std::max(a, e);
    return text_.substr(lo, hi - lo);
}

// Fills two parallel arrays with one entry per code point: the byte index just after it and its
// right edge in pixels. For "aé" the ends are 1 and 3. Must run after every change of the text or
// of password mode, or the cursor and scrolling work from old widths. Empty text or no style
// leaves both arrays empty, which reads as width 0.
void TextField::rebuildGlyphPositions() {
    glyphEnds_.clear();
    glyphRights_.clear();
    if (text_.empty() || !style_) return;
    // Measured as the style draws the text: through the text cache, fallback faces included.
    const Font& font = style_->font();
    // The byte count is an upper bound for the number of code points.
    glyphEnds_.reserve(text_.size());
    glyphRights_.reserve(text_.size());
    // In password mode each code point is as wide as one bullet, whatever character it stands for.
    const float bullet = passwordMode_ ? styleTextLayout("\u2022", font).width : 0.0f;
    float right = 0;
    for (std::size_t i = 0; i < text_.size();) {
        const std::size_t next = nextCodePointBoundary(text_, i);
        right += passwordMode_ ? bullet : styleTextLayout(std::string_view(text_).substr(i, next - i), font).width;
        glyphEnds_.push_back(next);
        glyphRights_.push_back(right);
        i = next;
    }
}

// Finds the first code point that ends at or after the position and returns its right edge. With
// ends 1 and 3, position 1 gives the first edge and position 3 the second. A position past the
// last end gives the full text width.
float TextField::xForPosition(std::size_t position) const {
    if (position == 0 || glyphEnds_.empty()) return 0;
    const auto it = std::lower_bound(glyphEnds_.begin(), glyphEnds_.end(), position);
    if (it == glyphEnds_.end()) return glyphRights_.back();
    return glyphRights_[static_cast<std::size_t>(it - glyphEnds_.begin())];
}

void TextField::ensureCursorVisible() {
    if (!style_) return;
    const float visible = static_cast<float>(width()) - 2 * style_->inset();
    const float total = textWidth();
    const float cx = xForPosition(cursor_);
    // Scrolls by the least amount that brings the cursor back in view: with 100 pixels visible and
    // the cursor at 130, an offset of 0 becomes 30.
    if (visible < cx - scrollX_)
        scrollX_ = cx - visible;
    else if (cx < scrollX_)
        scrollX_ = cx;
    // Text that fits is never scrolled. This branch also ensures that the upper bound given to
    // clamp is above 0, as clamp requires; text of width 150 in 100 visible pixels allows offsets
    // from 0 to 50.
    if (visible >= total)
        scrollX_ = 0;
    else
        scrollX_ = std::clamp(scrollX_, 0.0f, total - visible);
}

void TextField::setCursorPosition(std::size_t position) {
    const std::size_t p = floorToCodePointBoundary(text_, position);
    cursor_ = selectionAnchor_ = selectionEnd_ = p;
    ensureCursorVisible();
    caretOn_ = true;
    update();
}

// The cursor goes to the end, not the anchor, and the scroll offset stays as it is.
void TextField::setSelection(std::size_t anchor, std::size_t end) {
    selectionAnchor_ = floorToCodePointBoundary(text_, anchor);
    selectionEnd_ = cursor_ = floorToCodePointBoundary(text_, end);
    update();
}

void TextField::clearSelection() { selectionAnchor_ = selectionEnd_ = cursor_; }

void TextField::moveCursor(int direction, bool extend) {
    // Puts the last edit far in the past, so that typing after a cursor move starts a new undo
    // step once the clock reads 500 or more.
    lastEditTime_ = 0;
    if (!extend && hasSelection()) {
        // The selection collapses to its end on the side of the move, without scrolling.
        const std::size_t lo = std::min(selectionAnchor_, selectionEnd_);
        const std::size_t hi = std::max(selectionAnchor_, selectionEnd_);
        cursor_ = selectionAnchor_ = selectionEnd_ = direction >= 0 ? hi : lo;
        caretOn_ = true;
        update();
        return;
    }
    std::size_t target = cursor_;
    if (direction < 0 && cursor_ > 0)
        target = previousCodePointBoundary(text_, cursor_);
    else if (direction > 0 && cursor_ < text_.size())
        target = nextCodePointBoundary(text_, cursor_);
    moveCursorTo(target, extend);
}

void TextField::moveCursorTo(std::size_t target, bool extend) {
    if (extend) {
        // The anchor is set when a selection begins and then kept: extending from 2 to 5 and on to
        // 7 selects 2 to 7.
        if (!hasSelection()) selectionAnchor_ = cursor_;
        selectionEnd_ = target;
    } else {
        selectionAnchor_ = selectionEnd_ = cursor_;
    }
    cursor_ = target;
    ensureCursorVisible();
    caretOn_ = true;
    update();
}

void TextField::moveCursorToStart(bool extend) { moveCursorTo(0, extend); }
void TextField::moveCursorToEnd(bool extend) { moveCursorTo(text_.size(), extend); }
void TextField::moveCursorToNextWord(bool extend) { moveCursorTo(nextWordBoundary(cursor_), extend); }
void TextField::moveCursorToPreviousWord(bool extend) { moveCursorTo(previousWordBoundary(cursor_), extend); }

// Skips spaces first and then the word, so it stops at a word's end: in "ab  cd", 0 gives 2 and 2
// gives 6.
std::size_t TextField::nextWordBoundary(std::size_t position) const {
    const std::size_t size = text_.size();
    if (position >= size) return size;
    std::size_t i = position;
    while (i < size && isWordSpace(static_cast<unsigned char>(text_[i]))) i = nextCodePointBoundary(text_, i);
    while (i < size && !isWordSpace(static_cast<unsigned char>(text_[i]))) i = nextCodePointBoundary(text_, i);
    return i;
}

// Mirror of nextWordBoundary that stops at a word's start: in "ab  cd", 6 gives 4 and 4 gives 0.
// The lambda looks at the character before its argument, so both loops test i > 0 first.
std::size_t TextField::previousWordBoundary(std::size_t position) const {
    std::size_t i = std::min(position, text_.size());
    auto spaceBefore = [&](std::size_t at) {
        return isWordSpace(static_cast<unsigned char>(text_[previousCodePointBoundary(text_, at)]));
    };
    while (i > 0 && spaceBefore(i)) i = previousCodePointBoundary(text_, i);
    while (i > 0 && !spaceBefore(i)) i = previousCodePointBoundary(text_, i);
    return i;
}

// Changes the text and cursor alone. Glyph positions, history, repainting and the signal are left
// to the caller, as insertText and deleteAt show.
void TextField::deleteSelection() {
    if (!hasSelection()) return;
    const std::size_t lo = std::min(selectionAnchor_, selectionEnd_);
    const std::size_t hi = std::max(selectionAnchor_, selectionEnd_);
    text_.erase(lo, hi - lo);
    cursor_ = selectionAnchor_ = selectionEnd_ = lo;
}

void TextField::insertText(const std::string& s) {
    const std::string oldText = text_;
    std::size_t at = cursor_;
    std::string removed;
    if (hasSelection()) {
        at = std::min(selectionAnchor_, selectionEnd_);
        // Must be read before deleteSelection, which erases these bytes and collapses the
        // selection.
        removed = selectedText();
        deleteSelection();
    }
    // Worked out after the selection is gone, so replaced bytes can be used again: a full field of
    // 10 bytes with 4 selected has room for 4. The inner minimum keeps the unsigned subtraction
    // from wrapping.
    const std::size_t room = maxLength_ - std::min(maxLength_, text_.size());
    // Nothing was removed and nothing fits, so there is no change to record, paint or report.
    if (room == 0 && removed.empty()) return;
    // A character that does not fit whole is dropped, never split.
    std::string inserted = s.size() > room ? s.substr(0, cutPoint(s, room)) : s;
    text_.insert(at, inserted);
    cursor_ = selectionAnchor_ = selectionEnd_ = at + inserted.size();
    rebuildGlyphPositions();
    // Comes after the cursor is set, because recordEdit stores the cursor as the state after this
    // edit. The strings are moved away here and must not be used below.
    recordEdit(at, std::move(removed), std::move(inserted));
    ensureCursorVisible();
    caretOn_ = true;
    update();
    emitTextChanged(oldText);
}

// Shared by both delete keys. A selection is removed whatever the direction; otherwise one whole
// code point goes, so in "aé" with the cursor at 3, deleting backward removes bytes 1 and 2. At
// the edge of the text removed stays empty, and neither history nor signal is touched.
void TextField::deleteAt(bool forward) {
    const std::string oldText = text_;
    std::size_t position = cursor_;
    std::string removed;
    if (hasSelection()) {
        position = std::min(selectionAnchor_, selectionEnd_);
        removed = selectedText();
        deleteSelection();
    } else if (forward ? cursor_ < text_.size() : cursor_ > 0) {
        const std::size_t from = forward ? cursor_ : previousCodePointBoundary(text_, cursor_);
        const std::size_t to = forward ? nextCodePointBoundary(text_, cursor_) : cursor_;
        position = from;
        removed = text_.substr(from, to - from);
        text_.erase(from, to - from);
        cursor_ = selectionAnchor_ = selectionEnd_ = from;
    }
    if (!removed.empty()) {
        rebuildGlyphPositions();
        recordEdit(position, std::move(removed), {});
    }
    ensureCursorVisible();
    update();
    if (text_ != oldText) emitTextChanged(oldText);
}

void TextField::deleteBackward() { deleteAt(false); }
void TextField::deleteForward() { deleteAt(true); }

void TextField::setText(std::string s) {
    // Cutting before the comparison means an overlong text that shortens to the current one counts
    // as no change.
    s = truncateUtf8(std::move(s), maxLength_);
    if (s == text_) return;
    const std::string oldText = std::exchange(text_, std::move(s));
    cursor_ = selectionAnchor_ = selectionEnd_ = text_.size();
    // Must follow the cursor assignment, since it takes the current cursor as the new starting
    // point of the history.
    clearUndoHistory();
    rebuildGlyphPositions();
    update();
    emitTextChanged(oldText);
}

// Adds an edit to the history or merges it into the last entry. In password mode nothing is
// recorded, so the history keeps no typed characters.
void TextField::recordEdit(std::size_t position, std::string removed, std::string inserted) {
    if ((removed.empty() && inserted.empty()) || passwordMode_) return;
    const std::int64_t time = now();
    // A new edit after an undo drops the entries that could have been redone, as their positions
    // belong to a text that no longer comes about.
    if (undoIndex_ < undoHistory_.size())
        undoHistory_.erase(undoHistory_.begin() + static_cast<std::ptrdiff_t>(undoIndex_), undoHistory_.end());
    bool merged = false;
    if (!undoHistory_.empty() && time - lastEditTime_ < kMergeInterval) {
        UndoEntry& last = undoHistory_.back();
        // Typing merges when the new text starts where the last insertion ended: "a" at 0 followed
        // by "b" at 1 becomes "ab" at 0.
        if (removed.empty() && last.removed.empty() && !inserted.empty() &&
            position == last.position + last.inserted.size()) {
            last.inserted += inserted;
            merged = true;
        } else if (inserted.empty() && last.inserted.empty() && !removed.empty()) {
            // Deleting backward: in "abc", removing "c" at 2 and then "b" at 1 meets 1 + 1 == 2
            // and becomes "bc" at 1. The newer text goes in front.
            if (position + removed.size() == last.position) {
                last.removed = removed + last.removed;
                last.position = position;
                merged = true;
            } else if (position == last.position) {
                // Deleting forward keeps the same position, so the newer text goes behind.
                last.removed += removed;
                merged = true;
            }
        }
        // The merged entry takes the latest cursor, so that redo ends where the last of its edits
        // did. undoIndex_ needs no change, as the entry count is the same.
        if (merged) {
            last.cursorAfter = cursor_;
            last.anchorAfter = selectionAnchor_;
            last.endAfter = selectionEnd_;
        }
    }
    if (!merged) {
        undoHistory_.push_back({position, std::move(removed), std::move(inserted), cursor_, selectionAnchor_,
                                selectionEnd_});
        undoIndex_ = undoHistory_.size();
        // When the oldest entry is dropped, its after-state becomes the base, because undoing the
        // new first entry must return there. The index goes down with it: a 201st entry leaves
        // both size and index at 200.
        while (undoHistory_.size() > kMaxUndoEntries) {
            const UndoEntry& oldest = undoHistory_.front();
            baseCursor_ = oldest.cursorAfter;
            baseAnchor_ = oldest.anchorAfter;
            baseEnd_ = oldest.endAfter;
            undoHistory_.pop_front();
            --undoIndex_;
        }
    }
    // Set for merged edits too, so the interval runs from the latest edit and steady typing can go
    // on merging beyond 500 ms in total.
    lastEditTime_ = time;
}

// Undo passes the inserted length with the removed text, redo the reverse. It does not call
// recordEdit, so stepping through the history leaves the entries as they are.
void TextField::applyHistoryStep(std::size_t position, std::size_t length, const std::string& replacement,
                                 std::size_t cursor, std::size_t anchor, std::size_t end) {
    const std::string oldText = text_;
    text_.replace(std::min(position, text_.size()), length, replacement);
    cursor_ = std::min(cursor, text_.size());
    selectionAnchor_ = std::min(anchor, text_.size());
    selectionEnd_ = std::min(end, text_.size());
    rebuildGlyphPositions();
    ensureCursorVisible();
    update();
    if (text_ != oldText) emitTextChanged(oldText);
}

void TextField::undo() {
    if (undoIndex_ == 0) return;
    // undoIndex_ counts the applied entries, so the one to undo lies just below it. It moves
    // before the signal goes out, so receivers see the right canUndo and canRedo.
    --undoIndex_;
    // A copy stays valid even if a text-changed receiver clears the history.
    const UndoEntry e = undoHistory_[undoIndex_];
    if (undoIndex_ > 0) {
        // Entries hold no before-state: it is the after-state of the entry before, or the base
        // values for the first one.
        const UndoEntry& before = undoHistory_[undoIndex_ - 1];
        applyHistoryStep(e.position, e.inserted.size(), e.removed, before.cursorAfter, before.anchorAfter,
                         before.endAfter);
    } else {
        applyHistoryStep(e.position, e.inserted.size(), e.removed, baseCursor_, baseAnchor_, baseEnd_);
    }
}

void TextField::redo() {
    if (undoIndex_ >= undoHistory_.size()) return;
    const UndoEntry e = undoHistory_[undoIndex_];
    ++undoIndex_;
    applyHistoryStep(e.position, e.removed.size(), e.inserted, e.cursorAfter, e.anchorAfter, e.endAfter);
}

// Leaves nothing to undo or redo and makes the present cursor and selection the base for later
// edits.
void TextField::clearUndoHistory() {
    undoHistory_.clear();
    undoIndex_ = 0;
    baseCursor_ = cursor_;
    baseAnchor_ = selectionAnchor_;
    baseEnd_ = selectionEnd_;
}

void TextField::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // acceptsFocus is already false by now, as enabled_ was set first.
    if (!enabled) setFocused(false);
    update();
}

void TextField::setPasswordMode(bool on) {
    if (on == passwordMode_) return;
    passwordMode_ = on;
    // Existing entries hold plain text, so they are dropped when the mode goes on.
    if (on) clearUndoHistory();
    // Bullets and real characters differ in width, so the edges are measured again.
    rebuildGlyphPositions();
    update();
}

}  // namespace vistral::ui
