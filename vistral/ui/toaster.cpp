/*
 * Stacks a window's toasts in a corner, ages them and routes the mouse to them. Each change to the
 * stack goes through layout, which moves the toasts and marks their old and new areas for
 * repainting. A 33 ms timer drives onTick, which removes what has expired and repaints the running
 * countdowns. Pressed and hovered toasts are kept as raw pointers into the owned list, so whatever
 * destroys a toast has to reset them first.
 */
#include "vistral/ui/toaster.hpp"

#include <algorithm>
#include <chrono>

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/toastStyle.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui {

namespace {

constexpr std::chrono::milliseconds kTickInterval{33};

}  // namespace

Toaster::Toaster(Window& window) : window_(window) {
    // The slot captures this, so the connection is cut in the destructor.
    tickConnection_ = tickTimer_.onExpired().connect([this] { onTick(); });
}

Toaster::~Toaster() {
    toasts_.clear();
    tickConnection_.disconnect();
}

std::uint64_t Toaster::show(ToastOptions options) {
    const std::uint64_t id = nextId_++;
    // The null style makes the toast take the current theme's. Ids start at 1 and are not reused,
    // so a late dismiss cannot hit a newer toast.
    toasts_.push_back(std::make_unique<Toast>(&window_, id, std::move(options), nullptr, clock_));
    layout();
    updateTimer();
    return id;
}

void Toaster::updateTimer() {
    // Toasts without a duration need no ticks, so they do not start the timer by themselves.
    const bool timed = std::any_of(toasts_.begin(), toasts_.end(), [](const auto& t) { return t->duration() > 0; });
    if (!timed) return;
    // A running timer ignores a new interval, so it is stopped first; each timed show therefore
    // begins a new 33 ms period.
    tickTimer_.stop();
    tickTimer_.setExpirationInterval(kTickInterval);
}

void Toaster::dismiss(std::uint64_t id) {
    // An unknown id removes nothing. The timer is left alone: if this was the last toast, the next
    // tick finds the list empty and stops it.
    remove(id);
    layout();
}

void Toaster::remove(std::uint64_t id) {
    auto found = std::find_if(toasts_.begin(), toasts_.end(), [id](const auto& t) { return t->id() == id; });
    if (found == toasts_.end()) return;
    Toast* toast = found->get();
    if (pressedToast_ == toast) pressedToast_ = nullptr;
    if (hoveredToast_ == toast) hoveredToast_ = nullptr;
    // The area has to be marked while the toast still exists to give its rectangle.
    window_.update(toast->rect());
    // Ownership is taken out before the erase, so the toast is destroyed at the end of the
    // function, when the list no longer contains it.
    std::unique_ptr<Toast> doomed = std::move(*found);
    toasts_.erase(found);
}

void Toaster::clear() {
    for (const auto& toast : toasts_) window_.update(toast->rect());
    pressedToast_ = nullptr;
    hoveredToast_ = nullptr;
    toasts_.clear();
    tickTimer_.stop();
}

void Toaster::setPosition(ToastPosition position) {
    if (position == position_) return;
    position_ = position;
    layout();
}

void Toaster::layout() {
    if (toasts_.empty()) return;
    Theme* theme = currentTheme();
    const auto style = theme ? theme->toastStyle() : nullptr;
    if (!style) return;
    const bool left = position_ == ToastPosition::BottomLeft || position_ == ToastPosition::TopLeft;
    const bool bottom = position_ == ToastPosition::BottomRight || position_ == ToastPosition::BottomLeft;
    const auto x = static_cast<std::int32_t>(left ? style->margin()
                                                  : static_cast<float>(window_.width()) - style->margin() - style->width());
    // y is the edge the next toast is placed against, and the oldest toast sits nearest the
    // corner. In a window 600 high with margin 16 and gap 10, toasts 60 and 80 high go to 584 - 60
    // = 524 and 514 - 80 = 434 at the bottom, or to 16 and 16 + 60 + 10 = 86 at the top.
    float y = bottom ? static_cast<float>(window_.height()) - style->margin() : style->margin();
    for (const auto& toast : toasts_) {
        const Rect before = toast->rect();
        const auto height = static_cast<float>(toast->height());
        if (bottom) y -= height;
        toast->move(Point{x, static_cast<std::int32_t>(y)});
        y += bottom ? -style->stackGap() : height + style->stackGap();
        // The vacated area needs repainting as well as the new one, or the old image would remain.
        if (before.width() > 0 && before.height() > 0) window_.update(before);
        window_.update(toast->rect());
    }
}

void Toaster::themeChanged() {
    for (const auto& toast : toasts_) toast->themeChanged();
    // A new style can change the toasts' heights, so positions are worked out after all have been
    // restyled.
    layout();
}

void Toaster::onTick() {
    // Ids are collected first because remove erases from the list being walked. The layout then
    // runs once, however many toasts expired.
    std::vector<std::uint64_t> expired;
    for (const auto& toast : toasts_) {
        if (toast->isExpired())
            expired.push_back(toast->id());
        else if (toast->duration() > 0)
            window_.update(toast->rect());
    }
    for (std::uint64_t id : expired) remove(id);
    if (!expired.empty()) layout();
    if (toasts_.empty()) tickTimer_.stop();
}

void Toaster::paint(gfx::Canvas& canvas, const Rect& clip) {
    // Oldest first, so newer toasts are painted on top; toastAt walks backwards to match.
    for (std::size_t i = 0; i < toasts_.size(); ++i) {
        Toast* toast = toasts_[i].get();
        if (!toast->rect().intersects(clip)) continue;
        // The clip is made toast-local: for a toast at (428, 524), a clip starting at (440, 530)
        // starts at (12, 6).
        toast->render(canvas, clip.intersected(toast->rect()).translated(Point{} - toast->rect().topLeft()));
    }
}

Toast* Toaster::toastAt(const Point& windowPoint, Point* local) const {
    for (auto it = toasts_.rbegin(); it != toasts_.rend(); ++it) {
        if (!(*it)->rect().contains(windowPoint)) continue;
        if (local) *local = windowPoint - (*it)->rect().topLeft();
        return it->get();
    }
    return nullptr;
}

bool Toaster::contains(const Point& windowPoint) const { return toastAt(windowPoint) != nullptr; }

bool Toaster::handleMousePress(const Point& windowPoint) {
    Point local;
    Toast* toast = toastAt(windowPoint, &local);
    if (!toast) return false;
    pressedToast_ = toast;
    // The close button is tested before the actions. It shares -1 with the body, and the release
    // tells the two apart by testing its own point.
    pressedPart_ = toast->isCloseButtonAt(local) ? -1 : toast->actionIndexAt(local);
    return true;
}

bool Toaster::handleMouseRelease(const Point& windowPoint) {
    if (!pressedToast_) return false;
    Toast* pressed = pressedToast_;
    const int part = pressedPart_;
    // Cleared before anything else, so the press is over however the function returns.
    pressedToast_ = nullptr;
    pressedPart_ = -2;
    Point local;
    // Released off the pressed toast: no action runs, but the release is still consumed because
    // its press was.
    if (toastAt(windowPoint, &local) != pressed) return true;
    if (part >= 0) {
        if (pressed->actionIndexAt(local) != part) return true;
        // Dismissed before the callback runs: the callback may clear the toaster or close the
        // window, and must not find the toast it came from still there.
        std::function<void()> callback;
        // Copied, because dismiss destroys the toast that owns the original.
        if (static_cast<std::size_t>(part) < pressed->actions().size()) callback = pressed->actions()[static_cast<std::size_t>(part)].callback;
        dismiss(pressed->id());
        // The callback may do away with the toaster too, so no member is touched after it.
        if (callback) callback();
    } else if (pressed->isCloseButtonAt(local)) {
        dismiss(pressed->id());
    }
    return true;
}

bool Toaster::handleMouseMove(const Point& windowPoint) {
    Point local;
    Toast* toast = toastAt(windowPoint, &local);
    // The toast being left is told so, or it would keep its highlight.
    if (hoveredToast_ && hoveredToast_ != toast) {
        hoveredToast_->setCloseHovered(false);
        hoveredToast_->setHoveredAction(-1);
    }
    hoveredToast_ = toast;
    if (!toast) return false;
    toast->setCloseHovered(toast->isCloseButtonAt(local));
    toast->setHoveredAction(toast->actionIndexAt(local));
    return true;
}

}  // namespace vistral::ui
