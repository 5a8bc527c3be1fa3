/*
 * Shows frames drawn on the CPU in a window through a DXGI swap chain. beginFrame takes the
 * current back buffer and opens the drawing surface, canvas gives access to it while the frame is
 * open, and present brings the back buffer up to date, shows it and closes the frame. bufferAreas_
 * records for each back buffer what has changed since it was last filled; an unset entry asks for
 * a full copy. A new size drops the drawing surface and these records, so the next frame is a
 * whole one.
 */
#include "vistral/ui/win32/compositionSurface.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "trellin/common/logging.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/error.hpp"
#include "vistral/ui/win32/applicationImpl.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"

namespace vistral::ui::win32 {

namespace {

// Throws and never returns, so the setup steps below need no error path of their own.
[[noreturn]] void fail(const char* text) {
    throw std::system_error(make_error_code(vistral::ui::Error::InitializationFailed), text);
}

// Eight hex digits and the terminator fit the buffer: E_FAIL gives "80004005".
std::string hex(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%x", static_cast<unsigned>(hr));
    return buffer;
}

// The bounding box of both; an empty one adds nothing.
Rect join(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a.united(b);
}

// The reference outlives the local pointer because the application's static instance holds the
// object too.
D3D12Renderer& renderer() {
    auto app = ApplicationImpl::instance();
    if (!app || app->renderer() == nullptr) fail("Failed to create swap chain");
    return *app->renderer();
}

}  // namespace

// An impl that is not a WindowImpl gives a null handle, which the constructor answers with an
// exception.
std::unique_ptr<Surface> createSurface(Window::Impl& impl) {
    auto* native = dynamic_cast<WindowImpl*>(&impl);
    return std::make_unique<CompositionSurface>(impl, native ? native->hwnd() : nullptr);
}

CompositionSurface::CompositionSurface(Window::Impl& impl, HWND window) : impl_(&impl), hwnd_(window) {
    if (hwnd_ == nullptr) fail("Failed to create swap chain");
    width_ = impl.geometry.width();
    height_ = impl.geometry.height();
    // Without a usable geometry the client area decides, raised to at least one pixel each way
    // because a composition swap chain cannot have a zero size: an empty client area gives 1 by 1.
    if (width_ <= 0 || height_ <= 0) {
        RECT client{};
        GetClientRect(hwnd_, &client);
        width_ = std::max<std::int32_t>(1, client.right - client.left);
        height_ = std::max<std::int32_t>(1, client.bottom - client.top);
    }
    createSwapChain();
}

// Tries two composition swap chains with different scaling and swap effects, then one bound
// directly to the window. Only a failure of the last, or of a later step, throws.
void CompositionSurface::createSwapChain() {
    D3D12Renderer& r = renderer();
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Width = static_cast<UINT>(width_);
    desc.Height = static_cast<UINT>(height_);
    // The drawing layer's native words (BGRA in memory): frames are copied in rows, not pixel by pixel.
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.Stereo = FALSE;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.Scaling = DXGI_SCALING_NONE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
    desc.Flags = 0;

    ComPtr<IDXGISwapChain1> chain;
    HRESULT hr = r.factory()->CreateSwapChainForComposition(r.commandQueue(), &desc, nullptr, chain.put());
    if (FAILED(hr)) {
        TRELLIN_LOG_WARNING << "CreateSwapChainForComposition (FLIP_DISCARD/NONE) failed (hr=0x" << hex(hr)
                            << "), trying FLIP_SEQUENTIAL/STRETCH";
        desc.Scaling = DXGI_SCALING_STRETCH;
        desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
        hr = r.factory()->CreateSwapChainForComposition(r.commandQueue(), &desc, nullptr, chain.put());
    }
    if (FAILED(hr)) {
        TRELLIN_LOG_WARNING << "CreateSwapChainForComposition failed (hr=0x" << hex(hr)
                            << "), falling back to HWND swap chain";
        // The rest of desc still holds the second attempt's values, stretch scaling and the
        // sequential flip.
        desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
        if (FAILED(r.factory()->CreateSwapChainForHwnd(r.commandQueue(), hwnd_, &desc, nullptr, nullptr, chain.put())))
            fail("Failed to create swap chain");
        if (FAILED(chain->QueryInterface(IID_IDXGISwapChain3, swapChain_.putVoid())))
            fail("Failed to query IDXGISwapChain3 interface");
        // This chain draws into the window itself, so compositionDevice_ stays empty and present
        // skips its commit.
        return;
    }
    // beginFrame needs this newer interface for GetCurrentBackBufferIndex.
    if (FAILED(chain->QueryInterface(IID_IDXGISwapChain3, swapChain_.putVoid())))
        fail("Failed to query IDXGISwapChain3 interface");
    if (FAILED(DCompositionCreateDevice2(nullptr, IID_IDCompositionDevice, compositionDevice_.putVoid())))
        fail("Failed to create DirectComposition device");
    if (FAILED(compositionDevice_->CreateTargetForHwnd(hwnd_, TRUE, compositionTarget_.put())))
        fail("Failed to create DirectComposition target");
    if (FAILED(compositionDevice_->CreateVisual(compositionVisual_.put())))
        fail("Failed to create DirectComposition visual");
    compositionVisual_->SetContent(swapChain_.get());
    compositionTarget_->SetRoot(compositionVisual_.get());
    // The target, visual and content take effect only with this commit.
    compositionDevice_->Commit();
}

CompositionSurface::~CompositionSurface() {
    frameSurface_.reset();
    backBuffer_.reset();
    // Queued work may still use the swap chain's buffers, so the wait comes before the chain is
    // released.
    waitForGpu();
    compositionVisual_.reset();
    compositionTarget_.reset();
    compositionDevice_.reset();
    swapChain_.reset();
}

void CompositionSurface::waitForGpu() {
    if (auto app = ApplicationImpl::instance(); app && app->renderer()) app->renderer()->waitForGpu();
}

// Null outside an open frame, which includes a frame whose beginFrame gave up early.
gfx::Canvas* CompositionSurface::canvas() { return frameOpen_ && frameSurface_ ? &frameSurface_->canvas() : nullptr; }

// Frames are drawn on the CPU and copied at present: nothing is in flight to submit.
void CompositionSurface::flush() {}

// One drawing surface lives from frame to frame and still holds the last frame, so a partial
// repaint draws over it in place: no full-window allocation and copy per frame.
void CompositionSurface::beginFrame(const Rect& dirty) {
    // Closed first, so that each early return below leaves canvas null and present without a frame
    // to copy.
    frameOpen_ = false;
    backBuffer_.reset();
    if (!swapChain_) return;
    const UINT index = swapChain_->GetCurrentBackBufferIndex();
    if (FAILED(swapChain_->GetBuffer(index, IID_ID3D12Resource, backBuffer_.putVoid()))) return;
    if (!frameSurface_ || frameSurface_->width() != width_ || frameSurface_->height() != height_) {
        frameSurface_ = gfx::Surface::makeRaster(width_, height_);
        hasPreviousFrame_ = false;
        bufferAreas_.fill(std::nullopt);
        if (!frameSurface_) return;
        baseSaveCount_ = frameSurface_->canvas().saveCount();
    }
    frameBuffer_ = index % bufferAreas_.size();
    const Rect all(0, 0, width_, height_);
    // The first frame on a new surface counts as wholly changed; later ones are cut to the
    // surface. On 300 by 200, a change from 250,150 to 350,250 becomes 250,150 to 300,200.
    frameDirty_ = !hasPreviousFrame_ ? all : dirty.intersects(all) ? dirty.intersected(all) : Rect();
    gfx::Canvas& canvas = frameSurface_->canvas();
    // Drops clips and transforms that the previous frame saved and did not restore.
    canvas.restoreToCount(baseSaveCount_);
    const bool coversSurface =
        dirty.left <= 0 && dirty.top <= 0 && dirty.width() >= width_ && dirty.height() >= height_;
    // A full repaint starts from clear pixels, as on a new surface.
    if (hasPreviousFrame_ && coversSurface) canvas.clear(0);
    frameOpen_ = true;
}

void CompositionSurface::present() {
    bool partial = false;
    RECT changed{};
    if (frameSurface_ && frameOpen_) {
        hasPreviousFrame_ = true;
        // The back buffer misses what changed since it was last filled: in every later frame up
        // to this one. Only that much is copied, and only this frame's change is presented.
        const Rect all(0, 0, width_, height_);
        Rect copy = all;
        // With buffers 0 and 1 both filled before, a frame on 0 that changes A adds A to entry 1.
        // The next frame, on 1, changes B: it copies the box around A and B, empties entry 1 and
        // leaves B in entry 0.
        if (bufferAreas_[frameBuffer_]) copy = join(*bufferAreas_[frameBuffer_], frameDirty_);
        for (std::size_t i = 0; i < bufferAreas_.size(); ++i) {
            // An empty area means up to date, unlike an unset one, which stays unset until its
            // buffer has its turn.
            if (i == frameBuffer_)
                bufferAreas_[i] = Rect();
            else if (bufferAreas_[i])
                bufferAreas_[i] = join(*bufferAreas_[i], frameDirty_);
        }
        void* mapped = nullptr;
        if (!copy.empty() && backBuffer_ && SUCCEEDED(backBuffer_->Map(0, nullptr, &mapped)) && mapped != nullptr) {
            const std::uint8_t* source = frameSurface_->pixels();
            const int stride = frameSurface_->rowBytes();
            auto* target = static_cast<std::uint8_t*>(mapped);
            const auto rowBytes = static_cast<std::size_t>(copy.width()) * 4;
            for (int y = copy.top; y < copy.bottom; ++y)
                std::memcpy(target + (static_cast<std::ptrdiff_t>(y) * width_ + copy.left) * 4,
                            source + static_cast<std::ptrdiff_t>(y) * stride + copy.left * 4, rowBytes);
            backBuffer_->Unmap(0, nullptr);
        }
        partial = frameDirty_ != all;
        changed = RECT{frameDirty_.left, frameDirty_.top, frameDirty_.right, frameDirty_.bottom};
    }
    if (swapChain_) {
        DXGI_PRESENT_PARAMETERS parameters{partial ? 1u : 0u, partial ? &changed : nullptr, nullptr, nullptr};
        swapChain_->Present1(1, 0, &parameters);
        if (compositionDevice_) compositionDevice_->Commit();
    }
    frameOpen_ = false;
    backBuffer_.reset();
}

void CompositionSurface::resize(std::int32_t width, std::int32_t height) {
    // A size that is not positive or has not changed keeps the surface, its pixels and the change
    // records.
    if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
    width_ = width;
    height_ = height;
    frameOpen_ = false;
    frameSurface_.reset();
    backBuffer_.reset();
    hasPreviousFrame_ = false;
    bufferAreas_.fill(std::nullopt);
    // ResizeBuffers needs every back buffer reference released and the GPU done with the buffers,
    // so both come first. Its zero count and unknown format keep the existing ones.
    waitForGpu();
    if (swapChain_) swapChain_->ResizeBuffers(0, static_cast<UINT>(width), static_cast<UINT>(height), DXGI_FORMAT_UNKNOWN, 0);
}

}  // namespace vistral::ui::win32
