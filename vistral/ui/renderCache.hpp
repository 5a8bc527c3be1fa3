#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "vistral/ui/rect.hpp"
#include "vistral/ui/size.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// What a widget's subtree drew last time, kept with the pixels it drew over. A later render that
// finds the same pixels beneath and nothing changed since copies the drawn pixels back instead
// of drawing: drawing is a function of the pixels beneath and the drawing itself, so the copy is
// exactly what drawing would give. A widget that only moved keeps its cache, so a layout that
// shifts a section repaints it as a copy. Widgets of equal content may share one cache.
class RenderCache {
public:
    // Draws through `draw` into the widget's clipped area of the canvas, or copies the pixels the
    // last draw left where everything it depends on is as it was then.
    void render(gfx::Canvas& canvas, const Size& size, const std::function<void()>& draw);
    // The drawing changed: the next render draws.
    void invalidate() {
        valid_ = false;
        invalidatedWhileDrawing_ = true;
    }

    // Every cache draws again once, as after a change of theme or a repaint nobody explained.
    static void invalidateAll();
    // Off, every render draws; tests compare against such a paint.
    static void setEnabled(bool enabled);

private:
    bool valid_ = false;
    bool invalidatedWhileDrawing_ = false;
    std::uint64_t generation_ = 0;
    Size size_;
    // In the widget's coordinates; the pixels are kept for this part only.
    Rect area_;
    std::vector<std::uint32_t> beneath_;
    std::vector<std::uint32_t> drawn_;
};

}  // namespace vistral::ui
