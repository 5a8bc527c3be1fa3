#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vistral/ui/image.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

class TreeView;

// One node of a tree view: text, icon, optional own font and colour, and its owned children. A new
// item is expanded and selectable; destroying an item destroys its subtree.
class TreeItem {
public:
    // A free-standing item, in no tree.
    TreeItem(std::string text, const Image& icon) : TreeItem(std::move(text), icon, nullptr, nullptr) {}
    TreeItem(std::string text, const Image& icon, TreeItem* parent, TreeView* tree)
        : text_(std::move(text)), icon_(icon), parent_(parent), tree_(tree) {}
    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;
    ~TreeItem() = default;

    // Appends a child in this item's tree, whose rows it marks dirty.
    TreeItem* addChild(const std::string& text, const Image& icon = Image());

    // The setters repaint the tree the item belongs to; none changes the rows.
    void setText(std::string text);
    void setIcon(const Image& icon);
    void setFont(std::optional<Font> font);
    void setTextColor(std::optional<std::uint32_t> color);
    void setSelectable(bool selectable);
    // Announces the change through the tree's expanded or collapsed signal; also for leaves.
    void setExpanded(bool expanded);
    // Stores the tree in the whole subtree; no repaint.
    void setTree(TreeView* tree);

    const std::string& text() const { return text_; }
    const Image& icon() const { return icon_; }
    const std::optional<Font>& font() const { return font_; }
    const std::optional<std::uint32_t>& textColor() const { return textColor_; }
    const std::vector<std::unique_ptr<TreeItem>>& children() const { return children_; }
    bool isExpanded() const { return expanded_; }
    bool isSelectable() const { return selectable_; }
    TreeItem* parent() const { return parent_; }
    TreeView* tree() const { return tree_; }

private:
    friend class TreeView;

    void repaintTree();

    std::string text_;
    Image icon_;
    std::optional<Font> font_;
    std::optional<std::uint32_t> textColor_;
    std::vector<std::unique_ptr<TreeItem>> children_;
    bool expanded_ = true;
    bool selectable_ = true;
    TreeItem* parent_;
    TreeView* tree_;
};

}  // namespace vistral::ui
