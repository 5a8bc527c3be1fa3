#include "vistral/ui/dragDispatcher.hpp"

#include "vistral/ui/window.hpp"

namespace vistral::ui {

Widget* DragDispatcher::targetAt(const Point& windowPoint) const {
    Widget* found = window_->isDropTarget() ? window_ : nullptr;
    Widget* current = window_;
    Point p = windowPoint;
    while (Widget* child = current->childAt(p)) {
        p = current->mapToChild(p, child);
        current = child;
        if (current->isDropTarget()) found = current;
    }
    return found;
}

void DragDispatcher::retarget(const Point& windowPoint, const std::vector<std::string>& formats, DropAction allowed) {
    Widget* next = targetAt(windowPoint);
    if (next == target_) return;
    if (Widget* old = target_) {
        DragLeaveEvent e(old);
        if (old->dragLeft().hasSlots()) old->dragLeft().emit(e);
        if (!e.accepted) old->dragLeaveDefault(e);
    }
    target_ = next;
    if (next) {
        DragEnterEvent e(next, windowPoint - next->absoluteOrigin(), formats, allowed);
        if (next->dragEntered().hasSlots()) next->dragEntered().emit(e);
        if (!e.accepted) next->dragEnterDefault(e);
    }
}

void DragDispatcher::enter(const Point& windowPoint, std::vector<std::string> formats, DropAction allowed) {
    dragging_ = true;
    retarget(windowPoint, formats, allowed);
}

void DragDispatcher::move(const Point& windowPoint, std::vector<std::string> formats, DropAction allowed) {
    if (!dragging_) return;
    retarget(windowPoint, formats, allowed);
    if (Widget* t = target_) {
        DragMoveEvent e(t, windowPoint - t->absoluteOrigin(), std::move(formats), allowed);
        if (t->dragMoved().hasSlots()) t->dragMoved().emit(e);
        if (!e.accepted) t->dragMoveDefault(e);
    }
}

void DragDispatcher::leave() {
    if (Widget* t = target_) {
        DragLeaveEvent e(t);
        if (t->dragLeft().hasSlots()) t->dragLeft().emit(e);
        if (!e.accepted) t->dragLeaveDefault(e);
    }
    target_ = nullptr;
    dragging_ = false;
}

bool DragDispatcher::drop(const Point& windowPoint, DataTransfer data, DropAction action) {
    Widget* t = target_;
    if (!t) return false;
    DropEvent e(t, windowPoint - t->absoluteOrigin(), data.formats(), action, std::move(data));
    if (t->dropped().hasSlots()) t->dropped().emit(e);
    if (!e.accepted) t->dropDefault(e);
    target_ = nullptr;
    dragging_ = false;
    outgoing_.clear();
    return e.dropAccepted;
}

void DragDispatcher::forget(Widget* widget) {
    if (target_ == widget) target_ = nullptr;
}

}  // namespace vistral::ui
