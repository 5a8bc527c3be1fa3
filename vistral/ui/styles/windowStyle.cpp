#include "vistral/ui/styles/windowStyle.hpp"

#include "vistral/gfx/canvas.hpp"

namespace vistral::ui {

void WindowStyle::paint(Window*, gfx::Canvas* canvas, const Rect& clip) const {
    if (!canvas) return;
    canvas->drawRect(gfx::Rect::makeLTRB(static_cast<float>(clip.left), static_cast<float>(clip.top),
                                         static_cast<float>(clip.right), static_cast<float>(clip.bottom)),
                     gfx::Paint(colors_[0]));
}

}  // namespace vistral::ui
