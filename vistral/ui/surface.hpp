#pragma once

#include <cstdint>

#include "vistral/ui/rect.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// What a native window paints into, one frame at a time.
class Surface {
public:
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    virtual ~Surface() = default;

    // The canvas of the current frame; null outside a frame.
    virtual gfx::Canvas* canvas() = 0;
    virtual void flush() = 0;
    virtual void beginFrame(const Rect& dirty) = 0;
    virtual void present() = 0;
    virtual void resize(std::int32_t width, std::int32_t height) = 0;
};

}  // namespace vistral::ui
