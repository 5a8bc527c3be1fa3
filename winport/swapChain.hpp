#pragma once
// Swap chains of the simulated DXGI: two CPU buffers of RGBA pixels; presenting shows the buffer in
// the window (directly, or through a DirectComposition visual once its device commits).
#include "winport/com.hpp"
#include "winport/messages.hpp"
#include "winport/monitor.hpp"
#include "winport/window.hpp"

enum DXGI_FORMAT : UINT {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
};
enum DXGI_SCALING : UINT { DXGI_SCALING_STRETCH = 0, DXGI_SCALING_NONE = 1 };
enum DXGI_SWAP_EFFECT : UINT { DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3, DXGI_SWAP_EFFECT_FLIP_DISCARD = 4 };
enum DXGI_ALPHA_MODE : UINT { DXGI_ALPHA_MODE_UNSPECIFIED = 0, DXGI_ALPHA_MODE_IGNORE = 3 };
using DXGI_USAGE = UINT;
constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;

struct DXGI_SAMPLE_DESC {
    UINT Count;
    UINT Quality;
};

struct DXGI_SWAP_CHAIN_DESC1 {
    UINT Width;
    UINT Height;
    DXGI_FORMAT Format;
    BOOL Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    DXGI_SCALING Scaling;
    DXGI_SWAP_EFFECT SwapEffect;
    DXGI_ALPHA_MODE AlphaMode;
    UINT Flags;
};

struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC;
struct IDXGIOutput;

struct D3D12_RANGE {
    SIZE_T Begin;
    SIZE_T End;
};

constexpr UINT D3D12_RESOURCE_STATE_COMMON = 0;

// A swap-chain buffer. Mapping it gives its pixels: rows of Width × 4 bytes, top row first.
struct ID3D12Resource : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Map(UINT subresource, const D3D12_RANGE* readRange, void** data) = 0;
    virtual void STDMETHODCALLTYPE Unmap(UINT subresource, const D3D12_RANGE* writtenRange) = 0;

protected:
    ~ID3D12Resource() = default;
};

// The areas of a present that differ from the frame presented before it; no rectangles: all of it.
struct DXGI_PRESENT_PARAMETERS {
    UINT DirtyRectsCount;
    RECT* pDirtyRects;
    RECT* pScrollRect;
    POINT* pScrollOffset;
};

struct IDXGISwapChain1 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(UINT buffer, REFIID riid, void** surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format,
                                                    UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Present1(UINT syncInterval, UINT flags,
                                               const DXGI_PRESENT_PARAMETERS* parameters) = 0;

protected:
    ~IDXGISwapChain1() = default;
};

struct IDXGISwapChain3 : IDXGISwapChain1 {
    virtual UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() = 0;

protected:
    ~IDXGISwapChain3() = default;
};

inline constexpr IID IID_ID3D12Resource{0x696442be, 0xa72e, 0x4059, {0xbc, 0x79, 0x5b, 0x5c, 0x98, 0x04, 0x0f, 0xad}};
inline constexpr IID IID_IDXGISwapChain1{0x790a45f7, 0x0d42, 0x4876, {0x98, 0x3a, 0x0a, 0x55, 0xcf, 0xe6, 0xf4, 0xaa}};
inline constexpr IID IID_IDXGISwapChain3{0x94d99bdb, 0xf1f8, 0x4ab0, {0xb2, 0x36, 0x7d, 0xa0, 0x17, 0x0e, 0xda, 0xb1}};

namespace winport {
// The simulated factory's swap-chain creation: for a window, or (window null) for composition.
HRESULT createSwapChain(HWND window, const DXGI_SWAP_CHAIN_DESC1* desc, IDXGISwapChain1** swapChain);
}  // namespace winport
