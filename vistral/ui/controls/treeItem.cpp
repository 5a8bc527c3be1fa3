/*
 * Changes the items of a tree and tells the tree view, if there is one, what follows: a repaint
 * for looks, dirty rows for a new child, and a signal for expansion. Items without a tree take the
 * same changes silently.
 */
#include "vistral/ui/controls/treeItem.hpp"

#include "vistral/ui/controls/treeView.hpp"

namespace vistral::ui {

TreeItem* TreeItem::addChild(const std::string& text, const Image& icon) {
    // The child lives on the heap, so the returned pointer stays valid when the vector grows.
    children_.push_back(std::make_unique<TreeItem>(text, icon, this, tree_));
    TreeItem* child = children_.back().get();
    if (tree_) tree_->markRowsDirty();
    return child;
}

void TreeItem::repaintTree() {
    if (tree_) tree_->update();
}

void TreeItem::setText(std::string text) {
    text_ = std::move(text);
    repaintTree();
}

void TreeItem::setIcon(const Image& icon) {
    icon_ = icon;
    repaintTree();
}

void TreeItem::setFont(std::optional<Font> font) {
    font_ = std::move(font);
    repaintTree();
}

void TreeItem::setTextColor(std::optional<std::uint32_t> color) {
    textColor_ = color;
    repaintTree();
}

void TreeItem::setSelectable(bool selectable) {
    selectable_ = selectable;
    repaintTree();
}

void TreeItem::setExpanded(bool expanded) {
    if (expanded_ == expanded) return;
    // Stored before the announcement, so receivers already read the new state.
    expanded_ = expanded;
    if (tree_) tree_->announceExpanded(this, expanded);
}

void TreeItem::setTree(TreeView* tree) {
    tree_ = tree;
    for (auto& child : children_) child->setTree(tree);
}

}  // namespace vistral::ui
