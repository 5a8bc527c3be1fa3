#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vistral/ui/cursorShape.hpp"
#include "vistral/ui/dataTransfer.hpp"
#include "vistral/ui/dropAction.hpp"
#include "vistral/ui/dragImage.hpp"
#include "vistral/ui/key.hpp"
#include "vistral/ui/keyModifier.hpp"
#include "vistral/ui/mouseButton.hpp"
#include "vistral/ui/point.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/size.hpp"
#include "vistral/ui/surface.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// The platform's half of a window. The window drives it through the virtual operations; it reports
// back only through the callbacks, which it must not call once the window is gone.
class Window::Impl {
public:
    struct Callbacks {
        std::function<void(gfx::Canvas&, const Rect&)> onPaint;
        std::function<bool(const Size&)> onResize;
        std::function<void(const Point&)> onMove;
        std::function<void(const Point&, MouseButton, KeyModifier)> onMouseButtonPress;
        std::function<void(const Point&, MouseButton, KeyModifier)> onMouseButtonRelease;
        std::function<void(const Point&)> onMouseMove;
        std::function<void(const Point&)> onMouseEnter;
        std::function<void(const Point&)> onMouseLeave;
        std::function<void(const Point&, double, double)> onMouseWheel;
        std::function<void(Key, KeyModifier, const std::string&)> onKeyPress;
        std::function<void(Key, KeyModifier, const std::string&)> onKeyRelease;
        std::function<void()> onClose;
        std::function<void()> onFocus;
        std::function<void(const Point&, std::vector<std::string>, DropAction)> onDragEnter;
        std::function<void(const Point&, std::vector<std::string>, DropAction)> onDragMove;
        std::function<void()> onDragLeave;
        std::function<bool(const Point&, DataTransfer, DropAction)> onDrop;
    };

    using Factory = std::function<std::unique_ptr<Impl>(Window*, const Rect&, const std::string&, Callbacks&&)>;

    // A hidden native window, from the installed factory or else from the platform object. Throws
    // std::system_error when the platform refuses.
    static std::unique_ptr<Impl> create(Window* window, const Rect& geometry, const std::string& title,
                                        Callbacks&& callbacks);
    // Windows of the caller's own making in place of the platform's (tests bring native halves of
    // their own); an empty factory gives the platform's back.
    static void setFactory(Factory factory);

    Impl(Window* w, const Rect& g, const std::string& t, Callbacks&& c)
        : window(w), geometry(g), title(t), callbacks(std::move(c)) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    virtual ~Impl() = default;

    virtual void setVisible(bool visible) = 0;
    virtual void destroy() = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setGeometry(const Rect& rect) = 0;
    virtual void setOwner(Impl*) {}
    virtual void startDrag(DataTransfer, DropAction, std::optional<DragImage>) {}
    virtual void setCursor(CursorShape) {}
    virtual Point position() const { return {}; }
    virtual void update(std::optional<Rect> area) = 0;
    virtual void maximize() {}
    virtual void minimize() {}
    virtual void restore() {}
    virtual bool isMaximized() const { return false; }
    virtual bool isMinimized() const { return false; }
    virtual void setResizable(bool) {}
    virtual void setEnabled(bool) {}

    // Draws one frame of the dirty rectangle; nothing before the surface exists. The frame is
    // presented also when painting throws.
    void paint(const Rect& dirty);
    // Follows a new client size; false, without calling back, when the size did not change.
    bool handleResize(std::int32_t width, std::int32_t height);

    Window* window;
    // Left and top: the screen position given at creation; the extent: the client size.
    Rect geometry;
    std::string title;
    // A platform half destroys it before its native window.
    std::unique_ptr<Surface> surface;
    Callbacks callbacks;
};

}  // namespace vistral::ui
