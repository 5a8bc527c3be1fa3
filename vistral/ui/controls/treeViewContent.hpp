#pragma once

#include <cstddef>
#include <optional>

#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class TreeView;

// The rows of a tree view, as tall as all rows together inside the tree's scroll view: paints them
// through the style and turns the pointer into highlight, clicks, expansion and context requests.
class TreeViewContent : public Widget {
public:
    TreeViewContent(TreeView* tree, std::int32_t width, std::int32_t height);
    ~TreeViewContent() override;

    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void mouseButtonPressDefault(MouseButtonPressEvent& event) override;
    void mouseButtonReleaseDefault(MouseButtonReleaseEvent& event) override;
    void mouseLeaveDefault(MouseLeaveEvent& event) override;
    void mouseMoveDefault(MouseMoveEvent& event) override;

    std::optional<std::size_t> pressedRow() const { return pressedRow_; }

private:
    TreeView* tree_;
    std::optional<std::size_t> pressedRow_;
    KeyModifier pressModifiers_ = KeyModifier::None;
};

}  // namespace vistral::ui
