/*
 * Ties a popup to its anchor's window and places it there. The constructor registers it with that
 * window, close takes it off the open list once, and the destructor does both removals.
 */
#include "vistral/ui/popup.hpp"

#include "vistral/ui/window.hpp"

namespace vistral::ui {

Popup::Popup(Widget* anchor, std::int32_t width, std::int32_t height)
    : Widget(Rect(0, 0, width, height)), anchor_(anchor) {
    // Without an anchor the popup starts with no window and unattached, so close does nothing.
    if (anchor_) {
        setWindowPointer(anchor_->window());
        attached_ = true;
        anchorWindow_ = anchor_->window();
        if (anchorWindow_) anchorWindow_->anchoredPopups_.push_back(this);
    }
}

Popup::~Popup() {
    Popup::close();
    if (anchorWindow_) std::erase(anchorWindow_->anchoredPopups_, this);
}

void Popup::close() {
    if (!attached_ || !window()) return;
    // Cleared before the window is called, so a repeated or nested close returns early.
    attached_ = false;
    window()->removePopup(this);
}

void Popup::moveTopLeft(const Point& windowPoint) {
    setRectOnly(Rect(windowPoint, rect().size()));
    setAbsoluteOrigin(windowPoint);
    updateChildOrigins(std::nullopt);
}

void Popup::reposition(Placement placement) {
    Window* win = window();
    if (!win) return;
    const Size size = rect().size();
    Point position;
    if (placement == Placement::Centered) {
        position = {(win->width() - size.width) / 2, (win->height() - size.height) / 2};
    } else {
        if (!anchor_) return;
        const Point a = anchor_->absoluteOrigin();
        const Size as = anchor_->rect().size();
        switch (placement) {
            case Placement::BelowLeft: position = {a.x, a.y + as.height}; break;
            // Right edges line up: anchor x 100 and width 80 with a popup 120 wide give x = 100 +
            // 80 - 120 = 60.
            case Placement::BelowRight: position = {a.x + as.width - size.width, a.y + as.height}; break;
            case Placement::Above: position = {a.x, a.y - size.height}; break;
            case Placement::LeftOf: position = {a.x - size.width, a.y}; break;
            case Placement::RightOf: position = {a.x + as.width, a.y}; break;
            default: position = {0, 0}; break;
        }
    }
    if (position == absoluteOrigin()) return;
    const Rect before = rect();
    moveTopLeft(position);
    // The union repaints both the place left and the place taken.
    if (isVisible()) win->update(before.united(rect()));
}

}  // namespace vistral::ui
