/*
 * Follows a platform drag across the window and turns it into enter, move, leave and drop events
 * for one target widget at a time. dragEnter must come first, since dragMove does nothing until
 * the drag is active; dragLeave and drop both finish through end. Handlers may destroy or detach
 * widgets, so the stored pointers are cleared by widgetDestroyed and subtreeDetached and read
 * again after a delivery.
 */
#include "vistral/ui/dragDispatcher.hpp"

#include "vistral/ui/window.hpp"

namespace vistral::ui {

Widget* DragDispatcher::findTarget(const Point& windowPoint) const {
    Widget* found = root_->acceptsDrops() ? root_ : nullptr;
    Widget* current = root_;
    Point p = windowPoint;
    // Walks down to the deepest child, converting the point at each step. A child that refuses
    // drops leaves its nearest accepting ancestor as the result.
    while (Widget* child = current->childAt(p)) {
        p = current->mapToChild(p, child);
        current = child;
        if (current->acceptsDrops()) found = current;
    }
    return found;
}

void DragDispatcher::setTarget(const Point& windowPoint, const std::vector<std::string>& formats,
                               DropAction allowed) {
    Widget* next = findTarget(windowPoint);
    // Moving within one target sends neither leave nor enter.
    if (next == target_) return;
    if (Widget* old = target_) {
        pending_ = next;
        DragLeaveEvent e(old);
        old->deliverGuarded(old->dragLeft_, e, &Widget::dragLeaveDefault);
        // The leave handler may have destroyed the widget found next, or rebuilt the tree under the point.
        if (pending_ != next) next = findTarget(windowPoint);
        pending_ = nullptr;
        if (target_ == old) target_ = nullptr;
    }
    target_ = next;
    if (next) {
        DragEnterEvent e(next, windowPoint - next->absoluteOrigin(), formats, allowed);
        next->deliverGuarded(next->dragEntered_, e, &Widget::dragEnterDefault);
    }
}

void DragDispatcher::dragEnter(const Point& windowPoint, std::vector<std::string> formats, DropAction allowed) {
    active_ = true;
    setTarget(windowPoint, formats, allowed);
}

void DragDispatcher::dragMove(const Point& windowPoint, std::vector<std::string> formats, DropAction allowed) {
    if (!active_) return;
    setTarget(windowPoint, formats, allowed);
    // Read afresh, because the enter handler may have destroyed the new target.
    if (Widget* t = target_) {
        DragMoveEvent e(t, windowPoint - t->absoluteOrigin(), std::move(formats), allowed);
        t->deliverGuarded(t->dragMoved_, e, &Widget::dragMoveDefault);
    }
}

void DragDispatcher::dragLeave() {
    if (Widget* t = target_) {
        DragLeaveEvent e(t);
        t->deliverGuarded(t->dragLeft_, e, &Widget::dragLeaveDefault);
    }
    end();
}

bool DragDispatcher::drop(const Point& windowPoint, DataTransfer data, DropAction allowed) {
    // The drop goes to the target of the last enter or move; the point only gives the position.
    Widget* t = target_;
    if (!t) {
        end();
        return false;
    }
    DropEvent e(t, windowPoint - t->absoluteOrigin(), data.formats(), allowed, std::move(data));
    t->deliverGuarded(t->dropped_, e, &Widget::dropDefault);
    end();
    // The answer comes from the local event, so it does not depend on the widget surviving its
    // handler.
    return e.dropAccepted;
}

void DragDispatcher::end() {
    target_ = nullptr;
    pending_ = nullptr;
    active_ = false;
    outgoing_.clear();
}

void DragDispatcher::widgetDestroyed(Widget* widget) {
    if (target_ == widget) target_ = nullptr;
    if (pending_ == widget) pending_ = nullptr;
}

void DragDispatcher::subtreeDetached(const Widget* root) {
    if (target_ && root->contains(target_)) target_ = nullptr;
    if (pending_ && root->contains(pending_)) pending_ = nullptr;
}

}  // namespace vistral::ui
