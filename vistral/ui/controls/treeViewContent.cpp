/*
 * Builds the scrolling part of a tree view and translates between pointer positions, content
 * pixels and rows. The tree adds a scroll view as its child, the scroll view receives the content
 * widget, and the tree keeps a plain pointer to that widget. Pointer events reach the content in
 * its own coordinates, become a row index through the style's row height, and are then carried out
 * with the tree's rows and signals. Without a style there is no row height, so nothing is painted
 * and no row is found.
 */
#include "vistral/ui/controls/treeViewContent.hpp"

#include <cmath>

#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/controls/treeView.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/treeViewStyle.hpp"

namespace vistral::ui {

namespace {

// The row of a content y; any negative y gives row 0.
std::size_t rowOfY(double y, float rowHeight) {
    // The result has no upper bound, so callers compare it with the row count. With 24-pixel rows,
    // y 50 gives 2.08 and so row 2.
    const double row = y / static_cast<double>(rowHeight);
    // The sign is tested first because converting a double of -1 or less to an unsigned type is
    // undefined.
    return row < 0 ? 0 : static_cast<std::size_t>(row);
}

// Repacks each 32-bit colour into four bytes, bits 16 to 23 first and the top byte last:
// 0x80112233 becomes 11 22 33 80. The bytes run on from line to line without padding.
gfx::Bitmap toBitmap(gfx::Surface& surface) {
    gfx::Bitmap bitmap;
    if (!bitmap.tryAllocPixels(surface.width(), surface.height())) return bitmap;
    std::uint8_t* out = bitmap.pixels();
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            const gfx::Color c = surface.pixel(x, y);
            *out++ = static_cast<std::uint8_t>(c >> 16);
            *out++ = static_cast<std::uint8_t>(c >> 8);
            *out++ = static_cast<std::uint8_t>(c);
            *out++ = static_cast<std::uint8_t>(c >> 24);
        }
    return bitmap;
}

}  // namespace

// Tree view: composition, geometry and dragging ------------------------------------------------------

void TreeView::buildContent() {
    // The theme is asked only when no style was set, so a style given earlier is kept.
    if (!style_)
        if (Theme* theme = currentTheme()) style_ = theme->treeViewStyle();
    auto scroll = std::make_unique<ScrollView>(Rect(0, 0, width(), height()));
    if (style_) scroll->setWheelStep(static_cast<std::int32_t>(style_->rowHeight()));
    // Height 0 is a placeholder until updateContentSize knows the number of rows.
    auto content = std::make_unique<TreeViewContent>(this, width(), 0);
    // The pointer is taken before the move, which leaves the unique_ptr empty.
    content_ = content.get();
    scroll->setContent(std::move(content));
    scrollView_ = addChild(std::move(scroll));
}

void TreeView::updateContentSize() {
    if (!content_ || !style_) return;
    ensureRows();
    // The product is cut to whole pixels once, after multiplying: 5 rows of 20.5 give 102.
    content_->setGeometry(
        Rect(0, 0, width(), static_cast<std::int32_t>(static_cast<float>(rows_.size()) * style_->rowHeight())));
}

// The content takes its width from the tree, so it is resized along with the scroll view.
void TreeView::sizeChangedDefault(SizeChangedEvent& event) {
    if (scrollView_) scrollView_->setGeometry(Rect(0, 0, event.newSize.width, event.newSize.height));
    updateContentSize();
}

void TreeView::paint(gfx::Canvas& canvas, const Rect&) {
    if (style_) style_->paintBackground(*this, &canvas);
}

// The point is relative to the tree, so the scroll offset is added to reach content coordinates.
// With 24-pixel rows scrolled by 100, y 10 becomes 110 and hits row 4.
TreeItem* TreeView::itemAt(const Point& point) {
    if (!style_) return nullptr;
    ensureRows();
    if (rows_.empty()) return nullptr;
    const std::int32_t y = point.y + scrollY();
    // Needed because rowOfY would turn a point above the content into row 0.
    if (y < 0) return nullptr;
    const std::size_t row = rowOfY(y, style_->rowHeight());
    return row < rows_.size() ? rows_[row].item : nullptr;
}

// The rectangle is in the coordinates of absoluteOrigin and is not clipped, so a row scrolled out
// of view still gets one. With the origin at y 200, row 5 of height 24 scrolled by 100 starts at
// 220.
std::optional<Rect> TreeView::itemRect(const TreeItem* item) {
    if (!style_ || !item) return std::nullopt;
    const std::optional<std::size_t> row = rowIndexOf(item);
    if (!row) return std::nullopt;
    const auto h = static_cast<std::int32_t>(style_->rowHeight());
    const Point origin = absoluteOrigin();
    const std::int32_t top = origin.y + static_cast<std::int32_t>(*row) * h - scrollY();
    return Rect::fromEdges(origin.x, top, origin.x + width(), top + h);
}

void TreeView::scrollToRow(std::size_t row) {
    if (!scrollView_ || !style_) return;
    const auto h = static_cast<std::int32_t>(style_->rowHeight());
    const std::int32_t top = static_cast<std::int32_t>(row) * h;
    // The rectangle is in content coordinates and one pixel wide, since only the row's vertical
    // span matters.
    scrollView_->ensureVisible(Rect::fromEdges(0, top, 1, top + h));
}

std::int32_t TreeView::scrollY() const { return scrollView_ ? scrollView_->scrollOffset().y : 0; }

void TreeView::setScrollY(std::int32_t y) {
    if (scrollView_) scrollView_->setScrollY(y);
}

void TreeView::setItemDragEnabled(bool enabled) {
    if (!content_) return;
    content_->setDragEnabled(enabled);
    // Disconnecting first keeps a repeated enable from connecting the handler twice.
    dragConnection_.disconnect();
    if (enabled)
        dragConnection_ = content_->dragStarted().connect(
            [this](DragStartEvent& event) { handleItemDragStart(event.position, event); });
}

gfx::Bitmap TreeView::renderRow(std::size_t row) {
    if (!style_) return {};
    const auto h = static_cast<std::int32_t>(style_->rowHeight());
    // The lower bound of 1 keeps the surface from having no pixels when the tree has no width.
    auto surface = gfx::Surface::makeRaster(std::max(1, width()), std::max(1, h));
    if (!surface) return {};
    gfx::Canvas& canvas = surface->canvas();
    canvas.clear(style_->background());
    canvas.save();
    // Rows are painted at their content position, so the canvas is shifted up by the row's top.
    // Row 3 of height 20 is painted at 60 to 80 and lands at 0 to 20.
    canvas.translate(0, -static_cast<float>(row) * style_->rowHeight());
    const std::int32_t top = static_cast<std::int32_t>(row) * h;
    style_->paintRows(*this, &canvas, Rect::fromEdges(0, top, width(), top + h), static_cast<float>(width()));
    canvas.restore();
    return toBitmap(*surface);
}

void TreeView::handleItemDragStart(const Point& position, DragStartEvent& event) {
    if (!style_) return;
    ensureRows();
    const std::size_t row = rowOfY(position.y, style_->rowHeight());
    if (row >= rows_.size()) return;
    Busy busy(*this);
    TreeItem* item = rows_[row].item;
    const auto top = static_cast<std::int32_t>(static_cast<float>(row) * style_->rowHeight());
    // The hot spot is the pointer's place within the row: y 65 with 20-pixel rows is row 3, whose
    // top is 60, so it sits at y 5. The image is set before the signal, so a slot can replace it.
    event.dragImage = DragImage{renderRow(row), Point{position.x, position.y - top}};
    itemDragStarted_.emit(item, event);
}

// Content widget ------------------------------------------------------------------------------------

TreeViewContent::TreeViewContent(TreeView* tree, std::int32_t width, std::int32_t height)
    : Widget(Rect(0, 0, width, height)), tree_(tree) {}

TreeViewContent::~TreeViewContent() = default;

void TreeViewContent::paint(gfx::Canvas& canvas, const Rect& clip) {
    if (tree_ && tree_->style_) tree_->style_->paintRows(*tree_, &canvas, clip, static_cast<float>(width()));
}

void TreeViewContent::mouseButtonPressDefault(MouseButtonPressEvent& event) {
    if (!tree_ || !tree_->style_) return;
    TreeView& tree = *tree_;
    const float rowHeight = tree.style_->rowHeight();
    tree.ensureRows();
    const std::size_t row = rowOfY(event.position.y, rowHeight);
    if (row >= tree.rows_.size()) return;
    TreeView::Busy busy(tree);
    if (event.button == MouseButton::Right) {
        // A right press ends here, without itemPressed, a click or a focus change.
        tree.contextMenuRequested_.emit(absoluteOrigin() + event.position);
        return;
    }
    // Item and depth are copied out before the signal, so the code below does not index the rows
    // again after slots have run.
    TreeItem* item = tree.rows_[row].item;
    const std::size_t depth = tree.rows_[row].depth;
    bool handled = false;
    tree.itemPressed_.emit(item, event.position, handled);
    if (!handled) {
        // The expander begins after the indentation and both its edges count. Depth 2, indent 16,
        // padding 4 and size 12 give x 36 to 48.
        const float zone = static_cast<float>(depth) * tree.style_->indent() + tree.style_->leftPadding();
        const auto x = static_cast<float>(event.position.x);
        if (!item->children().empty() && x >= zone && x <= zone + tree.style_->expanderSize()) {
            tree.flipExpanded(item);
        } else if (item->isSelectable()) {
            // A selectable row is only remembered here; the click follows on release.
            pressedRow_ = row;
            pressModifiers_ = event.modifiers;
        } else if (!item->children().empty()) {
            // A parent that cannot be selected toggles on a press anywhere else in its row.
            tree.toggleExpanded(item);
        }
    }
    tree.setFocused(true);
}

void TreeViewContent::mouseButtonReleaseDefault(MouseButtonReleaseEvent& event) {
    if (event.button != MouseButton::Left || !pressedRow_) return;
    const std::size_t pressed = *pressedRow_;
    // Cleared before the checks below, so one press yields at most one click.
    pressedRow_.reset();
    if (!tree_ || !tree_->style_) return;
    const std::vector<TreeView::Row>& rows = tree_->visibleRows();
    const std::size_t row = rowOfY(event.position.y, tree_->style_->rowHeight());
    // Releasing on another row cancels the click. The bound is checked again because rows may have
    // gone since the press, and the modifiers are those held at the press.
    if (row == pressed && row < rows.size() && rows[row].item->isSelectable())
        tree_->handleClick(rows[row].item, pressModifiers_);
}

void TreeViewContent::mouseMoveDefault(MouseMoveEvent& event) {
    if (!tree_ || !tree_->style_) return;
    const std::size_t count = tree_->visibleRows().size();
    const std::size_t row = rowOfY(event.position.y, tree_->style_->rowHeight());
    // Below the last row the highlight is removed rather than left on the row passed last.
    tree_->setHighlightedRow(row < count ? std::optional<std::size_t>(row) : std::nullopt);
}

void TreeViewContent::mouseLeaveDefault(MouseLeaveEvent&) {
    if (tree_ && tree_->highlightedRow()) tree_->setHighlightedRow(std::nullopt);
}

}  // namespace vistral::ui
