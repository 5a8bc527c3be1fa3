// Routing of pointer and key input through one widget tree.
#include <algorithm>
#include <cstdint>

#include "vistral/ui/widget.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui {

// A widget that places a child outside its children list (a scroll view's content) still finds it
// with childAt; neither test touches a child that a handler destroyed.
bool Widget::hasChild(const Widget* child, const Point& p) const {
    // Null is refused first: childAt gives null over empty space, and the comparison below would
    // match null with null.
    if (!child) return false;
    return std::any_of(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; }) ||
           childAt(p) == child;
}

// Offers the key to the widget, then to each ancestor, until one accepts it. Every step builds a
// new event for w, so no state carries over; a null start returns false.
template <class T>
bool Widget::sendKey(Widget* widget, Key key, KeyModifier modifiers, const std::string& text) {
    for (Widget* w = widget; w;) {
        T event(w, key, modifiers, text);
        bool alive;
        if constexpr (std::is_same_v<T, KeyPressEvent>)
            alive = w->deliverGuarded(w->keyPressed_, event, &Widget::keyPressDefault);
        else
            alive = w->deliverGuarded(w->keyReleased_, event, &Widget::keyReleaseDefault);
        // A widget that did not survive its handler counts as having handled the key, because its
        // parent_ can no longer be read; hence the step to the parent comes last.
        if (!alive || event.accepted) return true;
        w = w->parent_;
    }
    return false;
}

bool Widget::dispatchKeyPress(Widget* widget, Key key, KeyModifier modifiers, const std::string& text) {
    return sendKey<KeyPressEvent>(widget, key, modifiers, text);
}

bool Widget::dispatchKeyRelease(Widget* widget, Key key, KeyModifier modifiers, const std::string& text) {
    return sendKey<KeyReleaseEvent>(widget, key, modifiers, text);
}

// Passes the press down one level at a time, in the child's coordinates, until no child lies under
// the point; that widget handles it. Each parent on the way keeps its child in grabber_, so moves,
// wheel turns and the release follow the same path even outside the child.
void Widget::dispatchMouseButtonPress(const Point& p, MouseButton button, KeyModifier modifiers) {
    if (Widget* g = grabber_) {
        invokeGuarded([&] { g->dispatchMouseButtonPress(mapToChild(p, g), button, modifiers); });
        return;
    }
    if (Widget* child = childAt(p)) {
        if (child->acceptsFocus()) child->setFocused(true);
        grabber_ = child;
        invokeGuarded([&] { child->dispatchMouseButtonPress(mapToChild(p, child), button, modifiers); });
        return;
    }
    // A press between the children drops the window's focus. A widget with an empty list skips
    // this and so keeps the focus its parent may just have given it.
    if (window_ && !children_.empty() && window_->focusedWidget_) window_->focusedWidget_->setFocused(false);
    pressed_ = true;
    if (dragSource_ && button == MouseButton::Left) {
        dragArmed_ = true;
        pressPosition_ = p;
    } else if (button == MouseButton::Right && contextMenu_) {
        if (!window_) return;
        openContextMenuAt(absoluteOrigin_ + p);
        return;
    }
    MouseButtonPressEvent event(this, p, button, modifiers);
    deliverGuarded(mouseButtonPressed_, event, &Widget::mouseButtonPressDefault);
}

void Widget::dispatchMouseButtonRelease(const Point& p, MouseButton button, KeyModifier modifiers) {
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < rect_.width() && p.y < rect_.height();
    if (Widget* g = grabber_) {
        grabber_ = nullptr;
        if (!invokeGuarded([&] { g->dispatchMouseButtonRelease(mapToChild(p, g), button, modifiers); })) return;
        // Looked up only now, since the release handler may have changed the children. The far
        // edges count as outside: with width 100, x runs from 0 to 99.
        Widget* under = inside ? childAt(p) : nullptr;
        // g may be gone by now; its destructor cleared hovered_, so the comparison alone is safe.
        if (g != under && g == hovered_) {
            hovered_ = nullptr;
            if (!invokeGuarded([&] { g->dispatchMouseLeave(mapToChild(p, g)); })) return;
            if (!hasChild(under, p)) under = nullptr;
        }
        if (under && under != g) {
            hovered_ = under;
            invokeGuarded([&] { under->dispatchMouseEnter(mapToChild(p, under)); });
        }
        return;
    }
    if (pressed_) {
        pressed_ = false;
        dragArmed_ = false;
        // Moves while pressed entered no child, so the one now under the pointer gets its enter
        // here, before this widget's own release event.
        if (Widget* under = inside ? childAt(p) : nullptr) {
            hovered_ = under;
            if (!invokeGuarded([&] { under->dispatchMouseEnter(mapToChild(p, under)); })) return;
        }
    }
    MouseButtonReleaseEvent event(this, p, button, modifiers);
    deliverGuarded(mouseButtonReleased_, event, &Widget::mouseButtonReleaseDefault);
}

void Widget::dispatchMouseMove(const Point& p) {
    if (Widget* g = grabber_) {
        Widget* under = childAt(p);
        if (under == g && g != hovered_) {
            hovered_ = g;
            if (!invokeGuarded([&] { g->dispatchMouseEnter(mapToChild(p, g)); })) return;
        } else if (under != g && g == hovered_) {
            hovered_ = nullptr;
            if (!invokeGuarded([&] { g->dispatchMouseLeave(mapToChild(p, g)); })) return;
        }
        // Read again because an enter or leave handler may have ended the grab.
        if (Widget* current = grabber_)
            invokeGuarded([&] { current->dispatchMouseMove(mapToChild(p, current)); });
        return;
    }
    if (pressed_) {
        if (dragArmed_) {
            // Widened before subtracting so that coordinates far apart do not overflow an int. The
            // drag starts beyond five units: an offset of 3,4 gives 25 and does not start it, 4,4
            // gives 32 and does.
            const std::int64_t dx = static_cast<std::int64_t>(p.x) - pressPosition_.x;
            const std::int64_t dy = static_cast<std::int64_t>(p.y) - pressPosition_.y;
            if (dx * dx + dy * dy > 25) {
                dragArmed_ = false;
                DragStartEvent start(this, p);
                if (!invokeGuarded([&] {
                        if (dragStarted_.hasSlots()) dragStarted_.emit(start);
                    }))
                    return;
                // Without data no drag follows and the move is delivered as usual; dragArmed_ is
                // already off, so the start event comes at most once per press.
                if (!start.data.empty() && window_) {
                    pressed_ = false;
                    if (parent_) parent_->grabber_ = nullptr;
                    window_->startDrag(std::move(start.data), start.allowedActions, std::move(start.dragImage));
                    return;
                }
            }
        }
        MouseMoveEvent event(this, p);
        deliverGuarded(mouseMoved_, event, &Widget::mouseMoveDefault);
        return;
    }
    Widget* under = childAt(p);
    if (under != hovered_) {
        if (Widget* old = hovered_) {
            if (!invokeGuarded([&] { old->dispatchMouseLeave(mapToChild(p, old)); })) return;
            // A leave handler may have removed the child that is about to be entered.
            if (!hasChild(under, p)) under = nullptr;
        }
        hovered_ = under;
        if (under) {
            if (!invokeGuarded([&] { under->dispatchMouseEnter(mapToChild(p, under)); })) return;
            if (!hasChild(under, p)) return;
        }
    }
    if (under) {
        invokeGuarded([&] { under->dispatchMouseMove(mapToChild(p, under)); });
        return;
    }
    MouseMoveEvent event(this, p);
    deliverGuarded(mouseMoved_, event, &Widget::mouseMoveDefault);
}

void Widget::dispatchMouseMove(Widget* root, const Point& p) {
    if (root) root->dispatchMouseMove(p);
}

// Enters from the outside in: this widget's event first, then the child under the point. Recording
// that child in hovered_ keeps the next move inside it from sending a second enter.
void Widget::dispatchMouseEnter(const Point& p) {
    MouseEnterEvent event(this, p);
    if (!deliverGuarded(mouseEntered_, event, &Widget::mouseEnterDefault)) return;
    if (Widget* child = childAt(p)) {
        hovered_ = child;
        invokeGuarded([&] { child->dispatchMouseEnter(mapToChild(p, child)); });
    }
}

// Leaves from the inside out, the reverse of entering: the hovered child hears of it before this
// widget does.
void Widget::dispatchMouseLeave(const Point& p) {
    if (Widget* h = hovered_) {
        hovered_ = nullptr;
        if (!invokeGuarded([&] { h->dispatchMouseLeave(mapToChild(p, h)); })) return;
    }
    MouseLeaveEvent event(this, p);
    deliverGuarded(mouseLeft_, event, &Widget::mouseLeaveDefault);
}

// The innermost widget under the pointer gets the wheel first, and each parent tries only when its
// child did not accept. During a grab the grabbing child's answer is final.
bool Widget::dispatchMouseWheel(const Point& p, double dx, double dy) {
    if (Widget* g = grabber_) return g->dispatchMouseWheel(mapToChild(p, g), dx, dy);
    if (Widget* child = childAt(p)) {
        bool result = false;
        const bool alive = invokeGuarded([&] { result = child->dispatchMouseWheel(mapToChild(p, child), dx, dy); });
        if (!alive) return result;
        if (result) return true;
    }
    MouseWheelEvent event(this, p, dx, dy);
    deliverGuarded(mouseWheeled_, event, &Widget::mouseWheelDefault);
    return event.accepted;
}

}  // namespace vistral::ui
