#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <memory>

#include "vistral/ui/surface.hpp"
#include "vistral/ui/win32/comPtr.hpp"
#include "vistral/ui/windowImpl.hpp"
#include "winport/windows.hpp"

namespace vistral::gfx {
class Image;
class Surface;
}  // namespace vistral::gfx

namespace vistral::ui::win32 {

// A window's surface: a flip-model swap chain on the renderer's queue, shown through a
// DirectComposition visual (or bound to the window when composition is refused). Each frame is
// drawn with the graphics layer and copied into the current back buffer. The last presented frame
// is kept, so a partial repaint starts from it; after a resize there is none.
class CompositionSurface final : public Surface {
public:
    // Throws std::system_error (vistral::ui, 1) when a swap chain or composition object cannot be made.
    CompositionSurface(Window::Impl& impl, HWND window);
    ~CompositionSurface() override;

    gfx::Canvas* canvas() override;
    void flush() override;
    void beginFrame(const Rect& dirty) override;
    void present() override;
    void resize(std::int32_t width, std::int32_t height) override;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool hasPreviousFrame() const { return hasPreviousFrame_; }
    bool composed() const { return static_cast<bool>(compositionDevice_); }

private:
    void createSwapChain();
    void waitForGpu();

    Window::Impl* impl_;
    HWND hwnd_;
    ComPtr<IDXGISwapChain3> swapChain_;
    ComPtr<IDCompositionDevice> compositionDevice_;
    ComPtr<IDCompositionTarget> compositionTarget_;
    ComPtr<IDCompositionVisual> compositionVisual_;
    ComPtr<ID3D12Resource> backBuffer_;  // the buffer of the current frame
    std::unique_ptr<gfx::Surface> frameSurface_;
    bool frameOpen_ = false;  // between beginFrame and present
    bool hasPreviousFrame_ = false;
    // Per back buffer, what changed since it was last filled; none: never filled (all of it).
    std::array<std::optional<Rect>, 2> bufferAreas_;
    std::size_t frameBuffer_ = 0;  // the back buffer of the open frame
    Rect frameDirty_;              // what the open frame repaints
    int baseSaveCount_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

// The surface for a native window of this platform; throws what the constructor throws.
std::unique_ptr<Surface> createSurface(Window::Impl& impl);

}  // namespace vistral::ui::win32
