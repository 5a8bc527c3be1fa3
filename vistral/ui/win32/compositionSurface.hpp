#pragma once

#include <cstdint>
#include <memory>

#include "vistral/ui/surface.hpp"
#include "vistral/ui/windowImpl.hpp"
#include "winport/windows.hpp"

namespace vistral::gfx {
class Image;
class Surface;
}  // namespace vistral::gfx

namespace vistral::ui::win32 {

// A window's surface: each frame is drawn into a fresh CPU buffer and put into the client area.
// The last presented frame is kept, so a partial repaint starts from it; after a resize there is
// none, so the first partial frame shows only what it paints.
class CompositionSurface final : public Surface {
public:
    // Throws std::system_error (vistral::ui, 1) when the window has no native handle.
    CompositionSurface(Window::Impl& impl, HWND window);
    ~CompositionSurface() override;

    gfx::Canvas* canvas() override;
    void flush() override;
    void beginFrame(const Rect& dirty) override;
    void present() override;
    void resize(std::int32_t width, std::int32_t height) override;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool hasPreviousFrame() const { return previousFrame_ != nullptr; }

private:
    Window::Impl* impl_;
    HWND hwnd_;
    std::unique_ptr<gfx::Surface> frame_;
    std::shared_ptr<const gfx::Image> previousFrame_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

// The surface for a native window of this platform; throws what the constructor throws.
std::unique_ptr<Surface> createSurface(Window::Impl& impl);

}  // namespace vistral::ui::win32
