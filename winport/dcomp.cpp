/*
 * Keeps a small composition tree and shows it on request: a device holds targets, a target holds
 * one root visual, and a visual holds one content object. The setters only store counted
 * references. Commit then walks the targets, asks each root's content for its swap chain and has
 * that chain shown in the target's window.
 */
#include "winport/dcomp.hpp"

#include <vector>

#include "winport/detail/swapChain.hpp"
#include "winport/detail/windowState.hpp"

namespace {

using winport::ComObject;

template <class T>
void release(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

class Visual final : public ComObject<IDCompositionVisual> {
public:
    ~Visual() override { release(content_); }
    HRESULT STDMETHODCALLTYPE SetContent(IUnknown* content) override {
        // The new content gains its reference before the old one is released. Setting the same
        // object again could otherwise destroy it in between. SetRoot keeps the same order.
        if (content) content->AddRef();
        release(content_);
        content_ = content;
        return S_OK;
    }
    IUnknown* content() const { return content_; }

protected:
    bool answers(REFIID riid) const override { return riid == IID_IDCompositionVisual; }

private:
    IUnknown* content_ = nullptr;
};

class Target final : public ComObject<IDCompositionTarget> {
public:
    explicit Target(HWND window) : window_(window) {}
    ~Target() override { release(root_); }
    HRESULT STDMETHODCALLTYPE SetRoot(IDCompositionVisual* visual) override {
        if (visual) visual->AddRef();
        release(root_);
        root_ = visual;
        return S_OK;
    }
    // Shows the root visual's swap chain, when it has one.
    void compose() const {
        if (root_ == nullptr) return;
        // The cast requires a root that came from CreateVisual, since content() is not part of the
        // interface.
        IUnknown* content = static_cast<Visual*>(root_)->content();
        IDXGISwapChain3* chain = nullptr;
        if (content == nullptr ||
            FAILED(content->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&chain))))
            return;
        static_cast<winport::detail::SwapChain*>(chain)->showIn(window_);
        // Gives back the reference QueryInterface took, so a commit leaves the chain's count as it
        // was.
        chain->Release();
    }

protected:
    bool answers(REFIID riid) const override { return riid == IID_IDCompositionTarget; }

private:
    HWND window_;
    IDCompositionVisual* root_ = nullptr;
};

class Device final : public ComObject<IDCompositionDevice> {
public:
    ~Device() override {
        // Drops only the device's own reference; a target the caller still holds lives on, but is
        // no longer composed by this device.
        for (auto* target : targets_) target->Release();
    }
    HRESULT STDMETHODCALLTYPE Commit() override {
        for (auto* target : targets_) target->compose();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateTargetForHwnd(HWND window, BOOL, IDCompositionTarget** target) override {
        if (target == nullptr) return E_POINTER;
        *target = nullptr;
        if (!winport::detail::windowState(window)) return E_INVALIDARG;
        // The count of one from construction belongs to the caller. The device's own reference is
        // extra, so a target stays in the list and is composed even after the caller has released
        // it.
        auto* created = new Target(window);
        created->AddRef();  // the device composes it while it lives
        targets_.push_back(created);
        winport::detail::prepareScreenSurface(window);
        *target = created;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateVisual(IDCompositionVisual** visual) override {
        if (visual == nullptr) return E_POINTER;
        *visual = new Visual;
        return S_OK;
    }

protected:
    bool answers(REFIID riid) const override { return riid == IID_IDCompositionDevice; }

private:
    std::vector<Target*> targets_;
};

}  // namespace

HRESULT DCompositionCreateDevice2(IUnknown*, REFIID riid, void** device) {
    if (device == nullptr) return E_POINTER;
    *device = nullptr;
    auto* created = new Device;
    const HRESULT hr = created->QueryInterface(riid, device);
    // On success the count goes from two back to the caller's one. When the interface is not
    // supported, this drops the only reference and deletes the device, and the caller is left with
    // null.
    created->Release();
    return hr;
}
