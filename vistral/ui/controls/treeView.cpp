/*
 * Keeps a forest of items and, derived from it, a flat list of the rows on show. Changes to the
 * items or their expansion only mark that list dirty; the next reader goes through ensureRows,
 * which rebuilds it from the roots. Keys choose a target row, clicks an item, and both reach
 * applySelection, which stores the selection and emits the signal. Operations that emit hold a
 * Busy, so items that receivers remove wait in retired_ until the outermost operation ends.
 */
#include "vistral/ui/controls/treeView.hpp"

#include <algorithm>
#include <unordered_set>

#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/controls/treeViewContent.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/treeViewStyle.hpp"

namespace vistral::ui {

namespace {

// Climbs from the item towards its root, so an item counts as part of its own subtree and null is
// in none.
bool inSubtree(const TreeItem* item, const TreeItem* root) {
    for (const TreeItem* p = item; p; p = p->parent())
        if (p == root) return true;
    return false;
}

// Gathers addresses only, so stored pointers can later be compared with the set without being
// followed.
void collectSubtree(const TreeItem* item, std::unordered_set<const TreeItem*>& out) {
    out.insert(item);
    for (const auto& child : item->children()) collectSubtree(child.get(), out);
}

// The flag is private to the item, so the caller passes in a function that may write it. Using
// setExpanded instead would emit a signal for each item changed.
void setExpandedEverywhere(const std::vector<std::unique_ptr<TreeItem>>& items, bool expanded,
                           void (*store)(TreeItem&, bool)) {
    for (const auto& item : items) {
        store(*item, expanded);
        setExpandedEverywhere(item->children(), expanded, store);
    }
}

}  // namespace

TreeView::TreeView(const Rect& rect, std::shared_ptr<TreeViewStyle> style) : Control(rect), style_(std::move(style)) {
    buildContent();
}

TreeView::~TreeView() {
    dragConnection_.disconnect();
    // The content widget may be reached while the children go; it must find no items.
    retired_.clear();
    // The plain pointers to items go before roots_, which owns the items and destroys them.
    selection_.clear();
    anchor_ = nullptr;
    rows_.clear();
    roots_.clear();
}

// Guards nest: a plain click holds one in handleClick, one in setSelectedItem and one in
// applySelection, so busy_ falls from 3 to 0 and only the last step destroys the removed items.
TreeView::Busy::~Busy() {
    if (--tree_.busy_ == 0 && !tree_.retired_.empty()) tree_.destroyRetired();
}

void TreeView::themeChanged() {
    if (Theme* theme = currentTheme()) style_ = theme->treeViewStyle();
}

// Items ---------------------------------------------------------------------------------------------

TreeItem* TreeView::addItem(const std::string& text, const Image& icon) {
    roots_.push_back(std::make_unique<TreeItem>(text, icon, nullptr, this));
    markRowsDirty();
    return roots_.back().get();
}

void TreeView::markRowsDirty() {
    rowsDirty_ = true;
    update();
}

void TreeView::refresh() { markRowsDirty(); }

// Only stores the item; the end of the outermost Busy destroys it. Callers must therefore hold a
// Busy, or the item waits until some later operation ends.
void TreeView::retire(std::unique_ptr<TreeItem> item) {
    if (item) retired_.push_back(std::move(item));
}

void TreeView::destroyRetired() {
    while (!retired_.empty()) {
        // Moved out first, so that anything retired during the destruction lands in a fresh list
        // and is handled by the next pass of the loop.
        std::vector<std::unique_ptr<TreeItem>> batch = std::move(retired_);
        retired_.clear();
        // An operation that went on after a receiver removed its item may have stored it again.
        std::unordered_set<const TreeItem*> gone;
        for (const auto& item : batch) collectSubtree(item.get(), gone);
        std::erase_if(selection_, [&](TreeItem* item) { return gone.contains(item); });
        if (gone.contains(anchor_)) anchor_ = nullptr;
        // rows_ may still point at the items about to be destroyed, so it must be rebuilt before
        // anyone reads it again.
        rowsDirty_ = true;
        batch.clear();
    }
}

void TreeView::removeItem(TreeItem* item) {
    if (!item) return;
    Busy busy(*this);
    const std::size_t before = selection_.size();
    // Done while the parent links still lead up to the item. Selected descendants are dropped
    // along with it, and receivers are told while the item is still in the tree.
    std::erase_if(selection_, [item](TreeItem* selected) { return inSubtree(selected, item); });
    if (anchor_ && inSubtree(anchor_, item)) anchor_ = nullptr;
    if (selection_.size() != before) selectionChanged_.emit(selectedItem());

    auto& siblings = item->parent() ? item->parent()->children_ : roots_;
    auto found = std::find_if(siblings.begin(), siblings.end(), [item](const auto& p) { return p.get() == item; });
    // A receiver of the signal above may already have removed the item. It is then still alive in
    // retired_, thanks to the Busy, and is simply not found here.
    if (found != siblings.end()) {
        std::unique_ptr<TreeItem> owned = std::move(*found);
        siblings.erase(found);
        retire(std::move(owned));
    }
    markRowsDirty();
}

// Empties the selection without emitting the selection signal, unlike removeItem.
void TreeView::clear() {
    Busy busy(*this);
    selection_.clear();
    anchor_ = nullptr;
    std::vector<std::unique_ptr<TreeItem>> roots = std::move(roots_);
    roots_.clear();
    for (auto& root : roots) retire(std::move(root));
    if (scrollView_) scrollView_->setScrollOffset(0, 0);
    markRowsDirty();
}

// Rows ----------------------------------------------------------------------------------------------

void TreeView::appendRows(TreeItem* item, std::size_t depth) {
    // An item comes directly before its descendants, so the row below an open parent is its first
    // child; the Right key relies on this. A collapsed item keeps its own row but adds none below
    // it.
    rows_.push_back(Row{item, depth});
    if (!item->isExpanded()) return;
    for (const auto& child : item->children()) appendRows(child.get(), depth + 1);
}

void TreeView::ensureRows() {
    if (!rowsDirty_) return;
    // Cleared before the work, so that a call back into ensureRows while the content size is
    // updated returns at once instead of rebuilding again.
    rowsDirty_ = false;
    rows_.clear();
    for (const auto& root : roots_) appendRows(root.get(), 0);
    updateContentSize();
}

const std::vector<TreeView::Row>& TreeView::visibleRows() {
    ensureRows();
    return rows_;
}

// Compares pointers only, in a linear search. An item below a collapsed ancestor has no row and
// gives nullopt.
std::optional<std::size_t> TreeView::rowIndexOf(const TreeItem* item) {
    ensureRows();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].item == item) return i;
    return std::nullopt;
}

// The search begins one step beyond from, which may thus lie just outside the rows; hence the
// signed type. With 5 rows, from 5 and step -1 it looks at row 4 first, and from -1 with step +1
// at row 0. It does not wrap around.
std::optional<std::size_t> TreeView::nextSelectableRow(std::int32_t from, std::int32_t step) {
    ensureRows();
    const auto count = static_cast<std::int32_t>(rows_.size());
    for (std::int32_t i = from + step; i >= 0 && i < count; i += step)
        if (rows_[static_cast<std::size_t>(i)].item->isSelectable()) return static_cast<std::size_t>(i);
    return std::nullopt;
}

// Takes the two ends in either order and includes both, skipping rows that can't be selected. The
// result runs from top to bottom, and is empty when either end has no row.
std::vector<TreeItem*> TreeView::itemsBetween(TreeItem* a, TreeItem* b) {
    const std::optional<std::size_t> ra = rowIndexOf(a), rb = rowIndexOf(b);
    if (!ra || !rb) return {};
    std::vector<TreeItem*> items;
    for (std::size_t i = std::min(*ra, *rb); i <= std::max(*ra, *rb); ++i)
        if (rows_[i].item->isSelectable()) items.push_back(rows_[i].item);
    return items;
}

void TreeView::setHighlightedRow(std::optional<std::size_t> row) {
    if (row == highlightedRow_) return;
    highlightedRow_ = row;
    update();
}

// Expansion -----------------------------------------------------------------------------------------

void TreeView::announceExpanded(TreeItem* item, bool expanded) {
    Busy busy(*this);
    (expanded ? itemExpanded_ : itemCollapsed_).emit(item);
    markRowsDirty();
}

void TreeView::flipExpanded(TreeItem* item) {
    item->expanded_ = !item->expanded_;
    announceExpanded(item, item->expanded_);
}

void TreeView::toggleExpanded(TreeItem* item) {
    // Leaves are ignored here, whereas TreeItem::setExpanded announces them too.
    if (!item || item->children().empty()) return;
    flipExpanded(item);
}

// Sets the flags directly, so no expanded signals are emitted, and the rows are marked dirty once
// for the whole forest.
void TreeView::expandAll() {
    setExpandedEverywhere(roots_, true, [](TreeItem& item, bool on) { item.expanded_ = on; });
    markRowsDirty();
}

void TreeView::collapseAll() {
    setExpandedEverywhere(roots_, false, [](TreeItem& item, bool on) { item.expanded_ = on; });
    markRowsDirty();
}

// Selection -----------------------------------------------------------------------------------------

bool TreeView::isSelected(const TreeItem* item) const {
    return std::find(selection_.begin(), selection_.end(), item) != selection_.end();
}

// The current item is only what the signal carries and need not be selected: a Meta click that
// deselects an item still reports that item.
void TreeView::applySelection(std::vector<TreeItem*>&& next, TreeItem* current) {
    Busy busy(*this);
    // Skips moving a vector onto itself, which could leave it empty.
    if (&next != &selection_) selection_ = std::move(next);
    selectionChanged_.emit(current);
    update();
}

void TreeView::setSelectionMode(SelectionMode mode) {
    if (mode == selectionMode_) return;
    selectionMode_ = mode;
    // Changing the mode discards the selection, but receivers hear of it only if there was one.
    if (selection_.empty()) return;
    selection_.clear();
    anchor_ = nullptr;
    Busy busy(*this);
    selectionChanged_.emit(nullptr);
    update();
}

void TreeView::setSelectedItem(TreeItem* item) {
    // Selecting the sole selected item again emits nothing, and also leaves the anchor and the
    // scroll position alone.
    if (selection_.size() == 1 && selection_.front() == item) return;
    Busy busy(*this);
    anchor_ = item;
    applySelection(item ? std::vector<TreeItem*>{item} : std::vector<TreeItem*>{}, item);
    if (!item) return;
    // A receiver may have taken the item out of the tree; then it has no row.
    if (const std::optional<std::size_t> row = rowIndexOf(item); row && scrollView_ && style_) scrollToRow(*row);
}

void TreeView::setSelectedItems(std::vector<TreeItem*> items) {
    Busy busy(*this);
    // Both ends are read before the vector is moved away. The last item becomes the anchor for
    // later ranges, while the first is reported as current, matching selectedItem.
    anchor_ = items.empty() ? nullptr : items.back();
    TreeItem* current = items.empty() ? nullptr : items.front();
    applySelection(std::move(items), current);
}

void TreeView::selectRow(std::size_t row) {
    ensureRows();
    if (row >= rows_.size()) return;
    Busy busy(*this);
    setSelectedItem(rows_[row].item);
    // Needed besides the scrolling in setSelectedItem, which returns early when the item is
    // already the only one selected.
    scrollToRow(row);
}

void TreeView::handleClick(TreeItem* item, KeyModifier modifiers) {
    if (selectionMode_ == SelectionMode::None || !item) return;
    Busy busy(*this);
    if (selectionMode_ == SelectionMode::Multiple && hasModifier(modifiers, KeyModifier::Shift)) {
        if (!anchor_) anchor_ = item;
        // The anchor stays put, so repeated Shift clicks pivot around it: with the anchor on row
        // 2, a click on row 5 selects 2 to 5, and a following one on row 1 selects 1 to 2.
        applySelection(itemsBetween(anchor_, item), item);
    } else if (selectionMode_ == SelectionMode::Multiple && hasModifier(modifiers, KeyModifier::Meta)) {
        std::vector<TreeItem*> next = selection_;
        if (auto found = std::find(next.begin(), next.end(), item); found != next.end())
            next.erase(found);
        else
            next.push_back(item);
        anchor_ = item;
        applySelection(std::move(next), item);
    } else {
        setSelectedItem(item);
        // Set again because setSelectedItem leaves the anchor alone when it returns early. If a
        // receiver has removed the item meanwhile, destroyRetired clears the anchor once more.
        anchor_ = item;
    }
}

// Keyboard ------------------------------------------------------------------------------------------

void TreeView::moveToRow(std::size_t row, bool extending) {
    setHighlightedRow(row);
    scrollToRow(row);
    // Highlighting and scrolling come before the lookup, so the rows are brought up to date and
    // the index is checked again before use.
    ensureRows();
    if (row >= rows_.size()) return;
    TreeItem* item = rows_[row].item;
    if (extending) {
        if (!anchor_) anchor_ = item;
        applySelection(itemsBetween(anchor_, item), item);
    } else {
        setSelectedItem(item);
    }
}

void TreeView::keyPressDefault(KeyPressEvent& event) {
    ensureRows();
    if (rows_.empty() || selectionMode_ == SelectionMode::None) return;
    Busy busy(*this);
    const bool extending = selectionMode_ == SelectionMode::Multiple && hasModifier(event.modifiers, KeyModifier::Shift);
    // Navigation starts at the first selected item, except while extending a range. There the
    // first item is the top of the range: after Shift+Down from row 2 to 3 the highlight must stay
    // on 3 to reach 4 next, and going back to 2 would give 3 again.
    if (!selection_.empty() && selection_.front() && (!extending || !highlightedRow_))
        if (const std::optional<std::size_t> r = rowIndexOf(selection_.front())) highlightedRow_ = r;

    const auto count = static_cast<std::int32_t>(rows_.size());
    // The highlight is a plain index and may lie past the end once rows have gone; it then counts
    // as no highlight.
    const std::optional<std::size_t> h =
        highlightedRow_ && *highlightedRow_ < rows_.size() ? highlightedRow_ : std::nullopt;
    const auto last = static_cast<std::size_t>(count - 1);
    const auto selectable = [this](std::size_t row) { return rows_[row].item->isSelectable(); };
    const auto showRow = [this](std::size_t row) {
        setHighlightedRow(row);
        scrollToRow(row);
    };
    std::optional<std::size_t> target;

    switch (event.key) {
        case Key::Enter: {
            if (!h) return;
            TreeItem* item = rows_[*h].item;
            if (item->isSelectable())
                setSelectedItem(item);
            else if (!item->children().empty())
                toggleExpanded(item);
            return;
        }
        // Left first closes an open parent; on a leaf or a closed item it moves the highlight to
        // the parent's row, leaving the selection alone.
        case Key::Left: {
            if (!h) return;
            TreeItem* item = rows_[*h].item;
            if (item->isExpanded() && !item->children().empty()) {
                toggleExpanded(item);
            } else if (item->parent()) {
                if (const std::optional<std::size_t> p = rowIndexOf(item->parent())) showRow(*p);
            }
            return;
        }
        case Key::Right: {
            if (!h) return;
            TreeItem* item = rows_[*h].item;
            if (item->children().empty()) return;
            if (!item->isExpanded())
                toggleExpanded(item);
            else if (*h + 1 < rows_.size())
                showRow(*h + 1);
            return;
        }
        case Key::Up:
            // Without a highlight, Up starts just past the end and finds the last selectable row,
            // and Down starts before row 0 and finds the first.
            target = nextSelectableRow(h ? static_cast<std::int32_t>(*h) : count, -1);
            break;
        case Key::Down:
            target = nextSelectableRow(h ? static_cast<std::int32_t>(*h) : -1, +1);
            break;
        case Key::Home: target = selectable(0) ? std::optional<std::size_t>(0) : nextSelectableRow(0, +1); break;
        case Key::End:
            target = selectable(last) ? std::optional<std::size_t>(last)
                                      : nextSelectableRow(static_cast<std::int32_t>(last), -1);
            break;
        case Key::PageUp:
        case Key::PageDown: {
            if (hasModifier(event.modifiers, KeyModifier::Ctrl) || !scrollView_ || !style_) return;
            const auto rh = static_cast<std::int32_t>(style_->rowHeight());
            // Guards the division below against a row height of zero.
            if (rh <= 0) return;
            // Counts the whole rows that fit, but at least one, so the key still moves in a very
            // low view. A height of 100 with rows of 24 gives 4.
            const std::size_t page = static_cast<std::size_t>(std::max(1, scrollView_->height() / rh));
            std::size_t goal;
            std::int32_t first, second;
            if (event.key == Key::PageUp) {
                const std::size_t c = h.value_or(last);
                // The comparison keeps the unsigned subtraction from wrapping: from row 2 with a
                // page of 4 the goal is row 0.
                goal = c >= page ? c - page : 0;
                first = -1;
                second = +1;
            } else {
                const std::size_t c = h.value_or(0);
                goal = std::min(last, c + page);
                first = +1;
                second = -1;
            }
            if (selectable(goal)) {
                target = goal;
            } else {
                // When the goal can't be selected, the search goes on in the direction of travel
                // and turns back only if that finds nothing. PageDown landing on row 10 tries 11
                // and onwards, then 9 and upwards.
                target = nextSelectableRow(static_cast<std::int32_t>(goal), first);
                if (!target) target = nextSelectableRow(static_cast<std::int32_t>(goal), second);
            }
            break;
        }
        default: return;
    }
    if (target) moveToRow(*target, extending);
}

// Style ---------------------------------------------------------------------------------------------

void TreeView::setStyle(std::shared_ptr<TreeViewStyle> style) {
    style_ = std::move(style);
    // Marking the rows dirty also makes the next ensureRows work out the content size anew under
    // the new style.
    markRowsDirty();
}

}  // namespace vistral::ui
