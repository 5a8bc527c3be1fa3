/*
 * Decides who makes a window's platform half and holds the two steps that do not depend on the
 * platform. An installed factory takes precedence over the application's platform object. Painting
 * and resizing both go through the surface, if there is one, and then into the window's callbacks.
 */
#include "vistral/ui/windowImpl.hpp"

#include "vistral/ui/application.hpp"
#include "vistral/ui/scopeExit.hpp"

namespace vistral::ui {
namespace {

// A function-local static is built on first use, so setFactory works even during static
// initialisation elsewhere.
Window::Impl::Factory& installedFactory() {
    static Window::Impl::Factory factory;
    return factory;
}

}  // namespace

std::unique_ptr<Window::Impl> Window::Impl::create(Window* window, const Rect& geometry, const std::string& title,
                                                   Callbacks&& callbacks) {
    if (const Factory& factory = installedFactory()) return factory(window, geometry, title, std::move(callbacks));
    return Application::Impl::instance()->createWindow(window, geometry, title, std::move(callbacks));
}

void Window::Impl::setFactory(Factory factory) { installedFactory() = std::move(factory); }

void Window::Impl::paint(const Rect& dirty) {
    if (!surface) return;
    surface->beginFrame(dirty);
    // Set up right after beginFrame, so a frame without a canvas is presented as well.
    ScopeExit present([this] { surface->present(); });
    if (gfx::Canvas* canvas = surface->canvas()) callbacks.onPaint(*canvas, dirty);
}

bool Window::Impl::handleResize(std::int32_t width, std::int32_t height) {
    if (width == geometry.width() && height == geometry.height()) return false;
    if (surface) surface->resize(width, height);
    // Surface and geometry change before the callback, so onResize sees the new size. With left
    // 100 and width 800 the right edge becomes 900.
    geometry = Rect::fromEdges(geometry.left, geometry.top, geometry.left + width, geometry.top + height);
    return callbacks.onResize(Size{width, height});
}

}  // namespace vistral::ui
