/*
 * Declares the top-level widget and its links to everything attached to one native window. The
 * platform half, drag dispatcher, menu bar, toaster and tooltip controller are owned through
 * unique_ptr, while focus, focus-chain and open-popup entries are raw pointers that keep nothing
 * alive. The private handle functions take the same arguments as the callbacks the platform half
 * reports through. Code that destroys a widget or popup must therefore see that the window drops
 * its raw pointers to it.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vistral/ui/connection.hpp"
#include "vistral/ui/cursorShape.hpp"
#include "vistral/ui/dataTransfer.hpp"
#include "vistral/ui/dragImage.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class DragDispatcher;
class Menu;
class MenuBar;
class MenuBarWidget;
class MenuItem;
class Popup;
class Toaster;
class TooltipController;
class WindowStyle;

// A top-level widget shown in one native window; it routes the platform's input to its popups,
// toasts and own tree, keeps the focus and the Tab chain, and paints its dirty areas.
class Window : public Widget {
public:
    // Only declared here; the definition includes this header, so window.hpp cannot include it in
    // return.
    class Impl;

    // Merges the repaint requests made while it lives into one whole-window repaint.
    class UpdateBatch {
    public:
        explicit UpdateBatch(Window& window);
        ~UpdateBatch();
        // The destructor ends the batch, so a copy would end the same one twice.
        UpdateBatch(const UpdateBatch&) = delete;
        UpdateBatch& operator=(const UpdateBatch&) = delete;

    private:
        Window* window_;
    };

    Window(const Rect& geometry, const std::string& title, std::shared_ptr<WindowStyle> style = nullptr);
    Window(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& title,
           std::shared_ptr<WindowStyle> style = nullptr);
    // Must be defined where Impl, Popup, MenuBar and the other forward-declared types are
    // complete, because the unique_ptr members delete them there.
    ~Window() override;

    void setGeometry(const Rect& rect) override;
    void relayout() override;
    void update(std::optional<Rect> area = std::nullopt) override;
    void setVisible(bool visible) override;
    void render(gfx::Canvas& canvas, const Rect& dirty) override;
    // The platform's onMouseWheel callback returns nothing, so this result cannot reach the
    // platform through it.
    bool dispatchMouseWheel(const Point& position, double dx, double dy) override;
    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    virtual void ensureFocus();
    virtual void closeDefault();

    Signal<CloseEvent&>& closeRequested() { return closeRequested_; }
    // Empty until someone assigns it; calling an empty std::function throws, so test it first.
    std::function<bool(Key, KeyModifier, const std::string&)> keyInterceptor;

    // Focus.
    const std::vector<Widget*>& focusChain();
    // Only raises the flag; focusChain_ itself, with the pointers in it, is left as it was.
    void invalidateFocusChain() { focusChainDirty_ = true; }
    Widget* focusedWidget() const { return focusedWidget_; }

    // Popups.
    void openPopup(Popup* popup);
    void addPopup(std::unique_ptr<Popup>&& popup);
    void removePopup(Popup* popup);
    void closeAllPopups();
    void destroyOwnedPopups();
    // Refers to the live list: opening or closing popups while looping over it can invalidate the
    // iterators.
    const std::vector<Popup*>& popups() const { return popups_; }

    // Menu bar.
    void setMenuBar(std::unique_ptr<MenuBar> bar);
    MenuBar* menuBar() const { return menuBar_.get(); }
    MenuBarWidget* menuBarWidget() const { return menuBarWidget_; }

    Toaster* toaster() const { return toaster_.get(); }
    TooltipController* tooltipController() const { return tooltip_.get(); }
    DragDispatcher* dragDispatcher() const { return dragDispatcher_.get(); }
    const std::shared_ptr<WindowStyle>& style() const { return style_; }

    // Native window.
    void setTitle(const std::string& title);
    const std::string& title() const;
    Point position() const;
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setResizable(bool resizable);
    bool isResizable() const { return resizable_; }
    void setCursor(CursorShape shape);
    void maximize();
    void minimize();
    void restore();
    bool isMaximized() const;
    bool isMinimized() const;
    void close();
    Impl* impl() const { return impl_.get(); }

    void startDrag(DataTransfer data, DropAction allowed, std::optional<DragImage> dragImage);
    void widgetDestroyed(Widget* widget);

private:
    // Friendship is not inherited, so classes derived from Widget or Popup do not get at the
    // private members through this.
    friend class Widget;
    friend class Popup;

    void handleMouseButtonPress(const Point& p, MouseButton button, KeyModifier modifiers);
    void handleMouseButtonRelease(const Point& p, MouseButton button, KeyModifier modifiers);
    void handleMouseMove(const Point& p);
    void handleMouseEnter(const Point& p);
    void handleMouseLeave(const Point& p);
    bool handleKeyPress(Key key, KeyModifier modifiers, const std::string& text);
    bool handleKeyRelease(Key key, KeyModifier modifiers, const std::string& text);
    void handleClose();
    void focusNext();
    void focusPrevious();
    void rebuildMenuTracking();
    void trackMenuTree(Menu* menu);
    // Forgets what the window holds of a subtree that leaves it: drop target, pressed popup.
    void subtreeDetached(Widget* root);
    Popup* popupAt(const Point& p) const;

    // Declared before impl_ and so destroyed after it; swapping the two would let the platform
    // half outlive the dispatcher.
    std::unique_ptr<DragDispatcher> dragDispatcher_;
    // Members are destroyed in reverse order, so everything declared below is gone before the
    // platform half is. No callback may arrive during that time.
    std::unique_ptr<Impl> impl_;
    bool enabled_ = true;
    bool resizable_ = true;
    std::shared_ptr<WindowStyle> style_;
    // Non-owning. Where the window does own a popup, the owner is in ownedPopups_ or
    // popupsToDestroy_.
    std::vector<Popup*> popups_;
    std::vector<Popup*> anchoredPopups_;  // every living popup made with an anchor in this window
    std::vector<std::unique_ptr<Popup>> ownedPopups_;
    // Owning too, so a popup moved here from ownedPopups_ stays alive until this list lets go of
    // it.
    std::vector<std::unique_ptr<Popup>> popupsToDestroy_;
    Popup* pressedPopup_ = nullptr;
    Widget* focusedWidget_ = nullptr;
    Signal<CloseEvent&> closeRequested_;
    std::unique_ptr<MenuBar> menuBar_;
    MenuBarWidget* menuBarWidget_ = nullptr;
    // A null pointer and an empty table are distinct states. The entries are raw, and being
    // declared after menuBar_, the table goes before the menu bar does.
    std::unique_ptr<std::vector<MenuItem*>> shortcutTable_;
    std::unique_ptr<Toaster> toaster_;
    std::unique_ptr<TooltipController> tooltip_;
    std::int32_t batchDepth_ = 0;
    bool updatePending_ = false;
    std::vector<Widget*> focusChain_;
    bool focusChainDirty_ = true;
    // Declared last, so these connections are destroyed first, while the menu bar still exists.
    std::vector<ScopedConnection> menuConnections_;
};

}  // namespace vistral::ui
