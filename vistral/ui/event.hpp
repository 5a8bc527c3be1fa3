/*
 * Defines the objects that carry an event from its sender to slots and default handlers. The base
 * holds the widget and the accepted flag, and key, mouse and drag events add their common fields
 * in a middle class. Data flows both ways: handlers receive the event by reference, and the sender
 * can read what they wrote once the delivery returns, as the drag dispatcher does with
 * dropAccepted.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vistral/ui/dataTransfer.hpp"
#include "vistral/ui/dropAction.hpp"
#include "vistral/ui/dragImage.hpp"
#include "vistral/ui/key.hpp"
#include "vistral/ui/keyModifier.hpp"
#include "vistral/ui/mouseButton.hpp"
#include "vistral/ui/point.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/size.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class Widget;

// Events live on the sender's stack for one delivery; a slot sets `accepted` to claim one.
class Event {
public:
    explicit Event(Widget* w) : widget(w) {}
    virtual ~Event() = default;

    void accept() { accepted = true; }

    // Not owned by the event.
    Widget* widget;
    bool accepted = false;
};

class CloseEvent : public Event {
public:
    using Event::Event;
};

class PaintEvent : public Event {
public:
    PaintEvent(Widget* w, gfx::Canvas& c, const Rect& r) : Event(w), canvas(c), clip(r) {}

    // A reference to the sender's canvas, so it must not be kept beyond the delivery.
    gfx::Canvas& canvas;
    Rect clip;
};

class KeyEvent : public Event {
public:
    KeyEvent(Widget* w, Key k, KeyModifier m, std::string t) : Event(w), key(k), modifiers(m), text(std::move(t)) {}

    Key key;
    KeyModifier modifiers;
    std::string text;
};

class KeyPressEvent : public KeyEvent {
public:
    using KeyEvent::KeyEvent;
};

class KeyReleaseEvent : public KeyEvent {
public:
    using KeyEvent::KeyEvent;
};

class MouseEvent : public Event {
public:
    MouseEvent(Widget* w, const Point& p, KeyModifier m) : Event(w), position(p), modifiers(m) {}

    // Relative to the widget; the tree view's content adds its absolute origin to place a context
    // menu.
    Point position;
    KeyModifier modifiers;
};

class MouseButtonPressEvent : public MouseEvent {
public:
    MouseButtonPressEvent(Widget* w, const Point& p, MouseButton b, KeyModifier m) : MouseEvent(w, p, m), button(b) {}

    MouseButton button;
};

class MouseButtonReleaseEvent : public MouseEvent {
public:
    MouseButtonReleaseEvent(Widget* w, const Point& p, MouseButton b, KeyModifier m)
        : MouseEvent(w, p, m), button(b) {}

    MouseButton button;
};

// Moves, like enter, leave and wheel events, report no modifiers whatever keys are held, so
// handlers cannot learn the key state from them.
class MouseMoveEvent : public MouseEvent {
public:
    MouseMoveEvent(Widget* w, const Point& p) : MouseEvent(w, p, KeyModifier::None) {}
};

class MouseEnterEvent : public MouseEvent {
public:
    MouseEnterEvent(Widget* w, const Point& p) : MouseEvent(w, p, KeyModifier::None) {}
};

class MouseLeaveEvent : public MouseEvent {
public:
    MouseLeaveEvent(Widget* w, const Point& p) : MouseEvent(w, p, KeyModifier::None) {}
};

class MouseWheelEvent : public MouseEvent {
public:
    MouseWheelEvent(Widget* w, const Point& p, double x, double y) : MouseEvent(w, p, KeyModifier::None), dx(x), dy(y) {}

    // Floating point, so a wheel step can be a fraction.
    double dx;
    double dy;
};

class PositionChangedEvent : public Event {
public:
    PositionChangedEvent(Widget* w, const Point& oldP, const Point& newP)
        : Event(w), oldPosition(oldP), newPosition(newP) {}

    Point oldPosition;
    Point newPosition;
};

class SizeChangedEvent : public Event {
public:
    SizeChangedEvent(Widget* w, std::int32_t oldWidth, std::int32_t oldHeight, std::int32_t newWidth,
                     std::int32_t newHeight)
        : Event(w), oldSize{oldWidth, oldHeight}, newSize{newWidth, newHeight} {}

    Size oldSize;
    Size newSize;
};

class VisibilityChangedEvent : public Event {
public:
    VisibilityChangedEvent(Widget* w, bool v) : Event(w), visible(v) {}

    bool visible;
};

// No drag starts unless the slots put at least one entry into `data`.
class DragStartEvent : public Event {
public:
    DragStartEvent(Widget* w, const Point& p) : Event(w), position(p) {}

    Point position;
    DataTransfer data;
    // Copy and Move together have the value 3. A slot can narrow this, and must add Link itself to
    // offer it.
    DropAction allowedActions = DropAction::Copy | DropAction::Move;
    // Empty unless set during the delivery; the tree view fills it with a picture of the dragged
    // row.
    std::optional<DragImage> dragImage;
};

class DragEvent : public Event {
public:
    DragEvent(Widget* w, const Point& p, std::vector<std::string> f, DropAction allowed)
        : Event(w), position(p), formats(std::move(f)), allowedActions(allowed) {}

    Point position;
    // Only the type names are known while the drag hovers; the bytes come with DropEvent.
    std::vector<std::string> formats;
    DropAction allowedActions;
    // Separate from the base's accepted flag. It starts false, so a drop that no handler claims is
    // reported as refused.
    bool dropAccepted = false;
    DropAction dropAction = DropAction::None;
};

class DragEnterEvent : public DragEvent {
public:
    using DragEvent::DragEvent;
};

class DragMoveEvent : public DragEvent {
public:
    using DragEvent::DragEvent;
};

class DropEvent : public DragEvent {
public:
    DropEvent(Widget* w, const Point& p, std::vector<std::string> f, DropAction allowed, DataTransfer d)
        : DragEvent(w, p, std::move(f), allowed), data(std::move(d)) {}

    // Held by the event itself, so a handler that needs the bytes later must copy them or move
    // them out.
    DataTransfer data;
};

// Derives from Event directly, so a leave has no position, formats or actions.
class DragLeaveEvent : public Event {
public:
    using Event::Event;
};

class ButtonClickEvent : public Event {
public:
    using Event::Event;
};

class TextChangedEvent : public Event {
public:
    TextChangedEvent(Widget* w, const std::string& o, const std::string& n) : Event(w), oldText(o), newText(n) {}

    // Both texts are copies, so they stay as they were even if a handler changes the widget's text
    // again.
    std::string oldText;
    std::string newText;
};

}  // namespace vistral::ui
