/*
 * Keeps the frames of a swap chain in CPU memory and hands the presented one to showPixels. The
 * caller takes the current buffer with GetBuffer, writes through the mapped pointer and presents;
 * that buffer then becomes the presented one and drawing moves on to the next. A chain without a
 * window only records the frame, which showIn puts into a window later. ResizeBuffers replaces the
 * buffers and forgets the presented frame.
 */
#include "winport/swapChain.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "winport/detail/swapChain.hpp"
#include "winport/detail/windowState.hpp"

namespace winport::detail {

namespace {

// Shares ownership of the pixels: a resource still held after ResizeBuffers keeps its old memory
// valid, though the chain no longer shows it.
class Buffer final : public ComObject<ID3D12Resource> {
public:
    explicit Buffer(std::shared_ptr<PixelBuffer> pixels) : pixels_(std::move(pixels)) {}
    HRESULT STDMETHODCALLTYPE Map(UINT subresource, const D3D12_RANGE*, void** data) override {
        if (subresource != 0) return E_INVALIDARG;
        if (data != nullptr) *data = pixels_->data();
        return S_OK;
    }
    void STDMETHODCALLTYPE Unmap(UINT, const D3D12_RANGE*) override {}

protected:
    bool answers(REFIID riid) const override { return riid == IID_ID3D12Resource; }

private:
    std::shared_ptr<PixelBuffer> pixels_;
};

}  // namespace

SwapChain::SwapChain(HWND window, const DXGI_SWAP_CHAIN_DESC1& desc) : window_(window), desc_(desc) {
    allocate(desc.BufferCount, desc.Width, desc.Height);
}

void SwapChain::allocate(UINT count, UINT width, UINT height) {
    buffers_.clear();
    // The cast comes before the product so that it is not computed in 32 bits, where 65536 × 65536
    // would wrap to 0.
    for (UINT i = 0; i < count; ++i)
        buffers_.push_back(std::make_shared<PixelBuffer>(static_cast<std::size_t>(width) * height * 4));
    desc_.BufferCount = count;
    desc_.Width = width;
    desc_.Height = height;
    current_ = 0;
    // No frame is presented yet, so showIn draws nothing until the next present.
    presented_ = -1;
}

HRESULT SwapChain::Present(UINT syncInterval, UINT flags) { return Present1(syncInterval, flags, nullptr); }

HRESULT SwapChain::Present1(UINT, UINT, const DXGI_PRESENT_PARAMETERS* parameters) {
    presentedArea_.reset();
    if (parameters != nullptr && parameters->DirtyRectsCount > 0 && parameters->pDirtyRects != nullptr) {
        // The dirty rectangles are merged into the one box that encloses them: {0, 0, 10, 10} and
        // {20, 5, 30, 40} give {0, 0, 30, 40}. Without rectangles the area stays empty, which
        // stands for the whole frame.
        RECT box = parameters->pDirtyRects[0];
        for (UINT i = 1; i < parameters->DirtyRectsCount; ++i) {
            const RECT& r = parameters->pDirtyRects[i];
            box = RECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                       std::max(box.bottom, r.bottom)};
        }
        presentedArea_ = box;
    }
    presented_ = static_cast<int>(current_);
    // With two buffers the index runs 0, 1, 0; the modulo needs at least one buffer.
    current_ = (current_ + 1) % static_cast<UINT>(buffers_.size());
    if (window_ != nullptr) showIn(window_);
    return S_OK;
}

HRESULT SwapChain::GetBuffer(UINT buffer, REFIID riid, void** surface) {
    if (surface == nullptr) return E_POINTER;
    *surface = nullptr;
    if (buffer >= buffers_.size()) return E_INVALIDARG;
    auto* resource = new Buffer(buffers_[buffer]);
    const HRESULT hr = resource->QueryInterface(riid, surface);
    // Gives up the reference held here; after a successful query the caller's own keeps the
    // resource alive.
    resource->Release();
    return hr;
}

HRESULT SwapChain::ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT) {
    if (width == 0 || height == 0) return E_INVALIDARG;
    if (format != DXGI_FORMAT_UNKNOWN) desc_.Format = format;
    // A count of 0 keeps the present number of buffers, as an unknown format keeps the format. The
    // old contents are not carried over.
    allocate(count == 0 ? desc_.BufferCount : count, width, height);
    return S_OK;
}

void SwapChain::showIn(HWND window) const {
    if (presented_ < 0) return;
    const PixelBuffer& pixels = *buffers_[static_cast<std::size_t>(presented_)];
    showPixels(window, pixels.data(), static_cast<int>(desc_.Width), static_cast<int>(desc_.Height),
               desc_.Format == DXGI_FORMAT_B8G8R8A8_UNORM, presentedArea_ ? &*presentedArea_ : nullptr);
}

bool SwapChain::answers(REFIID riid) const { return riid == IID_IDXGISwapChain1 || riid == IID_IDXGISwapChain3; }

}  // namespace winport::detail

namespace winport {

HRESULT createSwapChain(HWND window, const DXGI_SWAP_CHAIN_DESC1* desc, IDXGISwapChain1** swapChain) {
    if (swapChain == nullptr) return E_POINTER;
    *swapChain = nullptr;
    // With two buffers or more, the one drawn next is never the one just presented.
    if (desc == nullptr || desc->Width == 0 || desc->Height == 0 || desc->BufferCount < 2 ||
        (desc->Format != DXGI_FORMAT_R8G8B8A8_UNORM && desc->Format != DXGI_FORMAT_B8G8R8A8_UNORM))
        return E_INVALIDARG;
    if (window != nullptr && !detail::windowState(window)) return E_INVALIDARG;
    *swapChain = new detail::SwapChain(window, *desc);
    return S_OK;
}

}  // namespace winport
