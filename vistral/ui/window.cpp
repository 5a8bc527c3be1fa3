/*
 * Connects a native window to the widget tree: callbacks set up in the constructor turn native
 * events into calls on this class, and changes of title, geometry or state go out through impl_.
 * Mouse presses and moves are offered to the toaster, then to the popups, then to the window's own
 * widgets. popups_ holds the open popups from bottom to top; while there are some, the last one
 * takes the keys and supplies the focus chain. Owned popups that close are parked first and freed
 * at the next render or in the destructor.
 */
#include "vistral/ui/window.hpp"

#include <algorithm>
#include <utility>

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/dragDispatcher.hpp"
#include "vistral/ui/layout.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/menus/menuBarWidget.hpp"
#include "vistral/ui/menus/menuShortcuts.hpp"
#include "vistral/ui/popup.hpp"
#include "vistral/ui/scopeExit.hpp"
#include "vistral/ui/toaster.hpp"
#include "vistral/ui/tooltipController.hpp"
#include "vistral/ui/windowImpl.hpp"
#include "vistral/ui/styles/windowStyle.hpp"

namespace vistral::ui {

namespace {

// Without a current theme the result is null, and paint then draws no background.
std::shared_ptr<WindowStyle> themeWindowStyle() {
    Theme* theme = currentTheme();
    return theme ? theme->windowStyle() : nullptr;
}

}  // namespace

Window::Window(const Rect& geometry, const std::string& title, std::shared_ptr<WindowStyle> style)
    : Widget(geometry) {
    // Must exist before the native half, because the drag callbacks use it without a null check.
    // The tooltip and toaster are made after Impl::create, so the input handlers test them first.
    dragDispatcher_ = std::make_unique<DragDispatcher>(this);

    Impl::Callbacks callbacks;
    callbacks.onPaint = [this](gfx::Canvas& canvas, const Rect& dirty) { render(canvas, dirty); };
    callbacks.onResize = [this](const Size& size) { return setSize(size); };
    callbacks.onMove = [this](const Point& p) { setPosition(p); };
    callbacks.onMouseButtonPress = [this](const Point& p, MouseButton b, KeyModifier m) {
        handleMouseButtonPress(p, b, m);
    };
    callbacks.onMouseButtonRelease = [this](const Point& p, MouseButton b, KeyModifier m) {
        handleMouseButtonRelease(p, b, m);
    };
    callbacks.onMouseMove = [this](const Point& p) { handleMouseMove(p); };
    callbacks.onMouseEnter = [this](const Point& p) { handleMouseEnter(p); };
    callbacks.onMouseLeave = [this](const Point& p) { handleMouseLeave(p); };
    callbacks.onMouseWheel = [this](const Point& p, double dx, double dy) { dispatchMouseWheel(p, dx, dy); };
    callbacks.onKeyPress = [this](Key k, KeyModifier m, const std::string& t) { handleKeyPress(k, m, t); };
    callbacks.onKeyRelease = [this](Key k, KeyModifier m, const std::string& t) { handleKeyRelease(k, m, t); };
    callbacks.onClose = [this] { handleClose(); };
    callbacks.onFocus = [this] { ensureFocus(); };
    callbacks.onDragEnter = [this](const Point& p, std::vector<std::string> f, DropAction a) {
        dragDispatcher_->dragEnter(p, std::move(f), a);
    };
    callbacks.onDragMove = [this](const Point& p, std::vector<std::string> f, DropAction a) {
        dragDispatcher_->dragMove(p, std::move(f), a);
    };
    callbacks.onDragLeave = [this] { dragDispatcher_->dragLeave(); };
    callbacks.onDrop = [this](const Point& p, DataTransfer d, DropAction a) {
        return dragDispatcher_->drop(p, std::move(d), a);
    };
    impl_ = Impl::create(this, geometry, title, std::move(callbacks));

    setWindowPointer(this);
    tooltip_ = std::make_unique<TooltipController>(*this);
    toaster_ = std::make_unique<Toaster>(*this);
    // A style passed in wins over the theme's, until themeChanged replaces it.
    style_ = style ? std::move(style) : themeWindowStyle();
    if (Application* app = Application::instance()) app->addWindow(this);
}

Window::Window(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& title,
               std::shared_ptr<WindowStyle> style)
    : Window(Rect::fromEdges(x, y, x + width, y + height), title, std::move(style)) {}

// The order matters. Popups close while the drag dispatcher and the native half still exist, since
// removePopup reaches both; closing also parks the owned ones, which destroyOwnedPopups then
// frees. The menu connections and the shortcut table go before the menu bar they refer to.
Window::~Window() {
    toaster_.reset();
    closeAllPopups();
    destroyOwnedPopups();
    // Popups made for an anchor here and never opened, or opened elsewhere, outlive the window
    // without reaching back into it.
    for (Popup* popup : std::exchange(anchoredPopups_, {})) {
        popup->anchorWindow_ = nullptr;
        if (popup->window() == this) {
            popup->attached_ = false;
            popup->setWindowPointer(nullptr);
        }
    }
    dragDispatcher_.reset();
    if (Application* app = Application::instance()) app->removeWindow(this);
    menuConnections_.clear();
    focusChain_.clear();
    tooltip_.reset();
    shortcutTable_.reset();
    menuBar_.reset();
    keyInterceptor = nullptr;
    popupsToDestroy_.clear();
    ownedPopups_.clear();
    popups_.clear();
    style_.reset();
    impl_.reset();
    // The children go after the native window, as the platform expects, but while every member they
    // consult (focus, drop target) is still alive; the base then finds nothing left to tear down.
    menuBarWidget_ = nullptr;
    destroyChildrenInOrder();
    focusedWidget_ = nullptr;
    setWindowPointer(nullptr);
}

// Input routing ------------------------------------------------------------------------------------

Popup* Window::popupAt(const Point& p) const {
    // Searches from the end because the popup opened last lies on top where popups overlap.
    for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
        if ((*it)->rect().contains(p)) return *it;
    return nullptr;
}

// While a popup is open the window's own widgets get no press: one inside a popup goes to that
// popup in its own coordinates, one outside only closes them all.
void Window::handleMouseButtonPress(const Point& p, MouseButton button, KeyModifier modifiers) {
    if (!enabled_) return;
    if (tooltip_) tooltip_->hide();
    if (toaster_ && toaster_->handleMousePress(p)) return;
    if (!popups_.empty()) {
        if (Popup* popup = popupAt(p)) {
            pressedPopup_ = popup;
            popup->dispatchMouseButtonPress(p - popup->rect().topLeft(), button, modifiers);
        } else {
            closeAllPopups();
        }
        return;
    }
    dispatchMouseButtonPress(p, button, modifiers);
}

void Window::handleMouseButtonRelease(const Point& p, MouseButton button, KeyModifier modifiers) {
    if (!enabled_) return;
    if (tooltip_) tooltip_->hide();
    if (toaster_ && toaster_->handleMouseRelease(p)) return;
    // The release goes to the popup that got the press, even if the pointer has left it: with the
    // popup at (100, 50), a release at (90, 60) arrives as (-10, 10). The pointer is cleared
    // first, and removePopup clears it too, so a closed popup gets no release this way.
    if (Popup* popup = pressedPopup_) {
        pressedPopup_ = nullptr;
        popup->dispatchMouseButtonRelease(p - popup->rect().topLeft(), button, modifiers);
        return;
    }
    dispatchMouseButtonRelease(p, button, modifiers);
}

void Window::handleMouseMove(const Point& p) {
    if (!enabled_) return;
    if (toaster_ && toaster_->handleMouseMove(p)) {
        if (tooltip_) tooltip_->hide();
        return;
    }
    // A move outside the popups still reaches the window's widgets, unlike a press.
    if (Popup* popup = popupAt(p)) {
        if (tooltip_) tooltip_->handleMouseMove(p);
        popup->dispatchMouseMove(p - popup->rect().topLeft());
        return;
    }
    if (tooltip_) tooltip_->handleMouseMove(p);
    dispatchMouseMove(p);
}

void Window::handleMouseEnter(const Point& p) {
    if (!enabled_) return;
    dispatchMouseEnter(p);
}

// Runs on a disabled window too, so that a window disabled under the pointer still learns that the
// pointer has left.
void Window::handleMouseLeave(const Point& p) {
    if (tooltip_) tooltip_->hide();
    dispatchMouseLeave(p);
}

bool Window::dispatchMouseWheel(const Point& p, double dx, double dy) {
    if (!enabled_) return false;
    if (tooltip_) tooltip_->hide();
    if (Popup* popup = popupAt(p)) return popup->dispatchMouseWheel(p - popup->rect().topLeft(), dx, dy);
    // The qualified call is needed: this method overrides the one it calls and would otherwise
    // recurse.
    return Widget::dispatchMouseWheel(p, dx, dy);
}

// The interceptor sees the key before anything else. Then the key goes to the top popup or, with
// none open, to the focused widget, the menu shortcuts, the menu bar and the window itself. A Tab
// that nobody took moves the focus, backwards with Shift, and counts as handled even if nothing
// can take the focus.
bool Window::handleKeyPress(Key key, KeyModifier modifiers, const std::string& text) {
    if (!enabled_) return false;
    if (keyInterceptor && keyInterceptor(key, modifiers, text)) return true;
    if (tooltip_) tooltip_->hide();
    if (!popups_.empty()) {
        Popup* top = popups_.back();
        // The focused widget may lie outside the top popup; the popup itself then takes the key.
        Widget* target = focusedWidget_ && top->contains(focusedWidget_) ? focusedWidget_ : top;
        if (dispatchKeyPress(target, key, modifiers, text)) return true;
        // Other unhandled keys end here, so shortcuts and the menu bar do not react behind an open
        // popup.
        if (key != Key::Tab) return false;
    } else {
        if (focusedWidget_ && dispatchKeyPress(focusedWidget_, key, modifiers, text)) return true;
        if (shortcutTable_ && triggerMenuShortcut(*shortcutTable_, key, modifiers, text)) return true;
        // Alt with a single character opens the matching menu. Ctrl and Meta are ruled out, so
        // combinations such as Ctrl+Alt do not open one.
        if (menuBarWidget_ && hasModifier(modifiers, KeyModifier::Alt) && !hasModifier(modifiers, KeyModifier::Ctrl) &&
            !hasModifier(modifiers, KeyModifier::Meta) && text.size() == 1 &&
            menuBarWidget_->openMenuForKey(text[0]))
            return true;
        if (key != Key::Tab) return dispatchKeyPress(this, key, modifiers, text);
    }
    if (hasModifier(modifiers, KeyModifier::Shift))
        focusPrevious();
    else
        focusNext();
    return true;
}

bool Window::handleKeyRelease(Key key, KeyModifier modifiers, const std::string& text) {
    if (!enabled_) return false;
    if (tooltip_) tooltip_->hide();
    Widget* target = !popups_.empty() ? popups_.back() : focusedWidget_ ? focusedWidget_ : this;
    return dispatchKeyRelease(target, key, modifiers, text);
}

// Asks the closeRequested_ slots first. A slot that accepts the event takes over, and the default
// close is skipped; with no slots, or none accepting, the native window is destroyed.
void Window::handleClose() {
    CloseEvent event(this);
    if (closeRequested_.hasSlots()) {
        // Its owner may destroy the window from a slot; then there is nothing left to close.
        if (!invokeGuarded([&] { closeRequested_.emit(event); })) return;
        if (event.accepted) return;
    }
    closeDefault();
}

void Window::closeDefault() {
    if (impl_) impl_->destroy();
}

void Window::startDrag(DataTransfer data, DropAction allowed, std::optional<DragImage> dragImage) {
    // The entries are handed over before the next line moves data away.
    if (dragDispatcher_) dragDispatcher_->setOutgoingData(data.entries());
    if (impl_) impl_->startDrag(std::move(data), allowed, std::move(dragImage));
}

// Focus --------------------------------------------------------------------------------------------

const std::vector<Widget*>& Window::focusChain() {
    // The chain is cached and rebuilt only when marked dirty. With popups open it is collected
    // from the top one alone, which keeps Tab inside that popup; opening or closing a popup
    // therefore marks it dirty.
    if (focusChainDirty_) {
        focusChain_.clear();
        if (popups_.empty())
            collectFocusable(focusChain_);
        else
            popups_.back()->collectFocusable(focusChain_);
        focusChainDirty_ = false;
    }
    return focusChain_;
}

void Window::ensureFocus() {
    if (focusedWidget_) return;
    const auto& chain = focusChain();
    if (!chain.empty()) chain.front()->setFocused(true);
}

namespace {

// Follows explicit focus links; stops at an empty link or when the links close a cycle.
template <class Next>
bool followLinks(Widget* from, Next next) {
    // slow takes one link per round and fast two, so in a cycle they meet. With hidden widgets B
    // and C linked to each other and B as the start, slow goes B, C, B and fast goes B, B, B: they
    // meet in the second round, after both were tried. The caller then falls back to the focus
    // chain.
    Widget* slow = next(from);
    Widget* fast = slow;
    while (slow) {
        if (slow->isVisible() && slow->isFocusable()) {
            slow->setFocused(true);
            return true;
        }
        slow = next(slow);
        for (int i = 0; i < 2 && fast; ++i) fast = next(fast);
        if (slow && slow == fast) return false;
    }
    return false;
}

}  // namespace

void Window::focusNext() {
    if (focusedWidget_ && focusedWidget_->nextFocus() &&
        followLinks(focusedWidget_, [](Widget* w) { return w->nextFocus(); }))
        return;
    const auto& chain = focusChain();
    if (chain.empty()) return;
    // The first widget is the target when nothing has the focus, when the focused widget is not in
    // the chain, or when it is the last: in a, b, c the step from c leads to a.
    Widget* target = chain.front();
    if (focusedWidget_) {
        auto it = std::find(chain.begin(), chain.end(), focusedWidget_);
        if (it != chain.end() && std::next(it) != chain.end()) target = *std::next(it);
    }
    target->setFocused(true);
}

void Window::focusPrevious() {
    if (focusedWidget_ && focusedWidget_->previousFocus() &&
        followLinks(focusedWidget_, [](Widget* w) { return w->previousFocus(); }))
        return;
    const auto& chain = focusChain();
    if (chain.empty()) return;
    // Mirrors focusNext: the step back from the first widget, or from none, leads to the last.
    Widget* target = chain.back();
    if (focusedWidget_) {
        auto it = std::find(chain.begin(), chain.end(), focusedWidget_);
        if (it != chain.end() && it != chain.begin()) target = *std::prev(it);
    }
    target->setFocused(true);
}

// Popups -------------------------------------------------------------------------------------------

void Window::openPopup(Popup* popup) {
    if (tooltip_) tooltip_->hide();
    // A popup that is already open is left where it is, so popups_ holds no duplicates and
    // removePopup need erase only one entry.
    if (!popup || std::find(popups_.begin(), popups_.end(), popup) != popups_.end()) return;
    popups_.push_back(popup);
    // Every open popup, with an anchor or without, leaves the window again when it closes.
    popup->attached_ = true;
    popup->setWindowPointer(this);
    popup->updateChildOrigins(std::optional<Window*>(this));
    popup->setVisible(true);
    focusChainDirty_ = true;
    update();
}

// Takes ownership before opening. The popup stays in ownedPopups_ until removePopup parks it; one
// passed straight to openPopup is not owned here.
void Window::addPopup(std::unique_ptr<Popup>&& popup) {
    if (!popup) return;
    Popup* raw = popup.get();
    ownedPopups_.push_back(std::move(popup));
    openPopup(raw);
}

// The null check matters during teardown, when the dispatcher is already gone.
void Window::subtreeDetached(Widget* root) {
    if (dragDispatcher_) dragDispatcher_->subtreeDetached(root);
}

// Undoes openPopup, and also accepts a popup that is not open: the pressed and attached marks are
// cleared and an owned one is parked, but the detaching and the repaint are left out.
void Window::removePopup(Popup* popup) {
    if (!popup) return;
    if (popup == pressedPopup_) pressedPopup_ = nullptr;
    popup->attached_ = false;
    auto it = std::find(popups_.begin(), popups_.end(), popup);
    if (it != popups_.end()) {
        popups_.erase(it);
        // A closed popup leaves the window: its widgets lose the focus and their window pointer, so
        // that none of them can reach this window after it is gone.
        if (focusedWidget_ && popup->contains(focusedWidget_)) focusedWidget_->setFocused(false);
        subtreeDetached(popup);
        popup->setWindowPointer(nullptr);
        popup->updateChildOrigins(std::optional<Window*>(nullptr));
        focusChainDirty_ = true;
        update();
    }
    auto owned = std::find_if(ownedPopups_.begin(), ownedPopups_.end(), [popup](const auto& p) { return p.get() == popup; });
    if (owned != ownedPopups_.end()) {
        // Parked rather than destroyed, as the call may come from the popup's own code, which
        // would otherwise return into a freed object.
        popupsToDestroy_.push_back(std::move(*owned));
        ownedPopups_.erase(owned);
    }
}

void Window::closeAllPopups() {
    // Works on a copy, because closing a popup takes it out of popups_ during the loop.
    const std::vector<Popup*> open = popups_;
    for (Popup* popup : open) {
        // Skip popups that an earlier close already removed (and may have destroyed, if unowned).
        if (std::find(popups_.begin(), popups_.end(), popup) == popups_.end()) continue;
        popup->close();
    }
}

void Window::destroyOwnedPopups() {
    // The batch is moved out first, so a popup whose destruction parks another does not change the
    // list being walked; the loop repeats until no more are added.
    while (!popupsToDestroy_.empty()) {
        auto batch = std::move(popupsToDestroy_);
        popupsToDestroy_.clear();
        for (auto& popup : batch) popup.reset();
    }
}

// Menu bar -----------------------------------------------------------------------------------------

void Window::setMenuBar(std::unique_ptr<MenuBar> bar) {
    // The old widget goes before its bar, to which it was given a plain pointer. The member is
    // cleared first, so nothing that runs during removeChild finds a widget on its way out.
    if (MenuBarWidget* old = menuBarWidget_) {
        menuBarWidget_ = nullptr;
        removeChild(old);
    }
    menuBar_ = std::move(bar);
    if (menuBar_) {
        // Needed before rebuildMenuTracking, which returns at once without a table.
        shortcutTable_ = std::make_unique<std::vector<MenuItem*>>();
        rebuildMenuTracking();
        menuBar_->changed().connect([this] { rebuildMenuTracking(); });
        auto widget = std::make_unique<MenuBarWidget>(menuBar_.get(), nullptr);
        // The widget took its height from its style; it spans the window's width.
        widget->setGeometry(Rect(0, 0, width(), widget->height()));
        menuBarWidget_ = widget.get();
        appendChild(std::move(widget));
        menuBarWidget_->setVisible(true);
        menuBarWidget_->setParent(this);
        relayout();
        markFocusChainDirty();
    } else {
        shortcutTable_.reset();
        menuConnections_.clear();
    }
    update();
}

// Renews the shortcut table and the change connections together. It runs for a new menu bar and
// again on each change of the bar or a tracked menu, so items added later, even in nested
// submenus, get their shortcuts.
void Window::rebuildMenuTracking() {
    if (!shortcutTable_) return;
    rebuildShortcutTable(*shortcutTable_, menuBar_.get());
    menuConnections_.clear();
    if (menuBar_)
        for (std::size_t i = 0; i < menuBar_->menuCount(); ++i) trackMenuTree(menuBar_->menu(i));
}

// Connects this menu and then, recursively, the menus below it. A submenu item may have no menu
// yet, hence the null check.
void Window::trackMenuTree(Menu* menu) {
    if (!menu) return;
    menuConnections_.emplace_back(menu->changed().connect([this] { rebuildMenuTracking(); }));
    for (std::size_t i = 0; i < menu->itemCount(); ++i) {
        MenuItem* item = menu->item(i);
        if (item->kind() == MenuItem::Kind::Submenu) trackMenuTree(item->submenu());
    }
}

// Painting and layout ------------------------------------------------------------------------------

void Window::update(std::optional<Rect> area) {
    // Inside a batch the area is dropped and only the need to repaint is kept; the end of the
    // batch then repaints the whole window.
    if (batchDepth_ > 0) {
        updatePending_ = true;
        return;
    }
    if (!impl_) return;
    if (!area) {
        impl_->update(std::nullopt);
        return;
    }
    const Rect own(0, 0, width(), height());
    // Asks only for the visible part: in a 200 by 100 window, an area from (180, 90) to (220, 120)
    // shrinks to end at (200, 100), and one wholly outside asks for nothing.
    if (area->intersects(own)) impl_->update(area->intersected(own));
}

// Batches may nest, and only the end of the outermost one repaints. The window must outlive the
// batch, which keeps a plain pointer to it.
Window::UpdateBatch::UpdateBatch(Window& window) : window_(&window) { ++window_->batchDepth_; }

Window::UpdateBatch::~UpdateBatch() {
    if (--window_->batchDepth_ == 0 && window_->updatePending_) {
        window_->updatePending_ = false;
        if (window_->impl_) window_->impl_->update(std::nullopt);
    }
}

void Window::render(gfx::Canvas& canvas, const Rect& dirty) {
    // Closed popups are freed here, before painting starts and outside their own event handlers.
    destroyOwnedPopups();
    const int saved = canvas.save();
    ScopeExit restore([&canvas, saved] { canvas.restoreToCount(saved); });
    canvas.clipRect(toCanvasRect(dirty), false);
    paintSelf(canvas, dirty);
    renderChildren(canvas, dirty);
    // Painted in opening order, so later popups cover earlier ones; the toasts and then the
    // tooltip go on top.
    for (std::size_t i = 0; i < popups_.size(); ++i) {
        Popup* popup = popups_[i];
        if (!popup->rect().intersects(dirty)) continue;
        // The popup takes the dirty area in its own coordinates: with its corner at (100, 50), a
        // dirty part from (100, 50) to (130, 70) becomes (0, 0) to (30, 20).
        popup->render(canvas, dirty.intersected(popup->rect()).translated(Point{} - popup->rect().topLeft()));
    }
    if (toaster_) toaster_->paint(canvas, dirty);
    if (tooltip_) tooltip_->paint(canvas, dirty);
}

void Window::paint(gfx::Canvas& canvas, const Rect& clip) {
    if (style_) style_->paint(this, &canvas, clip);
}

// The menu bar keeps its height and spans the width, and the layout gets the space below it: with
// a bar 24 high, the children start at y = 24. Without a layout, or with an empty window, the
// children stay where they are.
void Window::relayout() {
    std::int32_t top = 0;
    if (menuBarWidget_) {
        menuBarWidget_->setGeometry(Rect(0, 0, width(), menuBarWidget_->height()));
        top = menuBarWidget_->height();
    }
    if (toaster_) toaster_->layout();
    Layout* l = layout();
    if (!l || width() <= 0 || height() <= 0) return;
    // The layout's own list is refilled, so its storage is reused. The menu bar widget is left out
    // because it was placed above.
    auto& list = l->visibleChildren();
    list.clear();
    list.reserve(children().size());
    for (const auto& child : children())
        if (child->isVisible() && child.get() != menuBarWidget_) list.push_back(child.get());
    l->apply(Rect::fromEdges(0, top, width(), height()), list.data(), list.size());
}

// The native window changes first, then the widget state; a call that changes nothing reaches
// neither.
void Window::setVisible(bool visible) {
    if (visible == isVisible()) return;
    if (impl_) impl_->setVisible(visible);
    Widget::setVisible(visible);
}

void Window::themeChanged() {
    style_ = themeWindowStyle();
    // Toasts and the tooltip are not in the widget tree, so they are told here.
    if (toaster_) toaster_->themeChanged();
    if (tooltip_) tooltip_->themeChanged();
}

// Native window ------------------------------------------------------------------------------------

void Window::setGeometry(const Rect& rect) {
    // Only the native window is asked. The widget's own size and position follow when it reports
    // back through onResize and onMove.
    if (impl_) impl_->setGeometry(rect);
}

void Window::setTitle(const std::string& title) {
    if (impl_) impl_->setTitle(title);
}

const std::string& Window::title() const {
    static const std::string none;
    // The native half holds the title. Without one, a static empty string keeps the returned
    // reference valid.
    return impl_ ? impl_->title : none;
}

Point Window::position() const { return impl_ ? impl_->position() : Point{}; }

void Window::setEnabled(bool enabled) {
    // Kept here as well as passed on, because the input handlers check it themselves and drop
    // presses, moves, wheel turns and keys while it is false.
    enabled_ = enabled;
    if (impl_) impl_->setEnabled(enabled);
}

void Window::setResizable(bool resizable) {
    resizable_ = resizable;
    if (impl_) impl_->setResizable(resizable);
}

void Window::setCursor(CursorShape shape) {
    if (impl_) impl_->setCursor(shape);
}

void Window::maximize() {
    if (impl_) impl_->maximize();
}

void Window::minimize() {
    if (impl_) impl_->minimize();
}

void Window::restore() {
    if (impl_) impl_->restore();
}

bool Window::isMaximized() const { return impl_ && impl_->isMaximized(); }

bool Window::isMinimized() const { return impl_ && impl_->isMinimized(); }

// Destroys the native window without asking the closeRequested_ slots, unlike handleClose.
void Window::close() {
    if (impl_) impl_->destroy();
}

// Lets the drag dispatcher know about a widget that is going away, if the dispatcher still exists.
void Window::widgetDestroyed(Widget* widget) {
    if (dragDispatcher_) dragDispatcher_->widgetDestroyed(widget);
}

}  // namespace vistral::ui
