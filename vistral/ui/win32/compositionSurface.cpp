#include "vistral/ui/win32/compositionSurface.hpp"

#include <algorithm>
#include <system_error>

#include "vistral/gfx/image.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/error.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"

namespace vistral::ui::win32 {

std::unique_ptr<Surface> createSurface(Window::Impl& impl) {
    auto* native = dynamic_cast<WindowImpl*>(&impl);
    return std::make_unique<CompositionSurface>(impl, native ? native->hwnd() : nullptr);
}

CompositionSurface::CompositionSurface(Window::Impl& impl, HWND window) : impl_(&impl), hwnd_(window) {
    if (hwnd_ == nullptr)
        throw std::system_error(make_error_code(Error::InitializationFailed), "Failed to create swap chain");
    width_ = impl.geometry.width();
    height_ = impl.geometry.height();
    if (width_ <= 0 || height_ <= 0) {
        RECT client{};
        GetClientRect(hwnd_, &client);
        width_ = std::max<std::int32_t>(1, client.right - client.left);
        height_ = std::max<std::int32_t>(1, client.bottom - client.top);
    }
}

CompositionSurface::~CompositionSurface() {
    frame_.reset();
    previousFrame_.reset();
}

gfx::Canvas* CompositionSurface::canvas() { return frame_ ? &frame_->canvas() : nullptr; }

// Frames are drawn on the CPU: nothing is in flight to submit.
void CompositionSurface::flush() {}

void CompositionSurface::beginFrame(const Rect& dirty) {
    frame_ = gfx::Surface::makeRaster(width_, height_);
    if (!frame_) return;
    const bool coversSurface =
        dirty.left <= 0 && dirty.top <= 0 && dirty.width() >= width_ && dirty.height() >= height_;
    if (previousFrame_ && !coversSurface) frame_->canvas().drawImage(*previousFrame_, 0, 0);
}

void CompositionSurface::present() {
    if (frame_) {
        previousFrame_ = gfx::Image::snapshot(*frame_);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = frame_->width();
        info.bmiHeader.biHeight = -frame_->height();  // rows top first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        if (HDC dc = GetDC(hwnd_)) {
            SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(frame_->width()), static_cast<DWORD>(frame_->height()), 0,
                              0, 0, static_cast<UINT>(frame_->height()), frame_->pixels(), &info, DIB_RGB_COLORS);
            ReleaseDC(hwnd_, dc);
        }
    }
    frame_.reset();
}

void CompositionSurface::resize(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
    width_ = width;
    height_ = height;
    frame_.reset();
    previousFrame_.reset();
}

}  // namespace vistral::ui::win32
