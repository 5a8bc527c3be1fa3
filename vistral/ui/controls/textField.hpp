#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vistral/ui/connection.hpp"
#include "vistral/ui/event.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class TextFieldStyle;

// UTF-8 positions are byte indices; code points are told apart by their lead bytes alone, the
// bytes are never validated.
std::size_t utf8SequenceLength(unsigned char lead);
std::size_t nextCodePointBoundary(const std::string& s, std::size_t i);
std::size_t previousCodePointBoundary(const std::string& s, std::size_t i);
std::size_t floorToCodePointBoundary(const std::string& s, std::size_t i);
// Cut to at most maxBytes without splitting a code point.
std::string truncateUtf8(std::string s, std::size_t maxBytes);

// The single-line text input. Positions are byte indices into the UTF-8 text, always on code-point
// starts. Every change of the text is reported through onTextChanged, after the field's own state
// is complete.
class TextField : public Control {
public:
    enum class Alignment : std::int32_t { Left = 0, Center = 1 };

    // One recorded edit: at `position`, `removed` was replaced by `inserted`.
    struct UndoEntry {
        std::size_t position = 0;
        std::string removed;
        std::string inserted;
        std::size_t cursorAfter = 0;
        std::size_t anchorAfter = 0;
        std::size_t endAfter = 0;
    };

    // Steady-clock milliseconds; tests put their own clock in.
    using Clock = std::function<std::int64_t()>;

    static constexpr std::size_t kDefaultMaxLength = 1024;
    static constexpr std::size_t kMaxUndoEntries = 200;
    static constexpr std::int64_t kMergeInterval = 500;
    static constexpr std::int64_t kDoubleClickInterval = 500;

    explicit TextField(const std::string& text = {}, std::shared_ptr<TextFieldStyle> style = nullptr,
                       std::size_t maxLength = kDefaultMaxLength);
    TextField(const Rect& rect, const std::string& text, std::shared_ptr<TextFieldStyle> style = nullptr,
              std::size_t maxLength = kDefaultMaxLength);
    TextField(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
              std::shared_ptr<TextFieldStyle> style = nullptr, std::size_t maxLength = kDefaultMaxLength);
    ~TextField() override;

    void setFocused(bool focused) override;
    bool acceptsFocus() const override { return enabled_; }
    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void mouseButtonPressDefault(MouseButtonPressEvent& event) override;
    void mouseButtonReleaseDefault(MouseButtonReleaseEvent& event) override;
    void mouseMoveDefault(MouseMoveEvent& event) override;
    void keyPressDefault(KeyPressEvent& event) override;

    // Reading.
    const std::string& text() const { return text_; }
    Signal<TextChangedEvent&>& onTextChanged() { return textChanged_; }
    bool hasSelection() const { return selectionAnchor_ != selectionEnd_; }
    std::string selectedText() const;
    bool canUndo() const { return undoIndex_ > 0; }
    bool canRedo() const { return undoIndex_ < undoHistory_.size(); }
    float xForPosition(std::size_t position) const;
    std::size_t cursorPosition() const { return cursor_; }
    std::size_t selectionAnchor() const { return selectionAnchor_; }
    std::size_t selectionEnd() const { return selectionEnd_; }
    std::size_t maxLength() const { return maxLength_; }
    bool isEnabled() const { return enabled_; }
    bool isReadOnly() const { return readOnly_; }
    bool isPasswordMode() const { return passwordMode_; }
    bool isOwnerFocused() const { return ownerFocused_; }
    bool isDragging() const { return dragging_; }
    float scrollX() const { return scrollX_; }
    Alignment alignment() const { return alignment_; }
    const std::shared_ptr<TextFieldStyle>& style() const { return style_; }
    const std::deque<UndoEntry>& undoHistory() const { return undoHistory_; }
    std::size_t undoIndex() const { return undoIndex_; }
    const std::vector<std::size_t>& glyphEnds() const { return glyphEnds_; }
    const std::vector<float>& glyphRights() const { return glyphRights_; }

    // Content and state.
    void setText(std::string text);
    // Neither rebuilds the glyph positions nor repaints.
    void setStyle(std::shared_ptr<TextFieldStyle> style) { style_ = std::move(style); }
    void setEnabled(bool enabled);
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void setPasswordMode(bool on);
    void setCursorPosition(std::size_t position);
    void setSelection(std::size_t anchor, std::size_t end);
    void clearSelection();
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Editing.
    void insertText(const std::string& text);
    void deleteBackward();
    void deleteForward();
    void deleteSelection();
    void undo();
    void redo();
    void clearUndoHistory();
    void breakUndoGroup() { lastEditTime_ = 0; }
    void recordEdit(std::size_t position, std::string removed, std::string inserted);

    // Cursor movement; `extend` grows the selection from where the cursor was.
    void moveCursor(int direction, bool extend);
    void moveCursorToStart(bool extend);
    void moveCursorToEnd(bool extend);
    void moveCursorToNextWord(bool extend);
    void moveCursorToPreviousWord(bool extend);
    std::size_t nextWordBoundary(std::size_t position) const;
    std::size_t previousWordBoundary(std::size_t position) const;

    void rebuildGlyphPositions();
    void ensureCursorVisible();

    // Clipboard.
    void copy();
    void cut();
    void paste();

    // Input and display.
    void setAlignment(Alignment alignment);
    // Set by a composite control that holds the keyboard focus on this field's behalf.
    void setOwnerFocused(bool focused);
    void startBlink();
    void stopBlink();
    void resetBlink();
    void toggleCaret();
    bool isCaretVisible() const;
    std::string displayText() const;
    float textOffsetX() const;
    std::size_t positionAtX(float x) const;

private:
    std::int64_t now() const;
    float textWidth() const { return glyphRights_.empty() ? 0.0f : glyphRights_.back(); }
    // The text's left edge in widget coordinates, shared by painting and hit testing.
    float textOrigin() const;
    void moveCursorTo(std::size_t target, bool extend);
    void emitTextChanged(const std::string& oldText);
    void applyHistoryStep(std::size_t position, std::size_t length, const std::string& replacement,
                          std::size_t cursor, std::size_t anchor, std::size_t end);
    void deleteAt(bool forward);

    std::vector<std::size_t> glyphEnds_;
    std::vector<float> glyphRights_;
    std::string text_;
    std::size_t cursor_ = 0;
    std::size_t selectionAnchor_ = 0;
    std::size_t selectionEnd_ = 0;
    std::size_t maxLength_;
    bool enabled_ = true;
    bool readOnly_ = false;
    bool passwordMode_ = false;
    bool dragging_ = false;
    std::int64_t lastClickTime_ = 0;
    float lastClickX_ = 0;
    float scrollX_ = 0;
    std::size_t wordSelectionStart_ = 0;
    std::size_t wordSelectionEnd_ = 0;
    std::shared_ptr<TextFieldStyle> style_;
    Alignment alignment_ = Alignment::Left;
    Signal<TextChangedEvent&> textChanged_;
    std::deque<UndoEntry> undoHistory_;
    std::size_t undoIndex_ = 0;
    std::size_t baseCursor_ = 0;
    std::size_t baseAnchor_ = 0;
    std::size_t baseEnd_ = 0;
    std::int64_t lastEditTime_ = 0;
    bool ownerFocused_ = false;
    bool caretOn_ = true;
    Connection blinkConnection_;
    Clock clock_;
};

}  // namespace vistral::ui
