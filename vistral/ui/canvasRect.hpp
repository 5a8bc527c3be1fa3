#pragma once

#include "vistral/gfx/rect.hpp"
#include "vistral/ui/rect.hpp"

namespace vistral::ui {

// A widget rectangle as the canvas takes it: the four edges converted to float.
inline gfx::Rect toCanvasRect(const Rect& r) {
    return gfx::Rect::makeLTRB(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                               static_cast<float>(r.bottom));
}

}  // namespace vistral::ui
