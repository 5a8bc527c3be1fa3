#include "vistral/ui/tooltipController.hpp"

#include "vistral/ui/window.hpp"

namespace vistral::ui {

void TooltipController::hide() { pendingText_.clear(); }

void TooltipController::handleMouseMove(const Point& windowPoint) {
    for (Widget* w = window_.descendantAt(windowPoint); w; w = w->parent()) {
        if (!w->tooltip().empty()) {
            pendingText_ = w->tooltip();
            return;
        }
    }
    pendingText_.clear();
}

void TooltipController::paint(gfx::Canvas&, const Rect&) {}

}  // namespace vistral::ui
