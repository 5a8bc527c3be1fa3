#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "vistral/ui/event.hpp"
#include "vistral/ui/key.hpp"
#include "vistral/ui/keyModifier.hpp"
#include "vistral/ui/mouseButton.hpp"
#include "vistral/ui/point.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/size.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class Layout;
class Menu;
class Window;

// Base of every visible element. Owns its children, layout and context menu; geometry is in the
// parent's coordinates and the top-left corner in window coordinates is cached as the absolute origin.
class Widget {
public:
    // A record on the stack of code running this widget's slots or handlers; the destructor marks it.
    struct DeletionGuard {
        bool destroyed = false;
        DeletionGuard* previous = nullptr;
    };

    Widget();
    explicit Widget(const Rect& rect);
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // Slot order of the virtual operations matters to subclasses that override them.
    virtual ~Widget();
    virtual void setGeometry(const Rect& rect);
    virtual Size sizeHint() const { return preferredSize_; }
    virtual Size minimumSize() const { return {}; }
    virtual Size maximumSize() const { return {}; }
    virtual void setFocused(bool focused);
    virtual bool acceptsFocus() const { return false; }
    virtual bool isFocusable() const { return focusPolicy_ ? *focusPolicy_ : acceptsFocus(); }
    virtual void collectFocusable(std::vector<Widget*>& list) const;
    virtual void relayout();
    virtual void update(std::optional<Rect> area = std::nullopt);
    virtual void setVisible(bool visible);
    virtual void updateChildOrigins(std::optional<Window*> window);
    virtual void render(gfx::Canvas& canvas, const Rect& clip);
    virtual bool dispatchMouseWheel(const Point& position, double dx, double dy);
    virtual void themeChanged() {}
    virtual void paint(gfx::Canvas& canvas, const Rect& clip);
    virtual void sizeChangedDefault(SizeChangedEvent& event);
    virtual void positionChangedDefault(PositionChangedEvent&) {}
    virtual void mouseButtonPressDefault(MouseButtonPressEvent&) {}
    virtual void mouseButtonReleaseDefault(MouseButtonReleaseEvent&) {}
    virtual void mouseEnterDefault(MouseEnterEvent&) {}
    virtual void mouseLeaveDefault(MouseLeaveEvent&) {}
    virtual void mouseMoveDefault(MouseMoveEvent&) {}
    virtual void mouseWheelDefault(MouseWheelEvent&) {}
    virtual void keyPressDefault(KeyPressEvent&) {}
    virtual void keyReleaseDefault(KeyReleaseEvent&) {}
    virtual void dragEnterDefault(DragEnterEvent&) {}
    virtual void dragMoveDefault(DragMoveEvent&) {}
    virtual void dragLeaveDefault(DragLeaveEvent&) {}
    virtual void dropDefault(DropEvent&) {}
    virtual void visibilityChangedDefault(VisibilityChangedEvent&) {}
    virtual Widget* childAt(const Point& position) const;
    virtual Point mapToChild(const Point& position, const Widget* child) const;

    // Tree.
    template <class T>
    T* addChild(std::unique_ptr<T> child);
    void addChildren(std::vector<std::unique_ptr<Widget>> children);
    std::unique_ptr<Widget> takeChild(Widget* child);
    void removeChild(Widget* child);
    void clearChildren();
    void setParent(Widget* parent);
    void setLayout(std::unique_ptr<Layout> layout);
    void setLayoutSuspended(bool suspended);

    // Geometry.
    void setPosition(const Point& position);
    bool setSize(const Size& size);
    void move(const Point& position);
    void updateOrigin(std::optional<Window*> window);
    Widget* descendantAt(const Point& windowPoint);

    // State.
    bool hasFocus() const;
    void markFocusChainDirty();
    void setTooltip(std::string text) { tooltip_ = std::move(text); }
    void setContextMenu(std::unique_ptr<Menu> menu);
    void showContextMenu(const Point& windowPoint);

    // Painting.
    void paintSelf(gfx::Canvas& canvas, const Rect& clip);
    void renderChildren(gfx::Canvas& canvas, const Rect& clip);
    void propagateThemeChanged();

    // Routing (event dispatch).
    template <class F>
    bool invokeGuarded(F&& f);
    static bool dispatchKeyPress(Widget* widget, Key key, KeyModifier modifiers, const std::string& text);
    static bool dispatchKeyRelease(Widget* widget, Key key, KeyModifier modifiers, const std::string& text);
    void dispatchMouseButtonPress(const Point& position, MouseButton button, KeyModifier modifiers);
    void dispatchMouseButtonRelease(const Point& position, MouseButton button, KeyModifier modifiers);
    void dispatchMouseMove(const Point& position);
    // Refreshes hover states under a position in root's coordinates, as a pointer move would.
    static void dispatchMouseMove(Widget* root, const Point& position);
    void dispatchMouseEnter(const Point& position);
    void dispatchMouseLeave(const Point& position);

    // Plain accessors.
    Widget* parent() const { return parent_; }
    Window* window() const { return window_; }
    const Rect& rect() const { return rect_; }
    std::int32_t width() const { return rect_.width(); }
    std::int32_t height() const { return rect_.height(); }
    const std::vector<std::unique_ptr<Widget>>& children() const { return children_; }
    bool isVisible() const { return visible_; }
    Point absoluteOrigin() const { return absoluteOrigin_; }
    Widget* grabberChild() const { return grabber_; }
    Widget* hoveredChild() const { return hovered_; }
    bool isPressed() const { return pressed_; }
    bool isDragArmed() const { return dragArmed_; }
    Layout* layout() const { return layout_.get(); }
    Menu* contextMenu() const { return contextMenu_.get(); }
    const std::string& tooltip() const { return tooltip_; }
    bool isDragEnabled() const { return dragSource_; }
    bool acceptsDrops() const { return dropTarget_; }
    Widget* nextFocus() const { return nextFocus_; }
    Widget* previousFocus() const { return previousFocus_; }
    std::optional<bool> focusPolicy() const { return focusPolicy_; }
    bool isLayoutSuspended() const { return layoutSuspended_; }
    // True when this widget is `other` or one of its ancestors.
    bool contains(const Widget* other) const;

    // Plain setters: they store the value and do nothing else.
    void setPreferredSize(const Size& size) { preferredSize_ = size; }
    void setDragEnabled(bool on) { dragSource_ = on; }
    void setAcceptsDrops(bool on) { dropTarget_ = on; }
    // A destroyed link target clears the link, so a link never dangles.
    void setNextFocus(Widget* widget) { setFocusLink(nextFocus_, widget); }
    void setPreviousFocus(Widget* widget) { setFocusLink(previousFocus_, widget); }
    void setFocusPolicy(std::optional<bool> policy) { focusPolicy_ = policy; }

    // Signals, one per kind of event.
    Signal<SizeChangedEvent&>& sizeChanged() { return sizeChanged_; }
    Signal<PositionChangedEvent&>& positionChanged() { return positionChanged_; }
    Signal<PaintEvent&>& paintRequested() { return paintRequested_; }
    Signal<MouseButtonPressEvent&>& mouseButtonPressed() { return mouseButtonPressed_; }
    Signal<MouseButtonReleaseEvent&>& mouseButtonReleased() { return mouseButtonReleased_; }
    Signal<MouseMoveEvent&>& mouseMoved() { return mouseMoved_; }
    Signal<MouseEnterEvent&>& mouseEntered() { return mouseEntered_; }
    Signal<MouseLeaveEvent&>& mouseLeft() { return mouseLeft_; }
    Signal<MouseWheelEvent&>& mouseWheeled() { return mouseWheeled_; }
    Signal<KeyPressEvent&>& keyPressed() { return keyPressed_; }
    Signal<KeyReleaseEvent&>& keyReleased() { return keyReleased_; }
    Signal<DragStartEvent&>& dragStarted() { return dragStarted_; }
    Signal<DragEnterEvent&>& dragEntered() { return dragEntered_; }
    Signal<DragMoveEvent&>& dragMoved() { return dragMoved_; }
    Signal<DragLeaveEvent&>& dragLeft() { return dragLeft_; }
    Signal<DropEvent&>& dropped() { return dropped_; }
    Signal<VisibilityChangedEvent&>& visibilityChanged() { return visibilityChanged_; }
    Signal<>& contextMenuAboutToShow() { return contextMenuAboutToShow_; }

protected:
    // Unguarded delivery: signal, then the handler unless a slot accepted the event.
    template <class E, class H>
    void deliver(Signal<E&>& signal, E& event, H handler);
    // Guarded delivery; false when the widget was destroyed by a slot or the handler.
    template <class E, class H>
    bool deliverGuarded(Signal<E&>& signal, E& event, H handler);

    void setWindowPointer(Window* window) { window_ = window; }
    void setAbsoluteOrigin(const Point& origin) { absoluteOrigin_ = origin; }
    // Stores the rectangle alone: no layout pass, no events, no repaint.
    void setRectOnly(const Rect& rect) { rect_ = rect; }
    std::vector<Widget*>& layoutVisibleChildren();
    // Moves the focus off a subtree that is being hidden, as Tab would.
    void moveFocusOffHiddenSubtree(const std::vector<Widget*>& chainBefore, Widget* focused);

private:
    friend class Window;
    friend class DragDispatcher;

    // Pushes a deletion guard for its lifetime; on every exit, exceptions included, it unlinks the
    // record again unless the widget was destroyed meanwhile (then nothing of it is touched).
    class GuardScope {
    public:
        explicit GuardScope(Widget& w) : widget_(w) {
            guard_.previous = w.guardHead_;
            // The record is unlinked by the destructor before it goes out of scope.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
            w.guardHead_ = &guard_;
#pragma GCC diagnostic pop
        }
        GuardScope(const GuardScope&) = delete;
        GuardScope& operator=(const GuardScope&) = delete;
        ~GuardScope() {
            if (!guard_.destroyed) widget_.guardHead_ = guard_.previous;
        }
        bool destroyed() const { return guard_.destroyed; }

    private:
        Widget& widget_;
        DeletionGuard guard_;
    };

    friend class Layout;
    friend class FlexLayout;
    // Places its content, which is not one of its children, as the tree places children.
    friend class ScrollView;

    template <class T>
    static bool sendKey(Widget* widget, Key key, KeyModifier modifiers, const std::string& text);
    void appendChild(std::unique_ptr<Widget> child);
    void openContextMenuAt(const Point& windowPoint);
    bool hasChild(const Widget* child, const Point& p) const;
    void clearPointerStateFor(const Widget* child);
    void setFocusLink(Widget*& link, Widget* target);
    void destroyChildrenInOrder();

    Widget* parent_ = nullptr;
    std::vector<std::unique_ptr<Widget>> children_;
    Rect rect_;
    Size preferredSize_;
    Window* window_ = nullptr;
    Point absoluteOrigin_;
    Widget* grabber_ = nullptr;
    Widget* hovered_ = nullptr;
    bool pressed_ = false;
    DeletionGuard* guardHead_ = nullptr;
    bool visible_ = false;
    bool layoutSuspended_ = false;
    bool relayoutPending_ = false;
    bool dragSource_ = false;
    bool dropTarget_ = false;
    bool dragArmed_ = false;
    Point pressPosition_;
    std::unique_ptr<Layout> layout_;
    Signal<SizeChangedEvent&> sizeChanged_;
    Signal<PositionChangedEvent&> positionChanged_;
    Signal<PaintEvent&> paintRequested_;
    Signal<MouseButtonPressEvent&> mouseButtonPressed_;
    Signal<MouseButtonReleaseEvent&> mouseButtonReleased_;
    Signal<MouseMoveEvent&> mouseMoved_;
    Signal<MouseEnterEvent&> mouseEntered_;
    Signal<MouseLeaveEvent&> mouseLeft_;
    Signal<MouseWheelEvent&> mouseWheeled_;
    Signal<KeyPressEvent&> keyPressed_;
    Signal<KeyReleaseEvent&> keyReleased_;
    Signal<DragStartEvent&> dragStarted_;
    Signal<DragEnterEvent&> dragEntered_;
    Signal<DragMoveEvent&> dragMoved_;
    Signal<DragLeaveEvent&> dragLeft_;
    Signal<DropEvent&> dropped_;
    Signal<VisibilityChangedEvent&> visibilityChanged_;
    Signal<> contextMenuAboutToShow_;
    std::unique_ptr<Menu> contextMenu_;
    std::string tooltip_;
    Widget* nextFocus_ = nullptr;
    Widget* previousFocus_ = nullptr;
    std::optional<bool> focusPolicy_;
    // Widgets whose next or previous focus link points here, cleared when this widget goes away.
    std::vector<Widget*> focusLinkedFrom_;
};

// A widget that accepts keyboard focus; the base of interactive controls.
class Control : public Widget {
public:
    explicit Control(const Rect& rect = {}) : Widget(rect) {}
    Control(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
        : Widget(Rect(x, y, width, height)) {}
    ~Control() override = default;
    bool acceptsFocus() const override { return true; }
};

template <class F>
bool Widget::invokeGuarded(F&& f) {
    GuardScope scope(*this);
    std::forward<F>(f)();
    return !scope.destroyed();
}

template <class E, class H>
void Widget::deliver(Signal<E&>& signal, E& event, H handler) {
    if (signal.hasSlots()) signal.emit(event);
    if (!event.accepted) (this->*handler)(event);
}

template <class E, class H>
bool Widget::deliverGuarded(Signal<E&>& signal, E& event, H handler) {
    GuardScope scope(*this);
    if (signal.hasSlots()) signal.emit(event);
    if (scope.destroyed()) return false;
    if (!event.accepted) (this->*handler)(event);
    return !scope.destroyed();
}

}  // namespace vistral::ui

template <class T>
T* vistral::ui::Widget::addChild(std::unique_ptr<T> child) {
    static_assert(std::is_base_of_v<Widget, T>);
    if (!child) return nullptr;
    T* raw = child.get();
    children_.push_back(std::move(child));
    raw->setVisible(true);
    raw->setParent(this);
    relayout();
    markFocusChainDirty();
    return raw;
}
