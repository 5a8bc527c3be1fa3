/*
 * Receives OLE's drag calls for a window and passes them on as client coordinates, MIME types and
 * allowed effects. Entering records the formats, moving reuses them, and leaving or dropping
 * clears them. Along the way the program's own drag picture and the shell's drag image follow the
 * pointer. Once detached, the object answers that nothing can be dropped.
 */
#include "vistral/ui/win32/dropTarget.hpp"

#include "vistral/ui/win32/dataObject.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"

namespace vistral::ui::win32 {

DropTarget::DropTarget(HWND hwnd, Window::Impl::Callbacks* callbacks, WindowImpl* window)
    : hwnd_(hwnd), callbacks_(callbacks), window_(window) {
    // Without the shell's helper only its drag images are missing.
    CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDropTargetHelper,
                     shellTarget_.putVoid());
}

// OLE may keep its reference after this, so the null window_ is what the drag methods test before
// they use anything else.
void DropTarget::detach() {
    hwnd_ = nullptr;
    callbacks_ = nullptr;
    window_ = nullptr;
    formats_.clear();
    effect_ = 0;
}

// Allowed 7 gives copy (1), allowed 6 gives move (2), and 0 gives none.
DWORD DropTarget::performedEffect(DWORD allowed) {
    for (DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK})
        if (allowed & effect) return effect;
    return DROPEFFECT_NONE;
}

// OLE reports the pointer in screen coordinates; the callbacks expect them relative to the client
// area.
Point DropTarget::clientPoint(POINTL screen) const {
    POINT p{screen.x, screen.y};
    ScreenToClient(hwnd_, &p);
    return Point{p.x, p.y};
}

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_INVALIDARG;
    if (window_ == nullptr) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    formats_ = offeredFormats(data);
    // Keeps copy (1), move (2) and link (4) and drops the scroll flag in the high bit.
    effect_ = *effect & 7;
    const Point client = clientPoint(point);
    window_->moveDragImage(point.x, point.y);
    POINT screen{point.x, point.y};
    if (shellTarget_) shellTarget_->DragEnter(hwnd_, data, &screen, *effect);
    if (callbacks_->onDragEnter) callbacks_->onDragEnter(client, formats_, static_cast<DropAction>(effect_));
    *effect = effect_;
    return S_OK;
}

HRESULT DropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_INVALIDARG;
    if (window_ == nullptr) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    effect_ = *effect & 7;
    const Point client = clientPoint(point);
    window_->moveDragImage(point.x, point.y);
    POINT screen{point.x, point.y};
    if (shellTarget_) shellTarget_->DragOver(&screen, *effect);
    if (callbacks_->onDragMove) callbacks_->onDragMove(client, formats_, static_cast<DropAction>(effect_));
    *effect = effect_;
    return S_OK;
}

// Carries no data and no position; clearing the formats keeps them from reaching into the next
// drag.
HRESULT DropTarget::DragLeave() {
    if (window_ == nullptr) return S_OK;
    if (shellTarget_) shellTarget_->DragLeave();
    if (callbacks_->onDragLeave) callbacks_->onDragLeave();
    formats_.clear();
    effect_ = 0;
    return S_OK;
}

// Reads the data first, then removes the picture, and calls the window last. The source hears of
// an effect only when onDrop returns true.
HRESULT DropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_INVALIDARG;
    if (window_ == nullptr) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    const Point client = clientPoint(point);
    DataTransfer transfer = transferOf(data);
    // Gone before the callback, so that the picture does not hang on the screen while the drop is
    // handled.
    window_->destroyDragImage();
    POINT screen{point.x, point.y};
    if (shellTarget_) shellTarget_->Drop(data, &screen, *effect);
    DWORD answer = DROPEFFECT_NONE;
    if (callbacks_->onDrop && callbacks_->onDrop(client, std::move(transfer), static_cast<DropAction>(effect_)))
        answer = performedEffect(effect_);
    *effect = answer;
    formats_.clear();
    effect_ = 0;
    return S_OK;
}

}  // namespace vistral::ui::win32
