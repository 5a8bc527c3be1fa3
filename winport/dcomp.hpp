/*
 * Declares the interfaces of the composition tree and the call that makes its device. A caller
 * creates a target for a window and a visual, gives the visual its content, sets it as the
 * target's root and then commits. Later changes to content or root also wait for a commit.
 */
#pragma once
// DirectComposition, simulated: a target per window whose root visual's content (a swap chain) is
// shown in the window each time the device commits.
#include "winport/swapChain.hpp"

struct IDCompositionVisual : IUnknown {
    // Takes any COM object, or null to clear the content; content that does not answer as a swap
    // chain is passed over at commit.
    virtual HRESULT STDMETHODCALLTYPE SetContent(IUnknown* content) = 0;

protected:
    ~IDCompositionVisual() = default;
};

struct IDCompositionTarget : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetRoot(IDCompositionVisual* visual) = 0;

protected:
    ~IDCompositionTarget() = default;
};

struct IDCompositionDevice : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTargetForHwnd(HWND window, BOOL topmost, IDCompositionTarget** target) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateVisual(IDCompositionVisual** visual) = 0;

protected:
    ~IDCompositionDevice() = default;
};

inline constexpr IID IID_IDCompositionDevice{
    0xc37ea93a, 0xe7aa, 0x450d, {0xb1, 0x6f, 0x97, 0x46, 0xcb, 0x04, 0x07, 0xf3}};
inline constexpr IID IID_IDCompositionTarget{
    0xeacdd04c, 0x117e, 0x4e17, {0x88, 0xf4, 0xd1, 0xb1, 0x2b, 0x0e, 0x3d, 0x89}};
inline constexpr IID IID_IDCompositionVisual{
    0x4d93059d, 0x097b, 0x4651, {0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16, 0xe2, 0xf3}};

HRESULT DCompositionCreateDevice2(IUnknown* renderingDevice, REFIID riid, void** device);
