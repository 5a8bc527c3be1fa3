#pragma once

#include "vistral/ui/widget.hpp"

namespace pelmor::casabel {

// A horizontal rule one pixel high in the palette's border colour.
class Divider : public vistral::ui::Widget {
public:
    Divider() : Widget(vistral::ui::Rect()) {}
    ~Divider() override;

    vistral::ui::Size sizeHint() const override { return {0, 1}; }
    vistral::ui::Size minimumSize() const override { return {0, 1}; }
    vistral::ui::Size maximumSize() const override { return {10000, 1}; }
    // Only the first pixel row, whatever the height.
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;
};

}  // namespace pelmor::casabel
