#pragma once

#include "vistral/ui/win32/comObject.hpp"

namespace vistral::ui::win32 {

// Escape or a right press cancels the drag; releasing the left button drops.
class DropSource final : public ComObject<IDropSource, IID_IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override {
        if (escapePressed) return DRAGDROP_S_CANCEL;
        if (!(keyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
        if (keyState & MK_RBUTTON) return DRAGDROP_S_CANCEL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace vistral::ui::win32
