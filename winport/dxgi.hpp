/*
 * Declares the part of DXGI that finds adapters and creates swap chains. CreateDXGIFactory2 yields
 * a factory, whose EnumAdapters1 hands out adapters by index; GetDesc1 then tells them apart by
 * memory, identifiers and flags. The factory interfaces derive from one another, so a later one
 * also offers the earlier methods, and objects are held by COM reference counts.
 */
#pragma once
// DXGI, simulated in-process: a factory and adapters (see gpuSimulation.hpp).
#include "winport/com.hpp"
#include "winport/swapChain.hpp"

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};

// Flags is a bit mask, so test for DXGI_ADAPTER_FLAG_SOFTWARE with & rather than with ==.
constexpr UINT DXGI_ADAPTER_FLAG_NONE = 0;
constexpr UINT DXGI_ADAPTER_FLAG_REMOTE = 1;
constexpr UINT DXGI_ADAPTER_FLAG_SOFTWARE = 2;

// Ends an enumeration: callers raise the index from 0 until EnumAdapters1 returns this, which is
// no failure of the factory.
constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004);

struct DXGI_ADAPTER_DESC1 {
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
    UINT Flags;
};

struct IDXGIAdapter1 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;

protected:
    ~IDXGIAdapter1() = default;
};

struct IDXGIFactory1 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** adapter) = 0;

protected:
    ~IDXGIFactory1() = default;
};

struct IDXGIFactory2 : IDXGIFactory1 {
    virtual HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, HWND window,
                                                             const DXGI_SWAP_CHAIN_DESC1* desc,
                                                             const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc,
                                                             IDXGIOutput* restrictToOutput,
                                                             IDXGISwapChain1** swapChain) = 0;
    // Takes no window, since the swap chain is meant for a composition tree; the size therefore
    // has to come from desc.
    virtual HRESULT STDMETHODCALLTYPE CreateSwapChainForComposition(IUnknown* device, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                                    IDXGIOutput* restrictToOutput,
                                                                    IDXGISwapChain1** swapChain) = 0;

protected:
    ~IDXGIFactory2() = default;
};

// Adds no methods. It is a type of its own so that callers can ask for IID_IDXGIFactory4.
struct IDXGIFactory4 : IDXGIFactory2 {
protected:
    ~IDXGIFactory4() = default;
};

inline constexpr IID IID_IDXGIAdapter1{0x29038f61, 0x3839, 0x4626, {0x91, 0xfd, 0x08, 0x68, 0x79, 0x01, 0x1a, 0x05}};
inline constexpr IID IID_IDXGIFactory1{0x770aae78, 0xf26f, 0x4dba, {0xa8, 0x29, 0x25, 0x3c, 0x83, 0xd1, 0xb3, 0x87}};
inline constexpr IID IID_IDXGIFactory2{0x50c83a1c, 0xe072, 0x4c48, {0x87, 0xb0, 0x36, 0x30, 0xfa, 0x36, 0xa6, 0xd0}};
inline constexpr IID IID_IDXGIFactory4{0x1bc6ea02, 0xef36, 0x464f, {0xbf, 0x0c, 0x21, 0xca, 0x39, 0xe5, 0x16, 0x8a}};

HRESULT CreateDXGIFactory2(UINT flags, REFIID riid, void** factory);
