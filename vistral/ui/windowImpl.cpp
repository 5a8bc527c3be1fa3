#include "vistral/ui/windowImpl.hpp"

#include "vistral/ui/scopeExit.hpp"

namespace vistral::ui {

void Window::Impl::paint(const Rect& dirty) {
    if (!surface) return;
    surface->beginFrame(dirty);
    ScopeExit present([this] { surface->present(); });
    if (gfx::Canvas* canvas = surface->canvas()) callbacks.onPaint(*canvas, dirty);
}

bool Window::Impl::handleResize(std::int32_t width, std::int32_t height) {
    if (width == geometry.width() && height == geometry.height()) return false;
    if (surface) surface->resize(width, height);
    geometry = Rect::fromEdges(geometry.left, geometry.top, geometry.left + width, geometry.top + height);
    return callbacks.onResize(Size{width, height});
}

}  // namespace vistral::ui
