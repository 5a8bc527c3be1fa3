/*
 * Keeps a tree of owned widgets consistent: parent and window pointers, cached window origins,
 * focus, pointer state and layout change together as widgets are added, moved, hidden or
 * destroyed. A geometry change first updates the stored rectangle and the origins below it, then
 * delivers events, whose default handler runs unless a slot accepted them. Painting and hit
 * testing walk the same child list in opposite directions, so the child painted last is found
 * first. The focused widget and the dirty flag of the focus chain live in the window, and repaint
 * requests go there in window coordinates.
 */
#include "vistral/ui/widget.hpp"

#include <algorithm>

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/layout.hpp"
#include "vistral/ui/scopeExit.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuPopup.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui {

Widget::Widget() : Widget(Rect{}) {}

Widget::Widget(const Rect& rect) : rect_(rect) {}

Widget::~Widget() {
    // Marks the guard records of calls still running on this widget, so that invokeGuarded() and
    // deliverGuarded() return false and GuardScope leaves the dead widget alone.
    for (DeletionGuard* g = guardHead_; g; g = g->previous) g->destroyed = true;
    guardHead_ = nullptr;
    if (window_) {
        if (window_->focusedWidget_ == this) window_->focusedWidget_ = nullptr;
        window_->focusChainDirty_ = true;
        window_->widgetDestroyed(this);
    }
    if (parent_) parent_->clearPointerStateFor(this);
    window_ = nullptr;

    // Nobody keeps a focus link to a widget that is gone.
    for (Widget* w : focusLinkedFrom_) {
        // A widget linking here through both pointers is listed twice; the first pass clears both
        // links and the second finds nothing to do.
        if (w->nextFocus_ == this) w->nextFocus_ = nullptr;
        if (w->previousFocus_ == this) w->previousFocus_ = nullptr;
    }
    focusLinkedFrom_.clear();
    // Takes this widget off its targets' back lists, which would otherwise keep a pointer to it.
    setFocusLink(nextFocus_, nullptr);
    setFocusLink(previousFocus_, nullptr);

    // Torn down explicitly so that the children's destructors still find this widget intact.
    tooltip_.clear();
    contextMenu_.reset();
    layout_.reset();
    destroyChildrenInOrder();
}

void Widget::appendChild(std::unique_ptr<Widget> child) { children_.push_back(std::move(child)); }

void Widget::destroyChildrenInOrder() {
    // Destroys the children first to last, an order that clearing a std::vector does not promise.
    // The emptied slots stay in place until all are gone.
    for (auto& child : children_) child.reset();
    children_.clear();
}

// Changes a focus link together with the target's back list, which holds one entry per link. Only
// one entry is erased, so if the other link points to the same widget, its entry stays.
void Widget::setFocusLink(Widget*& link, Widget* target) {
    if (link == target) return;
    if (link) {
        auto& from = link->focusLinkedFrom_;
        auto it = std::find(from.begin(), from.end(), this);
        if (it != from.end()) from.erase(it);
    }
    link = target;
    if (target) target->focusLinkedFrom_.push_back(this);
}

void Widget::clearPointerStateFor(const Widget* child) {
    if (grabber_ == child) grabber_ = nullptr;
    if (hovered_ == child) hovered_ = nullptr;
}

// Climbs from other towards the root, so a widget contains itself and null gives false.
bool Widget::contains(const Widget* other) const {
    for (const Widget* w = other; w; w = w->parent_)
        if (w == this) return true;
    return false;
}

// Tree ---------------------------------------------------------------------------------------------

void Widget::addChildren(std::vector<std::unique_ptr<Widget>> list) {
    // Null entries are skipped, and the layout runs once after the whole batch rather than per
    // child.
    for (auto& entry : list) {
        if (!entry) continue;
        Widget* child = entry.get();
        children_.push_back(std::move(entry));
        // Shown before it is linked: for a child without parent or window, setVisible() then
        // triggers no layout or repaint elsewhere.
        child->setVisible(true);
        child->parent_ = this;
        child->window_ = window_;
        child->absoluteOrigin_ = absoluteOrigin_ + child->rect_.topLeft();
        // Passing window_ makes an engaged optional even when the pointer is null, so the subtree
        // takes over this widget's window in either case.
        child->updateChildOrigins(window_);
    }
    markFocusChainDirty();
    relayout();
}

std::unique_ptr<Widget> Widget::takeChild(Widget* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
    // Null, or a widget that is not a direct child, returns null and changes nothing.
    if (!child || it == children_.end()) return nullptr;
    clearPointerStateFor(child);
    if (window_) {
        Widget* focused = window_->focusedWidget_;
        // The focus has to go while the child still has its window, since setFocused() does
        // nothing without one.
        if (focused && child->contains(focused)) focused->setFocused(false);
        window_->subtreeDetached(child);
    }
    if (layout_) layout_->removeWidget(child);
    std::unique_ptr<Widget> taken = std::move(*it);
    children_.erase(it);
    markFocusChainDirty();
    // The whole subtree leaves the window, so no widget of it can reach a window that may be gone later.
    taken->setParent(nullptr);
    relayout();
    return taken;
}

void Widget::removeChild(Widget* child) { takeChild(child).reset(); }

void Widget::clearChildren() {
    grabber_ = nullptr;
    hovered_ = nullptr;
    pressed_ = false;
    if (window_) {
        Widget* focused = window_->focusedWidget_;
        // Focus on this widget itself is kept; only a descendant loses it.
        if (focused && focused != this && contains(focused)) focused->setFocused(false);
    }
    if (layout_)
        for (auto& child : children_) layout_->removeWidget(child.get());
    destroyChildrenInOrder();
    markFocusChainDirty();
    relayout();
}

// Sets pointers and origins only; the parent's child list is left to the caller. With null, the
// whole subtree loses its window and this widget's origin becomes zero.
void Widget::setParent(Widget* parent) {
    parent_ = parent;
    if (parent) {
        window_ = parent->window_;
        absoluteOrigin_ = parent->absoluteOrigin_ + rect_.topLeft();
        updateChildOrigins(std::optional<Window*>(parent->window_));
    } else {
        window_ = nullptr;
        absoluteOrigin_ = {};
        updateChildOrigins(std::optional<Window*>(nullptr));
    }
}

void Widget::setLayout(std::unique_ptr<Layout> layout) {
    layout_ = std::move(layout);
    if (layout_) {
        layout_->setWidget(this);
        relayout();
    }
}

// Layout requests made while suspended collapse into a single pass on resuming, and none runs if
// nothing asked for one.
void Widget::setLayoutSuspended(bool suspended) {
    if (suspended == layoutSuspended_) return;
    layoutSuspended_ = suspended;
    if (!suspended && relayoutPending_) {
        relayoutPending_ = false;
        relayout();
    }
}

// Refills the list kept by the layout instead of allocating a new one, so the result is valid only
// until the next call. Needs a layout to be set.
std::vector<Widget*>& Widget::layoutVisibleChildren() {
    auto& list = layout_->visibleChildren();
    list.clear();
    list.reserve(children_.size());
    for (auto& child : children_)
        if (child->visible_) list.push_back(child.get());
    return list;
}

void Widget::relayout() {
    if (layoutSuspended_) {
        relayoutPending_ = true;
        return;
    }
    // An empty area is not laid out; the resize that gives the widget a size calls relayout()
    // again.
    if (!layout_ || rect_.width() <= 0 || rect_.height() <= 0) return;
    auto& list = layoutVisibleChildren();
    // Children are placed in this widget's own coordinates, hence the origin of 0, 0.
    layout_->apply(Rect(0, 0, rect_.width(), rect_.height()), list.data(), list.size());
}

// Geometry -----------------------------------------------------------------------------------------

void Widget::updateChildOrigins(std::optional<Window*> window) {
    // An empty optional means that only positions changed and window pointers stay. With this
    // widget's origin at (100, 50), a child at (10, 20) gets (110, 70), and its own children build
    // on that, so parents must be done before children.
    for (auto& child : children_) {
        if (window) child->window_ = *window;
        if (child->parent_) {
            child->absoluteOrigin_ = child->parent_->absoluteOrigin_ + child->rect_.topLeft();
            child->updateChildOrigins(window);
        } else {
            child->absoluteOrigin_ = {};
        }
    }
}

void Widget::updateOrigin(std::optional<Window*> window) {
    if (window) window_ = *window;
    absoluteOrigin_ = parent_ ? parent_->absoluteOrigin_ + rect_.topLeft() : Point{};
    updateChildOrigins(window);
}

// Moves and resizes in one step, delivering the position event before the size event. Slots
// already see the new rectangle and origins.
void Widget::setGeometry(const Rect& r) {
    if (r == rect_) return;
    const Rect oldRect = rect_;
    const Point oldOrigin = absoluteOrigin_;
    rect_ = r;
    if (oldRect.topLeft() != r.topLeft()) {
        if (parent_) {
            absoluteOrigin_ = parent_->absoluteOrigin_ + r.topLeft();
            updateChildOrigins(std::nullopt);
        } else {
            // A widget without a parent has origin zero whatever its rectangle says.
            absoluteOrigin_ = {};
        }
        PositionChangedEvent e(this, oldRect.topLeft(), r.topLeft());
        deliver(positionChanged_, e, &Widget::positionChangedDefault);
    }
    if (oldRect.size() != r.size()) {
        // A press or grab begun at the old size is dropped.
        grabber_ = nullptr;
        pressed_ = false;
        relayout();
        SizeChangedEvent e(this, oldRect.width(), oldRect.height(), r.width(), r.height());
        deliver(sizeChanged_, e, &Widget::sizeChangedDefault);
    }
    if (window_ && visible_) {
        const Rect before(oldOrigin, oldRect.size());
        const Rect after(absoluteOrigin_, r.size());
        // One rectangle spans the old and new places, so that the area left behind is repainted as
        // well.
        window_->update(before.united(after));
    }
}

// Unlike move(), this requests no repaint itself.
void Widget::setPosition(const Point& p) {
    if (p == rect_.topLeft()) return;
    const Point old = rect_.topLeft();
    rect_ = Rect(p, rect_.size());
    if (parent_) {
        absoluteOrigin_ = parent_->absoluteOrigin_ + p;
        updateChildOrigins(std::nullopt);
    } else {
        absoluteOrigin_ = {};
    }
    PositionChangedEvent e(this, old, p);
    deliver(positionChanged_, e, &Widget::positionChangedDefault);
}

// Returns whether the size changed. This widget's own repaint comes from sizeChangedDefault(), so
// a slot that accepts the event suppresses it.
bool Widget::setSize(const Size& s) {
    if (s == rect_.size()) return false;
    const Size old = rect_.size();
    rect_ = Rect(rect_.topLeft(), s);
    grabber_ = nullptr;
    pressed_ = false;
    relayout();
    SizeChangedEvent e(this, old.width, old.height, s.width, s.height);
    deliver(sizeChanged_, e, &Widget::sizeChangedDefault);
    return true;
}

void Widget::move(const Point& p) { setGeometry(Rect(p, rect_.size())); }

Widget* Widget::childAt(const Point& p) const {
    const std::int32_t w = rect_.width();
    const std::int32_t h = rect_.height();
    // Backwards, because renderChildren() paints forwards and later children lie on top.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const Widget* child = it->get();
        if (!child->visible_) continue;
        const Rect& r = child->rect_;
        // Skips children entirely outside this widget: at width 100, one starting at x = 100 is
        // passed over, while one starting at 99 is still tested.
        if (r.left >= w || r.right <= 0 || r.top >= h || r.bottom <= 0) continue;
        if (r.contains(p)) return it->get();
    }
    return nullptr;
}

Point Widget::mapToChild(const Point& p, const Widget* child) const { return p - child->rect_.topLeft(); }

// Descends through the virtual childAt() and mapToChild(), converting the point at each level. The
// result is never null: when no child matches, it is this widget, even for a point outside it.
Widget* Widget::descendantAt(const Point& windowPoint) {
    Widget* current = this;
    Point p = windowPoint - absoluteOrigin_;
    while (Widget* child = current->childAt(p)) {
        p = current->mapToChild(p, child);
        current = child;
    }
    return current;
}

// State --------------------------------------------------------------------------------------------

void Widget::setVisible(bool visible) {
    if (visible == visible_) return;
    Window* window = window_;
    Widget* focused = window ? window->focusedWidget_ : nullptr;
    // Hiding the focused widget or an ancestor of it moves the focus on, so that a hidden field
    // does not go on receiving keys.
    const bool moveFocus = !visible && focused && window != this && contains(focused);
    std::vector<Widget*> chainBefore;
    // Taken before the flag changes, because collectFocusable() leaves out hidden widgets and the
    // old place in the order would be lost.
    if (moveFocus) chainBefore = window->focusChain();

    visible_ = visible;
    if (!visible && parent_) parent_->clearPointerStateFor(this);
    markFocusChainDirty();
    if (moveFocus) moveFocusOffHiddenSubtree(chainBefore, focused);

    VisibilityChangedEvent e(this, visible);
    deliver(visibilityChanged_, e, &Widget::visibilityChangedDefault);
    if (parent_ && parent_->layout_) parent_->relayout();
    // The parent repaints, since update() on a widget just hidden returns at once.
    if (parent_)
        parent_->update();
    else if (window_)
        window_->update();
}

void Widget::moveFocusOffHiddenSubtree(const std::vector<Widget*>& chain, Widget* focused) {
    focused->setFocused(false);
    // setFocused() is virtual, and an override may have taken this widget out of its window.
    if (!window_) return;
    const auto n = chain.size();
    auto it = std::find(chain.begin(), chain.end(), focused);
    // If the focused widget is not in the chain, the search begins at index 0. For an empty chain
    // n - 1 wraps around, but the loop then does not run.
    const std::size_t start = it == chain.end() ? n - 1 : static_cast<std::size_t>(it - chain.begin());
    for (std::size_t k = 1; k <= n; ++k) {
        // With the chain A, B, C, D, focus on B and a hidden parent of B and C, start is 1: C is
        // skipped and D gets the focus.
        Widget* candidate = chain[(start + k) % n];
        if (contains(candidate)) continue;
        candidate->setFocused(true);
        // setFocused() can refuse, for example under a hidden ancestor, so the next candidate is
        // tried until one holds the focus.
        if (candidate->hasFocus()) return;
    }
}

void Widget::setFocused(bool focused) {
    if (!window_) return;
    if (focused) {
        // A widget under a hidden ancestor cannot take the focus. The window's own visibility is
        // not checked.
        for (const Widget* w = this; w && w != window_; w = w->parent_)
            if (!w->visible_) return;
        if (window_->focusedWidget_ == this) return;
        if (Widget* old = window_->focusedWidget_) old->setFocused(false);
        // The old widget's override may have detached this one, which clears window_.
        if (!window_) return;
        window_->focusedWidget_ = this;
        update();
    } else {
        if (window_->focusedWidget_ == this) window_->focusedWidget_ = nullptr;
        update();
    }
}

bool Widget::hasFocus() const { return window_ && window_->focusedWidget_ == this; }

// Lists each widget before its descendants. A hidden child drops its whole subtree, while a
// visible one that takes no focus is still searched.
void Widget::collectFocusable(std::vector<Widget*>& list) const {
    for (const auto& child : children_) {
        if (!child->visible_) continue;
        if (child->isFocusable()) list.push_back(child.get());
        child->collectFocusable(list);
    }
}

void Widget::markFocusChainDirty() {
    if (window_) window_->focusChainDirty_ = true;
}

// The area is in this widget's coordinates: with the origin at (100, 50), an area starting at (5,
// 5) is reported at (105, 55). No area means the whole widget.
void Widget::update(std::optional<Rect> area) {
    if (!window_ || !visible_) return;
    const Rect windowArea = area ? area->translated(absoluteOrigin_) : Rect(absoluteOrigin_, rect_.size());
    window_->update(windowArea);
}

void Widget::sizeChangedDefault(SizeChangedEvent&) { update(); }

void Widget::setContextMenu(std::unique_ptr<Menu> menu) { contextMenu_ = std::move(menu); }

void Widget::showContextMenu(const Point& windowPoint) {
    if (!contextMenu_ || !window_) return;
    openContextMenuAt(windowPoint);
}

void Widget::openContextMenuAt(const Point& windowPoint) {
    // Its slots may change or remove the menu, or destroy this widget.
    if (contextMenuAboutToShow_.hasSlots() && !invokeGuarded([this] { contextMenuAboutToShow_.emit(); })) return;
    if (!contextMenu_ || !window_) return;
    // The popup gets a bare pointer to the menu, which this widget goes on owning; the popup
    // itself passes to the window.
    auto popup = std::make_unique<MenuPopup>(this, contextMenu_.get(), nullptr);
    popup->moveTo(windowPoint);
    window_->addPopup(std::move(popup));
}

// Painting -----------------------------------------------------------------------------------------

void Widget::render(gfx::Canvas& canvas, const Rect& clip) {
    const int saved = canvas.save();
    // Restores the canvas even if painting throws, so siblings do not inherit this translation and
    // clip.
    ScopeExit restore([&canvas, saved] { canvas.restoreToCount(saved); });
    canvas.translate(static_cast<float>(rect_.left), static_cast<float>(rect_.top));
    // The clip is in this widget's coordinates, so it must follow the translation.
    canvas.clipRect(toCanvasRect(clip), false);
    paintSelf(canvas, clip);
    renderChildren(canvas, clip);
}

void Widget::paint(gfx::Canvas&, const Rect&) {}

void Widget::paintSelf(gfx::Canvas& canvas, const Rect& clip) {
    PaintEvent e(this, canvas, clip);
    if (paintRequested_.hasSlots()) paintRequested_.emit(e);
    // A slot that accepts the event replaces paint(); the children are rendered either way.
    if (!e.accepted) paint(canvas, clip);
}

void Widget::renderChildren(gfx::Canvas& canvas, const Rect& clip) {
    // Indexed with the size read anew on each pass, as paint code that adds children could
    // invalidate iterators.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Widget* child = children_[i].get();
        if (!child->visible_ || !child->rect_.intersects(clip)) continue;
        const Point offset = Point{} - child->rect_.topLeft();
        // For a child spanning (10, 10) to (60, 60) and a clip of (0, 0) to (30, 30), the overlap
        // (10, 10) to (30, 30) becomes (0, 0) to (20, 20) in the child's coordinates.
        child->render(canvas, clip.intersected(child->rect_).translated(offset));
    }
}

void Widget::propagateThemeChanged() {
    // A widget restyles itself before its children, hidden ones included.
    themeChanged();
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->propagateThemeChanged();
}

}  // namespace vistral::ui
