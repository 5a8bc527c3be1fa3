#pragma once
// The simulated swap chain. Internal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "winport/detail/pixelMemory.hpp"
#include "winport/swapChain.hpp"

namespace winport::detail {

// A buffer's pixels, zero from the start. Fresh pages come from the system already zero, so a
// chain's buffers that are not drawn yet cost no page faults.
class PixelBuffer {
public:
    explicit PixelBuffer(std::size_t bytes) : bytes_(static_cast<std::uint8_t*>(allocatePixelMemory(bytes)), Free{bytes}) {
        if (bytes_ == nullptr) throw std::bad_alloc();
    }
    std::uint8_t* data() const { return bytes_.get(); }

private:
    struct Free {
        std::size_t size;
        void operator()(std::uint8_t* bytes) const { freePixelMemory(bytes, size); }
    };
    std::unique_ptr<std::uint8_t, Free> bytes_;
};

class SwapChain final : public ComObject<IDXGISwapChain3> {
public:
    // A window of null: the chain is shown only through composition.
    SwapChain(HWND window, const DXGI_SWAP_CHAIN_DESC1& desc);

    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override;
    HRESULT STDMETHODCALLTYPE Present1(UINT syncInterval, UINT flags,
                                       const DXGI_PRESENT_PARAMETERS* parameters) override;
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT buffer, REFIID riid, void** surface) override;
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT flags) override;
    UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() override { return current_; }

    // Puts the last presented buffer into the window (what its present named as changed);
    // nothing before the first present.
    void showIn(HWND window) const;

protected:
    bool answers(REFIID riid) const override;

private:
    void allocate(UINT count, UINT width, UINT height);

    HWND window_;
    DXGI_SWAP_CHAIN_DESC1 desc_;
    std::vector<std::shared_ptr<PixelBuffer>> buffers_;
    UINT current_ = 0;
    int presented_ = -1;
    // The bounding box of the last present's dirty rectangles; none: the whole buffer.
    std::optional<RECT> presentedArea_;
};

}  // namespace winport::detail
