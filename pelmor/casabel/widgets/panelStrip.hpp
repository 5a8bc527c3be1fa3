#pragma once

#include <cstdint>

#include "vistral/ui/widget.hpp"

namespace pelmor::casabel {

// A band in the palette's panel colour with a one-pixel border rule along its bottom edge
// (rule edge 0) or its top edge (any other value). Its height comes from its owner.
class PanelStrip : public vistral::ui::Widget {
public:
    explicit PanelStrip(int ruleEdge) : Widget(vistral::ui::Rect()), ruleEdge_(ruleEdge) {}
    ~PanelStrip() override;

    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;

private:
    std::int32_t ruleEdge_;
};

}  // namespace pelmor::casabel
