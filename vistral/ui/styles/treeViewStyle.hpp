#pragma once

#include <cstddef>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class TreeItem;
class TreeView;

// The look of a tree view: indented rows of equal height with an expander column, an optional icon
// and the text. Rows go through the virtual paintRow, so a derived style can change their look.
// Every paint routine does nothing without a canvas.
class TreeViewStyle {
public:
    TreeViewStyle(gfx::Color background, gfx::Color text, gfx::Color selection, gfx::Color selectedText,
                  gfx::Color dropTarget, gfx::Color expander, float rowHeight, float indent, float iconSize, float gap,
                  float expanderSize, float leftPadding, const Font& font)
        : background_(background), text_(text), selection_(selection), selectedText_(selectedText),
          dropTarget_(dropTarget), expander_(expander), rowHeight_(rowHeight), indent_(indent), iconSize_(iconSize),
          gap_(gap), expanderSize_(expanderSize), leftPadding_(leftPadding), font_(font) {}
    virtual ~TreeViewStyle() = default;

    // Fills the whole tree view.
    virtual void paintBackground(const TreeView& tree, gfx::Canvas* canvas) const;
    virtual void paintRow(gfx::Canvas* canvas, const TreeView& tree, const TreeItem& item, const Rect& row,
                          std::size_t depth, bool selected, bool dropTarget) const;

    // The rows meeting the clip, each handed to paintRow with the row's rectangle across the width.
    void paintRows(TreeView& tree, gfx::Canvas* canvas, const Rect& clip, float rowWidth) const;
    void paintExpander(gfx::Canvas* canvas, const TreeItem& item, const Rect& row, float x) const;
    void paintIcon(gfx::Canvas* canvas, const TreeItem& item, const Rect& row, float x) const;
    // The item's own font and colour when set; a selected row always takes the selected text colour.
    void paintRowText(gfx::Canvas* canvas, const TreeItem& item, const Rect& row, bool selected, float x) const;
    void paintRowBackground(gfx::Canvas* canvas, const Rect& row, bool selected, bool dropTarget) const;

    gfx::Color background() const { return background_; }
    gfx::Color text() const { return text_; }
    gfx::Color selection() const { return selection_; }
    gfx::Color selectedText() const { return selectedText_; }
    gfx::Color dropTarget() const { return dropTarget_; }
    gfx::Color expander() const { return expander_; }
    float rowHeight() const { return rowHeight_; }
    float indent() const { return indent_; }
    float iconSize() const { return iconSize_; }
    float gap() const { return gap_; }
    float expanderSize() const { return expanderSize_; }
    float leftPadding() const { return leftPadding_; }
    const Font& font() const { return font_; }

private:
    gfx::Color background_;
    gfx::Color text_;
    gfx::Color selection_;
    gfx::Color selectedText_;
    gfx::Color dropTarget_;
    gfx::Color expander_;
    float rowHeight_;
    float indent_;
    float iconSize_;
    float gap_;
    float expanderSize_;
    float leftPadding_;
    Font font_;
};

}  // namespace vistral::ui
