/*
 * Implements a top-level window on Win32: it creates the native window, turns its messages into
 * the window's callbacks, and starts drags with a picture that follows the pointer. The system
 * calls windowProc, which finds the object through the window's user data and passes the message
 * to handleMessage. Drawing waits for a surface, made by a posted message or by the first show,
 * whichever comes first; until then updates are dropped. Painting follows from invalidated areas
 * or directly from a size change. A null hwnd_ marks a window already destroyed, and the methods
 * that need one check for it.
 */
#include "vistral/ui/win32/nativeWindow.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>

#include "trellin/common/logging.hpp"
#include "vistral/ui/error.hpp"
#include "vistral/ui/win32/compositionSurface.hpp"
#include "vistral/ui/win32/dataObject.hpp"
#include "vistral/ui/win32/dragImagePixels.hpp"
#include "vistral/ui/win32/dropSource.hpp"
#include "vistral/ui/win32/dropTarget.hpp"
#include "vistral/ui/win32/textConversion.hpp"

namespace vistral::ui::win32 {

namespace {

constexpr wchar_t kClassName[] = L"VistralWindow";
constexpr wchar_t kDragImageClassName[] = L"VistralDragImageWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
// The window is drawn through a swap chain, so the system need not keep a redirection bitmap for
// it. WS_EX_APPWINDOW gives it a taskbar button.
constexpr DWORD kExStyle = WS_EX_NOREDIRECTIONBITMAP | WS_EX_APPWINDOW;
// Private to this window class: the constructor posts it to have the surface made from the message
// loop.
constexpr UINT kCreateSurface = WM_USER + 1;

bool classRegistered = false;

// Runs once per process. The flag is set after success, so after a failure the next window tries
// again.
void registerClass() {
    if (classRegistered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = 0;  // no double-click messages
    wc.lpfnWndProc = &WindowImpl::windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    // Looks for icon resource 1 of the executable; when there is none the handle stays null and
    // the system shows its default icon.
    wc.hIcon = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
    wc.hIconSm = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (RegisterClassExW(&wc) == 0)
        throw std::system_error(make_error_code(Error::InitializationFailed), "Failed to register window class");
    classRegistered = true;
}

// The coordinates are signed: with the mouse captured, a pointer left of the client area gives a
// negative x.
Point pointFromLParam(LPARAM lParam) { return Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// The high bit of GetKeyState means held. The state belongs to the message being handled, not to
// the moment of the call.
bool down(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }
// The low bit flips with each press, which makes it the on state of lock keys.
bool toggled(int virtualKey) { return (GetKeyState(virtualKey) & 1) != 0; }

// Shapes without a case of their own get the arrow.
LPCWSTR systemCursor(CursorShape shape) {
    switch (static_cast<std::uint8_t>(shape)) {
    case 1: return IDC_IBEAM;
    case 2: return IDC_CROSS;
    case 3: return IDC_HAND;
    case 4: return IDC_SIZEWE;
    case 5: return IDC_SIZENS;
    case 6: return IDC_SIZENWSE;
    case 7: return IDC_SIZENESW;
    case 8: return IDC_SIZEALL;
    case 9: return IDC_NO;
    case 10: return IDC_WAIT;
    default: return IDC_ARROW;
    }
}

// Messages other than left, right and middle must be X button messages, as wParam is read as
// theirs: XBUTTON1 gives 4, the other one 5.
MouseButton buttonOf(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return MouseButton::Left;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return MouseButton::Right;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return MouseButton::Middle;
    default: return static_cast<MouseButton>(GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? 4 : 5);
    }
}

}  // namespace

// Maps the keys that have a name of their own; None tells keyPress and keyRelease to treat the key
// as a character.
Key keyFromVirtualKey(WPARAM virtualKey) {
    switch (virtualKey) {
    case VK_BACK: return Key::Backspace;
    case VK_TAB: return Key::Tab;
    case VK_RETURN: return Key::Enter;
    case VK_ESCAPE: return Key::Escape;
    case VK_DELETE: return Key::Delete;
    case VK_LEFT: return Key::Left;
    case VK_RIGHT: return Key::Right;
    case VK_UP: return Key::Up;
    case VK_DOWN: return Key::Down;
    case VK_HOME: return Key::Home;
    case VK_END: return Key::End;
    case VK_PRIOR: return Key::PageUp;
    case VK_NEXT: return Key::PageDown;
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT: return Key::Shift;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL: return Key::Control;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU: return Key::Alt;
    case VK_LWIN:
    case VK_RWIN: return Key::Meta;
    case VK_CAPITAL: return Key::CapsLock;
    case VK_NUMLOCK: return Key::NumLock;
    default:
        // Relies on F1 to F12 being consecutive in Key as they are among the virtual keys: VK_F5
        // lies 4 above VK_F1 and so gives Key::F1 + 4.
        if (virtualKey >= static_cast<WPARAM>(VK_F1) && virtualKey <= static_cast<WPARAM>(VK_F12))
            return static_cast<Key>(static_cast<int>(Key::F1) + static_cast<int>(virtualKey - VK_F1));
        return Key::None;
    }
}

// Built from the key state as of the current message. The lock keys count by whether they are on,
// the others by whether they are held.
KeyModifier currentModifiers() {
    KeyModifier modifiers = KeyModifier::None;
    if (down(VK_SHIFT)) modifiers = modifiers | KeyModifier::Shift;
    if (down(VK_CONTROL)) modifiers = modifiers | KeyModifier::Ctrl;
    if (down(VK_MENU)) modifiers = modifiers | KeyModifier::Alt;
    if (down(VK_LWIN) || down(VK_RWIN)) modifiers = modifiers | KeyModifier::Meta;
    if (toggled(VK_CAPITAL)) modifiers = modifiers | KeyModifier::CapsLock;
    if (toggled(VK_NUMLOCK)) modifiers = modifiers | KeyModifier::NumLock;
    return modifiers;
}

// Creates the window hidden. The object passes itself as the creation parameter, from which
// windowProc learns whom to call, so messages already reach it before hwnd_ is set.
WindowImpl::WindowImpl(Window* windowIn, const Rect& geometryIn, const std::string& titleIn, Callbacks&& callbacksIn)
    : Window::Impl(windowIn, geometryIn, titleIn, std::move(callbacksIn)) {
    registerClass();
    // The geometry's size is that of the client area, so the frame and caption are added around
    // it; left and top place the outer corner.
    RECT r{0, 0, geometry.width(), geometry.height()};
    AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
    const std::wstring wideTitle = toUtf16(title.data(), title.size());
    hwnd_ = CreateWindowExW(kExStyle, kClassName, wideTitle.c_str(), kStyle, geometry.left, geometry.top,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (hwnd_ == nullptr)
        throw std::system_error(make_error_code(Error::InitializationFailed), "Failed to create window");
    // Holds a reference of the window's own, given up in revokeDropTarget; OLE takes another when
    // the target is registered.
    dropTarget_ = new DropTarget(hwnd_, &this->callbacks, this);
    RegisterDragDrop(hwnd_, dropTarget_);
    // Posted, not called, so the surface is made after construction has finished. If setVisible
    // makes it earlier, the message finds it ready and does nothing.
    PostMessageW(hwnd_, kCreateSurface, 0, 0);
}

// The surface goes first, while the window it presents to still exists, and the drop target is
// revoked before the window is destroyed.
WindowImpl::~WindowImpl() {
    surface.reset();
    destroyDragImage();
    revokeDropTarget();
    if (hwnd_ != nullptr) {
        DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }
}

// Marks the surface ready after it has been made, so an exception leaves the window free to try
// again. The invalidation brings the first WM_PAINT.
void WindowImpl::createSurface() {
    if (surfaceReady_) return;
    // Qualified, because the plain name would find this member function instead.
    surface = win32::createSurface(*this);
    surfaceReady_ = true;
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// On the first show a frame is painted before the window appears, so that it does not come up
// blank.
void WindowImpl::setVisible(bool visible) {
    if (hwnd_ == nullptr) return;
    if (visible && !surfaceReady_) {
        createSurface();
        RECT client{};
        GetClientRect(hwnd_, &client);
        if (client.right - client.left > 0 && client.bottom - client.top > 0) {
            paint(Rect::fromEdges(0, 0, client.right - client.left, client.bottom - client.top));
            // The frame just painted covers the whole client area, so the repaint that
            // createSurface asked for is dropped.
            ValidateRect(hwnd_, nullptr);
            ShowWindow(hwnd_, SW_SHOW);
            SetForegroundWindow(hwnd_);
            return;
        }
    }
    ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
    if (visible) SetForegroundWindow(hwnd_);
}

// Destroys the native window while the object lives on. The drop target has to be revoked while
// the handle is still valid.
void WindowImpl::destroy() {
    if (hwnd_ == nullptr) return;
    revokeDropTarget();
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
}

// The title is stored even when there is no window any more.
void WindowImpl::setTitle(const std::string& text) {
    title = text;
    if (hwnd_ != nullptr) SetWindowTextW(hwnd_, toUtf16(text.data(), text.size()).c_str());
}

void WindowImpl::setGeometry(const Rect& g) {
    if (hwnd_ == nullptr) return;
    // As in the constructor the size means the client area. The window's present styles are used,
    // since setResizable may have changed its frame.
    RECT r{0, 0, g.width(), g.height()};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
    SetWindowPos(hwnd_, nullptr, g.left, g.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE | SWP_NOZORDER);
}

// For a top-level window GWLP_HWNDPARENT sets the owner, not a parent. A null owner is ignored, so
// this cannot take an owner away. An owned window does not end the message loop when it is
// destroyed.
void WindowImpl::setOwner(Window::Impl* owner) {
    auto* native = dynamic_cast<WindowImpl*>(owner);
    if (native == nullptr || hwnd_ == nullptr) return;
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(native->hwnd_));
}

// Blocks in OLE's drag loop until the user drops or cancels; the resulting effect is not passed
// on.
void WindowImpl::startDrag(DataTransfer data, DropAction allowed, std::optional<DragImage> image) {
    if (hwnd_ == nullptr) return;
    // The button press that led here captured the mouse, and OLE's loop needs the capture for
    // itself.
    ReleaseCapture();
    if (image) showDragImage(*image);
    // On the heap and reference counted, because a receiver may hold the data beyond the drag;
    // Release below gives up this function's share.
    auto* object = new DataObject(std::move(data));
    auto* source = new DropSource;
    DWORD effect = DROPEFFECT_NONE;
    // The loop dispatches messages, and one of them may destroy this window; its destructor then
    // takes the picture window along.
    const std::weak_ptr<bool> alive = alive_;
    // The mask leaves copy, move and link as the effects a target may choose from.
    DoDragDrop(object, source, static_cast<DWORD>(allowed) & 7, &effect);
    object->Release();
    source->Release();
    if (!alive.expired()) destroyDragImage();
}

// Puts the picture in a small layered window at the pointer. A picture from an earlier drag is
// removed first, and an empty bitmap shows none.
void WindowImpl::showDragImage(const DragImage& image) {
    destroyDragImage();
    const int width = image.bitmap.width();
    const int height = image.bitmap.height();
    if (width <= 0 || height <= 0) return;
    // The static initializer registers the class on the first drag picture and not again.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kDragImageClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    dragHotSpot_ = image.hotSpot;
    // WS_EX_TRANSPARENT lets the pointer's hit test pass through, otherwise the picture itself
    // would lie between the pointer and the drop targets. WS_EX_LAYERED is what
    // UpdateLayeredWindow requires.
    dragImageWindow_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED |
                                           WS_EX_NOACTIVATE,
                                       kDragImageClassName, L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    if (dragImageWindow_ == nullptr) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, matching the row order of dragImagePixels.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib != nullptr && bits != nullptr) {
        const std::vector<std::uint8_t> pixels = dragImagePixels(image.bitmap);
        // Fits exactly, as 32-bit rows need no padding: a picture of 10 by 5 takes 200 bytes on
        // both sides.
        std::memcpy(bits, pixels.data(), pixels.size());
        HGDIOBJ old = SelectObject(memory, dib);
        // Puts the hot spot under the pointer: cursor (500, 300) and hot spot (10, 20) place the
        // corner at (490, 280).
        POINT destination{cursor.x - dragHotSpot_.x, cursor.y - dragHotSpot_.y};
        SIZE size{width, height};
        POINT source{0, 0};
        // Uses the alpha of each pixel, which must be premultiplied. The constant alpha of 255
        // adds no fading beyond what the pixels already have.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UpdateLayeredWindow(dragImageWindow_, screen, &destination, &size, memory, &source, 0, &blend, ULW_ALPHA);
        // The bitmap must leave the device context before it can be deleted.
        SelectObject(memory, old);
        DeleteObject(dib);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Shown without activation, so the window the drag started in keeps the focus.
    ShowWindow(dragImageWindow_, SW_SHOWNOACTIVATE);
}

// Takes screen coordinates, which the drop target passes on as OLE reports them. The zero size is
// ignored because of SWP_NOSIZE.
void WindowImpl::moveDragImage(LONG x, LONG y) {
    if (dragImageWindow_ == nullptr) return;
    SetWindowPos(dragImageWindow_, HWND_TOPMOST, x - dragHotSpot_.x, y - dragHotSpot_.y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
}

void WindowImpl::destroyDragImage() {
    if (dragImageWindow_ == nullptr) return;
    DestroyWindow(dragImageWindow_);
    dragImageWindow_ = nullptr;
}

// Called by both destroy and the destructor; the null check makes the second call harmless. It
// must run before hwnd_ is destroyed, since RevokeDragDrop needs the window.
void WindowImpl::revokeDropTarget() {
    if (dropTarget_ == nullptr) return;
    if (hwnd_ != nullptr) RevokeDragDrop(hwnd_);
    // A drag running over this window may hold the target beyond the window's life.
    dropTarget_->detach();
    dropTarget_->Release();
    dropTarget_ = nullptr;
}

// Takes effect at once, and the stored cursor is set again at each WM_SETCURSOR over the client
// area.
void WindowImpl::setCursor(CursorShape shape) {
    cursor_ = LoadCursorW(nullptr, systemCursor(shape));
    SetCursor(cursor_);
}

// Marks an area for the next WM_PAINT, no area meaning the whole client. Nothing is lost before
// the surface exists, because createSurface invalidates everything.
void WindowImpl::update(std::optional<Rect> area) {
    if (!surfaceReady_ || hwnd_ == nullptr) return;
    if (area) {
        const RECT r{area->left, area->top, area->right, area->bottom};
        InvalidateRect(hwnd_, &r, FALSE);
    } else {
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void WindowImpl::maximize() {
    if (hwnd_) ShowWindow(hwnd_, SW_MAXIMIZE);
}
void WindowImpl::minimize() {
    if (hwnd_) ShowWindow(hwnd_, SW_MINIMIZE);
}
void WindowImpl::restore() {
    if (hwnd_) ShowWindow(hwnd_, SW_RESTORE);
}
bool WindowImpl::isMaximized() const { return hwnd_ != nullptr && IsZoomed(hwnd_); }
bool WindowImpl::isMinimized() const { return hwnd_ != nullptr && IsIconic(hwnd_); }

// Removes or restores the sizing border and the maximize button together, leaving the other style
// bits as they are.
void WindowImpl::setResizable(bool resizable) {
    if (hwnd_ == nullptr) return;
    auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    style = resizable ? (style | WS_THICKFRAME | WS_MAXIMIZEBOX) : (style & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
    SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(style));
    // The system keeps the old frame until SWP_FRAMECHANGED makes it work out the new one;
    // position, size and stacking stay.
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

void WindowImpl::setEnabled(bool enabled) {
    if (hwnd_ != nullptr) EnableWindow(hwnd_, enabled ? TRUE : FALSE);
}

// Asks the Window this object was made for, and counts as enabled when there is none. The size
// messages use it to hold a disabled window at its size.
bool WindowImpl::ownerEnabled() const { return window == nullptr || window->isEnabled(); }

LRESULT CALLBACK WindowImpl::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The creation parameter is the WindowImpl pointer. Messages sent before WM_CREATE find no
    // pointer yet and get the default handling below.
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WindowImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // Nothing may unwind through the system's frames that called us.
    try {
        return self->handleMessage(window, message, wParam, lParam);
    } catch (const std::exception& e) {
        TRELLIN_LOG_ERROR << "WindowImpl::windowProc: " << e.what();
    } catch (...) {
        TRELLIN_LOG_ERROR << "WindowImpl::windowProc: unknown exception";
    }
    // Reached after an exception: the message counts as handled.
    return 0;
}

// Reports a named key without text. Any other key becomes Character with the text it would type,
// which may be empty.
void WindowImpl::keyPress(WPARAM wParam, LPARAM lParam) {
    Key key = keyFromVirtualKey(wParam);
    const KeyModifier modifiers = currentModifiers();
    std::string text;
    if (key == Key::None) {
        BYTE state[256];
        if (GetKeyboardState(state)) {
            // With Ctrl held, C would translate to a control character; with the modifiers cleared
            // from the copied state it gives "c". The callback still learns of them through
            // modifiers.
            if (hasModifier(modifiers, KeyModifier::Ctrl) || hasModifier(modifiers, KeyModifier::Alt))
                for (int vk : {VK_CONTROL, VK_MENU, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU}) state[vk] = 0;
            WCHAR buffer[8];
            // Bits 16 to 23 of lParam hold the scan code: 0x001E0001 gives 0x1E. A dead key
            // returns a negative count and so leaves the text empty.
            const int count = ToUnicode(static_cast<UINT>(wParam), (static_cast<UINT>(lParam) >> 16) & 0xff, state,
                                        buffer, 8, 0);
            if (count > 0) text = toUtf8(buffer, static_cast<std::size_t>(count));
        }
        key = Key::Character;
    }
    callbacks.onKeyPress(key, modifiers, text);
}

// Mirrors keyPress, except that with Ctrl or Alt held the text stays empty instead of being
// translated without them.
void WindowImpl::keyRelease(WPARAM wParam, LPARAM lParam) {
    Key key = keyFromVirtualKey(wParam);
    const KeyModifier modifiers = currentModifiers();
    std::string text;
    if (key == Key::None) {
        BYTE state[256];
        if (!hasModifier(modifiers, KeyModifier::Ctrl) && !hasModifier(modifiers, KeyModifier::Alt) &&
            GetKeyboardState(state)) {
            WCHAR buffer[8];
            const int count = ToUnicode(static_cast<UINT>(wParam), (static_cast<UINT>(lParam) >> 16) & 0xff, state,
                                        buffer, 8, 0);
            if (count > 0) text = toUtf8(buffer, static_cast<std::size_t>(count));
        }
        key = Key::Character;
    }
    callbacks.onKeyRelease(key, modifiers, text);
}

// Handles a message or leaves it to DefWindowProcW. onFocus is tested before it is called; the
// other callbacks used here must be set.
LRESULT WindowImpl::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: return 0;
    case WM_DESTROY:
        // Closing any window without an owner ends the message loop.
        if (GetWindow(hwnd, GW_OWNER) == nullptr) PostQuitMessage(0);
        return 0;
    case WM_MOVE: {
        // Reports where the client area's corner lies on the screen, not the corner of the frame.
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        callbacks.onMove(Point{origin.x, origin.y});
        return 0;
    }
    case WM_SIZE: {
        const int w = LOWORD(static_cast<DWORD_PTR>(lParam)), h = HIWORD(static_cast<DWORD_PTR>(lParam));
        // Paints at once when handleResize returns true, without waiting for WM_PAINT. A minimized
        // window reports 0 by 0 and is not painted.
        if (handleResize(w, h) && w != 0 && h != 0) {
            paint(Rect::fromEdges(0, 0, w, h));
            ValidateRect(hwnd, nullptr);
        }
        return 0;
    }
    case WM_SETFOCUS:
        if (callbacks.onFocus) callbacks.onFocus();
        return 0;
    case WM_PAINT: {
        if (!surfaceReady_ || IsIconic(hwnd)) {
            // Without validation the system would send WM_PAINT again and again.
            ValidateRect(hwnd, nullptr);
            return 0;
        }
        RECT r{};
        // Read before validating, which empties the update area. Painting comes last, so an area
        // invalidated while painting stays marked and brings another WM_PAINT.
        GetUpdateRect(hwnd, &r, FALSE);
        ValidateRect(hwnd, nullptr);
        if (r.right != r.left && r.bottom != r.top) paint(Rect::fromEdges(r.left, r.top, r.right, r.bottom));
        return 0;
    }
    case WM_CLOSE:
        // Closing is left to the callback: the default handling, which would destroy the window,
        // is not called.
        callbacks.onClose();
        return 0;
    // Claims the background as erased, so the system does not fill it before the frame is drawn.
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR:
        // Over the client area the window's own cursor is set and 1 ends the search; over the
        // frame the default handling shows its resize arrows.
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT && cursor_ != nullptr) {
            SetCursor(cursor_);
            return 1;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // While the window is disabled, minimum and maximum are both its present outer size, so it
    // cannot be resized or grow when maximized.
    case WM_GETMINMAXINFO: {
        if (ownerEnabled()) return DefWindowProcW(hwnd, message, wParam, lParam);
        RECT client{};
        GetClientRect(hwnd, &client);
        RECT r{0, 0, client.right - client.left, client.bottom - client.top};
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const POINT size{r.right - r.left, r.bottom - r.top};
        info->ptMaxSize = size;
        info->ptMinTrackSize = size;
        info->ptMaxTrackSize = size;
        return 0;
    }
    case WM_WINDOWPOSCHANGING:
        // Keeps the system from copying the old client pixels into the resized window, where they
        // would show until the new frame arrives.
        reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOCOPYBITS;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCCALCSIZE: {
        // The default handling has to run first: it replaces the proposed window rectangle in
        // rgrc[0] with the new client rectangle, from which the size is taken.
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        // lParam points to NCCALCSIZE_PARAMS only when wParam is nonzero. Resizing and painting
        // already here has a frame of the new size drawn before WM_SIZE comes.
        if (wParam != 0 && surfaceReady_) {
            const RECT& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
            const int w = r.right - r.left, h = r.bottom - r.top;
            if (w > 0 && h > 0 && handleResize(w, h)) {
                paint(Rect::fromEdges(0, 0, w, h));
                ValidateRect(hwnd, nullptr);
            }
        }
        return result;
    }
    case WM_KEYDOWN:
        keyPress(wParam, lParam);
        return 0;
    case WM_SYSKEYDOWN:
        keyPress(wParam, lParam);
        // Alt+F4 goes on to the default handling, which asks the window to close.
        if (wParam == static_cast<WPARAM>(VK_F4)) return DefWindowProcW(hwnd, message, wParam, lParam);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        keyRelease(wParam, lParam);
        return 0;
    case WM_MOUSEMOVE: {
        const Point p = pointFromLParam(lParam);
        // The system sends one WM_MOUSELEAVE per request, so tracking is asked for again at the
        // first move after each leave. That move also reports the enter, before the move itself.
        if (!trackingMouse_) {
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&track);
            trackingMouse_ = true;
            callbacks.onMouseEnter(p);
        }
        callbacks.onMouseMove(p);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        // With the mouse captured, the release arrives here even if the pointer has left the
        // window by then.
        SetCapture(hwnd);
        callbacks.onMouseButtonPress(pointFromLParam(lParam), buttonOf(message, wParam), KeyModifier::None);
        // The X button messages are answered with TRUE when handled, the other buttons with 0.
        return message == WM_XBUTTONDOWN ? 1 : 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
        callbacks.onMouseButtonRelease(pointFromLParam(lParam), buttonOf(message, wParam), KeyModifier::None);
        ReleaseCapture();
        return message == WM_XBUTTONUP ? 1 : 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        // Wheel messages give screen coordinates, unlike the other mouse messages, so the point is
        // converted.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &p);
        // A wheel notch is 120. Turning forward by one notch gives -1.0 vertically and half a
        // notch -0.5; a tilt to the right by 120 gives 1.0 horizontally.
        const double d = GET_WHEEL_DELTA_WPARAM(wParam);
        if (message == WM_MOUSEWHEEL)
            callbacks.onMouseWheel(Point{p.x, p.y}, 0.0, -d / 120.0);
        else
            callbacks.onMouseWheel(Point{p.x, p.y}, d / 120.0, 0.0);
        return 0;
    }
    case WM_SIZING:
        // For a disabled window the proposed rectangle is overwritten with the present one, so
        // dragging the border has no effect.
        if (!ownerEnabled()) GetWindowRect(hwnd, reinterpret_cast<RECT*>(lParam));
        return 1;
    case WM_MOUSELEAVE: {
        trackingMouse_ = false;
        // The message carries no position, so the pointer is asked for; the point usually lies
        // outside the client area.
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        callbacks.onMouseLeave(Point{p.x, p.y});
        return 0;
    }
    case kCreateSurface:
        createSurface();
        return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Gives the platform-neutral code its window; an exception from the constructor passes through.
std::unique_ptr<Window::Impl> createWindowImpl(Window* window, const Rect& geometry, const std::string& title,
                                               Window::Impl::Callbacks&& callbacks) {
    return std::make_unique<WindowImpl>(window, geometry, title, std::move(callbacks));
}

}  // namespace vistral::ui::win32
