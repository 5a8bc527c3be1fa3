#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vistral/ui/key.hpp"
#include "vistral/ui/keyModifier.hpp"
#include "vistral/ui/windowImpl.hpp"
#include "winport/windows.hpp"

namespace vistral::ui::win32 {

// A toolkit window's native half: one top-level "VistralWindow" whose client area shows only what
// its surface presents. The window procedure turns messages into the window's callbacks.
class DropTarget;

class WindowImpl final : public Window::Impl {
public:
    // Throws std::system_error (vistral::ui, 1) when the class or the window cannot be made.
    WindowImpl(Window* window, const Rect& geometry, const std::string& title, Callbacks&& callbacks);
    ~WindowImpl() override;

    void setVisible(bool visible) override;
    void destroy() override;
    void setTitle(const std::string& title) override;
    void setGeometry(const Rect& rect) override;
    void setOwner(Window::Impl* owner) override;
    void startDrag(DataTransfer data, DropAction allowed, std::optional<DragImage> image) override;
    void setCursor(CursorShape shape) override;
    void update(std::optional<Rect> area) override;
    void maximize() override;
    void minimize() override;
    void restore() override;
    bool isMaximized() const override;
    bool isMinimized() const override;
    void setResizable(bool resizable) override;
    void setEnabled(bool enabled) override;

    HWND hwnd() const { return hwnd_; }
    HWND dragImageWindow() const { return dragImageWindow_; }

    // The drag picture follows the cursor (screen coordinates) over this window only.
    void moveDragImage(LONG x, LONG y);
    void destroyDragImage();
    bool surfaceReady() const { return surfaceReady_; }

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void createSurface();
    void keyPress(WPARAM wParam, LPARAM lParam);
    void keyRelease(WPARAM wParam, LPARAM lParam);
    bool ownerEnabled() const;
    void showDragImage(const DragImage& image);
    void revokeDropTarget();

    HWND hwnd_ = nullptr;
    bool surfaceReady_ = false;
    bool trackingMouse_ = false;
    HCURSOR cursor_ = nullptr;
    DropTarget* dropTarget_ = nullptr;
    HWND dragImageWindow_ = nullptr;
    Point dragHotSpot_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // expires with this object
};

// Virtual-key code to the toolkit's key; 0 for keys without a name of their own.
Key keyFromVirtualKey(WPARAM virtualKey);
// The modifiers held (and the lock keys toggled) as the current message is handled.
KeyModifier currentModifiers();

std::unique_ptr<Window::Impl> createWindowImpl(Window* window, const Rect& geometry, const std::string& title,
                                               Window::Impl::Callbacks&& callbacks);

}  // namespace vistral::ui::win32
