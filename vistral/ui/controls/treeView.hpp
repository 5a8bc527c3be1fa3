#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vistral/gfx/bitmap.hpp"
#include "vistral/ui/connection.hpp"
#include "vistral/ui/controls/treeItem.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class ScrollView;
class TreeViewContent;
class TreeViewStyle;

// A forest of items shown as equally tall rows, one per item whose ancestors are all expanded, with
// selection in three modes, expansion, keyboard navigation and draggable rows. The rows are shown
// by an inner content widget inside a scroll view, the tree view's only child.
//
// Signal receivers may remove items, even the one a signal is about: items taken out while an
// operation is still running are kept alive, out of the tree, until the outermost operation ends.
class TreeView : public Control {
public:
    struct Row {
        TreeItem* item = nullptr;
        std::size_t depth = 0;
    };
    enum class SelectionMode : std::int32_t { None = 0, Single = 1, Multiple = 2 };

    // Without a style the current theme's is used; with none at all the tree paints nothing.
    TreeView(const Rect& rect, std::shared_ptr<TreeViewStyle> style);
    TreeView(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             std::shared_ptr<TreeViewStyle> style)
        : TreeView(Rect(x, y, width, height), std::move(style)) {}
    explicit TreeView(std::shared_ptr<TreeViewStyle> style) : TreeView(Rect(), std::move(style)) {}
    ~TreeView() override;

    bool acceptsFocus() const override { return true; }
    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void sizeChangedDefault(SizeChangedEvent& event) override;
    void keyPressDefault(KeyPressEvent& event) override;

    // Items.
    TreeItem* addItem(const std::string& text, const Image& icon = Image());
    void removeItem(TreeItem* item);
    void clear();
    void refresh();
    const std::vector<std::unique_ptr<TreeItem>>& roots() const { return roots_; }

    // Expansion.
    void toggleExpanded(TreeItem* item);
    void expandAll();
    void collapseAll();

    // Selection.
    void setSelectionMode(SelectionMode mode);
    SelectionMode selectionMode() const { return selectionMode_; }
    void setSelectedItem(TreeItem* item);
    void setSelectedItems(std::vector<TreeItem*> items);
    void selectRow(std::size_t row);
    TreeItem* selectedItem() const { return selection_.empty() ? nullptr : selection_.front(); }
    const std::vector<TreeItem*>& selectedItems() const { return selection_; }
    bool isSelected(const TreeItem* item) const;
    TreeItem* anchor() const { return anchor_; }

    // Rows and highlight.
    const std::vector<Row>& visibleRows();
    std::optional<std::size_t> highlightedRow() const { return highlightedRow_; }
    void setHighlightedRow(std::optional<std::size_t> row);
    std::optional<std::size_t> rowIndexOf(const TreeItem* item);

    void setStyle(std::shared_ptr<TreeViewStyle> style);
    std::shared_ptr<TreeViewStyle> style() const { return style_; }

    // Geometry, scrolling and dragging.
    TreeItem* itemAt(const Point& point);
    // In window coordinates.
    std::optional<Rect> itemRect(const TreeItem* item);
    void scrollToRow(std::size_t row);
    std::int32_t scrollY() const;
    void setScrollY(std::int32_t y);
    void setItemDragEnabled(bool enabled);
    // The row as painted now, one row high and as wide as the tree view: the drag image.
    gfx::Bitmap renderRow(std::size_t row);
    void handleItemDragStart(const Point& position, DragStartEvent& event);
    ScrollView* scrollView() const { return scrollView_; }
    TreeViewContent* content() const { return content_; }

    // A click on a selectable row, with the modifiers of its press.
    void handleClick(TreeItem* item, KeyModifier modifiers);

    Signal<TreeItem*>& onSelectionChanged() { return selectionChanged_; }
    Signal<TreeItem*>& onItemExpanded() { return itemExpanded_; }
    Signal<TreeItem*>& onItemCollapsed() { return itemCollapsed_; }
    Signal<TreeItem*, Point, bool&>& onItemPressed() { return itemPressed_; }
    Signal<Point>& onContextMenuRequested() { return contextMenuRequested_; }
    Signal<TreeItem*, DragStartEvent&>& onItemDragStarted() { return itemDragStarted_; }

    // Holds back the destruction of removed items while an operation that may still use them runs.
    class Busy {
    public:
        explicit Busy(TreeView& tree) : tree_(tree) { ++tree_.busy_; }
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        TreeView& tree_;
    };

private:
    friend class TreeItem;
    friend class TreeViewContent;

    void ensureRows();
    void appendRows(TreeItem* item, std::size_t depth);
    void markRowsDirty();
    std::optional<std::size_t> nextSelectableRow(std::int32_t from, std::int32_t step);
    std::vector<TreeItem*> itemsBetween(TreeItem* a, TreeItem* b);
    void applySelection(std::vector<TreeItem*>&& next, TreeItem* current);
    // Flips the flag, announces it and marks the rows dirty.
    void flipExpanded(TreeItem* item);
    void announceExpanded(TreeItem* item, bool expanded);
    void moveToRow(std::size_t row, bool extending);
    void buildContent();
    void updateContentSize();
    // Takes an owned item out of the tree; it is destroyed once no operation runs any more.
    void retire(std::unique_ptr<TreeItem> item);
    void destroyRetired();

    std::vector<std::unique_ptr<TreeItem>> roots_;
    std::vector<Row> rows_;
    bool rowsDirty_ = true;
    SelectionMode selectionMode_ = SelectionMode::Single;
    std::vector<TreeItem*> selection_;
    TreeItem* anchor_ = nullptr;
    std::optional<std::size_t> highlightedRow_;
    ScrollView* scrollView_ = nullptr;
    TreeViewContent* content_ = nullptr;
    std::shared_ptr<TreeViewStyle> style_;
    Signal<TreeItem*> selectionChanged_;
    Signal<TreeItem*> itemExpanded_;
    Signal<TreeItem*> itemCollapsed_;
    Signal<TreeItem*, Point, bool&> itemPressed_;
    Signal<Point> contextMenuRequested_;
    Signal<TreeItem*, DragStartEvent&> itemDragStarted_;
    Connection dragConnection_;
    std::int32_t busy_ = 0;
    std::vector<std::unique_ptr<TreeItem>> retired_;
};

}  // namespace vistral::ui
