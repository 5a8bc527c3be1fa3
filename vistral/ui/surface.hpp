#pragma once

#include <cstdint>
#include <memory>

#include "vistral/ui/rect.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// What a native window paints into, one frame at a time.
class Surface {
public:
    // The platform's surface for a native window; throws std::system_error when it cannot be made.
    static std::unique_ptr<Surface> create(Window::Impl& impl);

    virtual ~Surface() = default;
    // The canvas of the current frame; null outside a frame.
    virtual gfx::Canvas* canvas() = 0;
    // Submits what was drawn so far on the current frame.
    virtual void flush() = 0;
    // Starts a frame in which the dirty rectangle (client coordinates) is repainted.
    virtual void beginFrame(const Rect& dirty) = 0;
    // Shows the frame and ends it.
    virtual void present() = 0;
    // Follows a new client size.
    virtual void resize(std::int32_t width, std::int32_t height) = 0;
};

}  // namespace vistral::ui
