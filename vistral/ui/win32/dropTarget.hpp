#pragma once

#include <string>
#include <vector>

#include "vistral/ui/win32/comObject.hpp"
#include "vistral/ui/win32/comPtr.hpp"
#include "vistral/ui/windowImpl.hpp"

namespace vistral::ui::win32 {

class WindowImpl;

// Turns OLE's drag over one window into the window's four drag callbacks.
class DropTarget final : public ComObject<IDropTarget, IID_IDropTarget> {
public:
    DropTarget(HWND hwnd, Window::Impl::Callbacks* callbacks, WindowImpl* window);

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

    // The window goes: a drag that still holds this target must not reach into it afterwards.
    void detach();

    // The one effect an accepted drop reports out of the allowed ones: copy before move before link,
    // so a source never deletes data on a guess.
    static DWORD performedEffect(DWORD allowed);

private:
    Point clientPoint(POINTL screen) const;

    HWND hwnd_;
    Window::Impl::Callbacks* callbacks_;
    WindowImpl* window_;
    ComPtr<IDropTargetHelper> shellTarget_;
    std::vector<std::string> formats_;
    DWORD effect_ = 0;
};

}  // namespace vistral::ui::win32
