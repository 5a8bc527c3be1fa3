// The text field's input and display: keys, mouse selection, focus and the caret blink, the
// clipboard, alignment and the values its style paints from.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"

namespace vistral::ui {
namespace {

// What a one-line field can hold of a pasted text: line breaks, tabs and the other control
// characters are dropped, as typing never produces them.
std::string withoutControlCharacters(std::string text) {
    // The unsigned cast matters: where char is signed, the bytes from 0x80 up that make up a
    // multi-byte UTF-8 character would be negative, count as below 0x20 and be erased.
    std::erase_if(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    return text;
}

}  // namespace

void TextField::setFocused(bool focused) {
    Widget::setFocused(focused);
    if (focused)
        startBlink();
    else
        stopBlink();
    update();
    if (Widget* p = parent()) p->update();
}

// A second way to be active: keyPressDefault and isCaretVisible accept either the field's own
// focus or this flag, so an owner can hold the focus while the field takes its keys.
void TextField::setOwnerFocused(bool focused) {
    ownerFocused_ = focused;
    if (focused)
        startBlink();
    else
        stopBlink();
    update();
}

void TextField::themeChanged() {
    // With no current theme the previous style stays in use.
    if (Theme* theme = currentTheme()) style_ = theme->textFieldStyle();
    rebuildGlyphPositions();
}

void TextField::paint(gfx::Canvas& canvas, const Rect& clip) {
    if (style_) style_->paint(*this, &canvas, clip);
}

void TextField::startBlink() {
    Application* app = Application::instance();
    if (!app) return;
    caretOn_ = true;
    update();
    // Dropped before connecting anew, because the field may already be blinking through its own or
    // its owner's focus. Two live connections would flip the caret twice per tick and leave it
    // unchanged.
    blinkConnection_.disconnect();
    blinkConnection_ = app->onCursorBlinkTick().connect([this] { toggleCaret(); });
}

void TextField::stopBlink() { blinkConnection_.disconnect(); }

void TextField::toggleCaret() {
    caretOn_ = !caretOn_;
    update();
}

// Shows the caret at once but leaves the tick connection alone, so the next tick hides it again,
// however soon it comes.
void TextField::resetBlink() {
    caretOn_ = true;
    update();
}

bool TextField::isCaretVisible() const { return (hasFocus() || ownerFocused_) && enabled_ && caretOn_; }

std::string TextField::displayText() const {
    if (!passwordMode_) return text_;
    std::string bullets;
    // Steps by code point, not by byte, so a two-byte character gives one bullet. Byte offsets
    // into the result therefore differ from those into text_: "aé" has 3 bytes, its two bullets 6
    // in UTF-8.
    for (std::size_t i = 0; i < text_.size(); i = nextCodePointBoundary(text_, i)) bullets += "\u2022";
    return bullets;
}

// Gives the x at which the text starts; style_ must be set, which both callers check first.
// Centring applies only while the text fits between the insets, and then ignores the scroll
// offset. With width 100 and inset 4, a text 40 wide starts at 30, while one 95 wide exceeds 92
// and starts at 4 minus scrollX_.
float TextField::textOrigin() const {
    const float w = static_cast<float>(width());
    if (alignment_ == Alignment::Center && textWidth() <= w - 2 * style_->inset()) return (w - textWidth()) * 0.5f;
    return style_->inset() - scrollX_;
}

float TextField::textOffsetX() const { return style_ ? textOrigin() : 0.0f; }

// Turns an x in the field into a byte offset in text_. The binary search needs glyphRights_ in
// ascending order, with glyphEnds_ holding the matching end offsets. With rights 10 and 18 and
// ends 1 and 3, an x of 12 past the origin finds the second glyph, lies left of its middle at 14
// and gives 1; 15 gives 3, and anything past 18 gives the text's size.
std::size_t TextField::positionAtX(float x) const {
    if (text_.empty() || !style_ || glyphRights_.empty()) return 0;
    x -= textOrigin();
    if (x <= 0) return 0;
    const auto it = std::lower_bound(glyphRights_.begin(), glyphRights_.end(), x);
    if (it == glyphRights_.end()) return text_.size();
    const auto i = static_cast<std::size_t>(it - glyphRights_.begin());
    const float left = i == 0 ? 0.0f : glyphRights_[i - 1];
    // The left half of a character puts the cursor before it, the right half after it.
    if (x >= (glyphRights_[i] + left) * 0.5f) return glyphEnds_[i];
    return i == 0 ? 0 : glyphEnds_[i - 1];
}

void TextField::setAlignment(Alignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    update();
}

void TextField::copy() {
    // A password is never put on the clipboard, here or in cut; pasting into a password field
    // still works.
    if (!hasSelection() || passwordMode_) return;
    if (Application* app = Application::instance())
        if (Clipboard* clipboard = app->clipboard()) clipboard->setText(selectedText());
}

void TextField::cut() {
    if (!hasSelection() || readOnly_ || passwordMode_) return;
    if (Application* app = Application::instance())
        if (Clipboard* clipboard = app->clipboard()) clipboard->setText(selectedText());
    breakUndoGroup();
    // The old text, the position and the removed part are taken before deleteSelection changes
    // them. The smaller end is the position, since a selection dragged leftwards has its anchor on
    // the right.
    const std::string oldText = text_;
    const std::size_t position = std::min(selectionAnchor_, selectionEnd_);
    std::string removed = selectedText();
    deleteSelection();
    rebuildGlyphPositions();
    recordEdit(position, std::move(removed), {});
    update();
    // Comes last, after the positions are rebuilt and the edit is recorded, so that code reacting
    // to the change finds the field finished.
    emitTextChanged(oldText);
}

void TextField::paste() {
    if (readOnly_) return;
    Application* app = Application::instance();
    Clipboard* clipboard = app ? app->clipboard() : nullptr;
    if (!clipboard) return;
    // "a", tab, "b" becomes "ab". When nothing is left after filtering, insertText is not called
    // and the text and selection stay as they were.
    const std::string text = withoutControlCharacters(clipboard->text());
    if (!text.empty()) insertText(text);
}

// A return leaves the event unaccepted, so it stays open to other handlers; a break out of the
// switch accepts it. New cases must choose between the two.
void TextField::keyPressDefault(KeyPressEvent& event) {
    if (!(hasFocus() || ownerFocused_) || !enabled_) return;
    const bool shift = hasModifier(event.modifiers, KeyModifier::Shift);
    // Ctrl+Alt with a character is AltGr typing it, never a shortcut.
    const bool altGr = hasModifier(event.modifiers, KeyModifier::Ctrl) &&
                       hasModifier(event.modifiers, KeyModifier::Alt) && !event.text.empty();
    const bool ctrl = hasModifier(event.modifiers, KeyModifier::Ctrl) && !altGr;
    switch (event.key) {
    case Key::Backspace:
        if (readOnly_) return;
        deleteBackward();
        break;
    case Key::Delete:
        if (readOnly_) return;
        deleteForward();
        break;
    case Key::Left:
        if (ctrl)
            moveCursorToPreviousWord(shift);
        else
            moveCursor(-1, shift);
        break;
    case Key::Right:
        if (ctrl)
            moveCursorToNextWord(shift);
        else
            moveCursor(1, shift);
        break;
    case Key::Home: moveCursorToStart(shift); break;
    case Key::End: moveCursorToEnd(shift); break;
    case Key::Character: {
        std::string c = event.text;
        // Lets shortcuts match with Shift or Caps Lock on. Only the copy is lowered, so typed text
        // keeps its case, and longer UTF-8 sequences are left alone. The cast is needed because
        // tolower is undefined for negative values other than EOF.
        if (c.size() == 1) c[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(c[0])));
        if (ctrl) {
            if (c == "c") {
                copy();
            } else if (c == "a" && !shift) {  // Ctrl+Shift+A is left to the window's shortcuts
                selectionAnchor_ = 0;
                selectionEnd_ = cursor_ = text_.size();
                update();
            } else if (readOnly_) {
                // Splits the shortcuts: copy and select all, tested above, work in a read-only
                // field, while those below change the text and must stay after this test.
                return;
            } else if (c == "x") {
                cut();
            } else if (c == "v") {
                paste();
            } else if (c == "z") {
                undo();
            } else if (c == "y") {
                redo();
            } else {
                return;
            }
            break;
        }
        // Accepted even when nothing is inserted, so a read-only field swallows typing.
        if (!event.text.empty() && !readOnly_) insertText(event.text);
        break;
    }
    default: return;
    }
    event.accepted = true;
}

void TextField::mouseButtonPressDefault(MouseButtonPressEvent& event) {
    if (event.button != MouseButton::Left || !enabled_) return;
    const float x = static_cast<float>(event.position.x);
    const std::size_t p = positionAtX(x);
    const std::int64_t time = now();
    // Only the time and the horizontal distance count. As both are stored again in this branch, a
    // third quick click is taken as another double click and selects the word again.
    if (time - lastClickTime_ < kDoubleClickInterval && std::fabs(x - lastClickX_) <= 3.0f) {
        lastClickX_ = x;
        lastClickTime_ = time;
        const std::size_t q = previousWordBoundary(p), r = nextWordBoundary(p);
        if (q < r) {
            selectionAnchor_ = q;
            selectionEnd_ = cursor_ = r;
            wordSelectionStart_ = q;
            wordSelectionEnd_ = r;
        }
    } else {
        lastClickX_ = x;
        lastClickTime_ = time;
        cursor_ = selectionAnchor_ = selectionEnd_ = p;
        // Equal bounds tell mouseMoveDefault that this drag selects by character, not from a whole
        // word.
        wordSelectionStart_ = wordSelectionEnd_ = 0;
    }
    dragging_ = true;
    ensureCursorVisible();
    update();
    event.accepted = true;
}

void TextField::mouseMoveDefault(MouseMoveEvent& event) {
    if (!dragging_ || !enabled_) return;
    const std::size_t p = positionAtX(static_cast<float>(event.position.x));
    if (p != cursor_) {
        if (wordSelectionStart_ != wordSelectionEnd_) {
            // A double-clicked word stays selected whole.
            selectionAnchor_ = std::min(p, wordSelectionStart_);
            // For a word at 4 to 9, dragging to 2 selects 2 to 9 and dragging to 12 selects 4 to
            // 12.
            selectionEnd_ = std::max(p, wordSelectionEnd_);
        } else {
            // The first move fixes the anchor where the press put the cursor; later moves shift
            // only the other end.
            if (!hasSelection()) selectionAnchor_ = cursor_;
            selectionEnd_ = p;
        }
        cursor_ = p;
        ensureCursorVisible();
        update();
    }
    event.accepted = true;
}

void TextField::mouseButtonReleaseDefault(MouseButtonReleaseEvent& event) {
    if (event.button != MouseButton::Left) return;
    // Done even when the field has been disabled since the press, so that no drag is left running.
    dragging_ = false;
    event.accepted = true;
}

}  // namespace vistral::ui
