/*
 * Implements a toast as state plus geometry, leaving measuring, wrapping and drawing to its
 * ToastStyle. The constructor takes the options apart, settles the style and notes the creation
 * time; relayout then derives the wrapped lines and the size that paint and hit testing rely on.
 * Age is computed from the clock on demand, so nothing counts down here and the caller has to ask
 * for expiry and repaints. Without a style the toast keeps its size, paints nothing and reports no
 * hits.
 */
#include "vistral/ui/toast.hpp"

#include <algorithm>

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/toastStyle.hpp"

namespace vistral::ui {

// Members are initialised in declaration order, and created_ calls clock_, so clock_ has to stay
// declared before it. The options are moved from, so the body reads the members instead.
Toast::Toast(Window* window, std::uint64_t id, ToastOptions options, std::shared_ptr<ToastStyle> style,
             ToastClock clock)
    : id_(id), title_(std::move(options.title)), message_(std::move(options.message)),
      icon_(std::move(options.icon)), actions_(std::move(options.actions)), duration_(options.duration),
      style_(resolveStyle(std::move(style))),
      clock_(clock ? std::move(clock) : ToastClock([] { return std::chrono::steady_clock::now(); })),
      created_(clock_()) {
    if (window) {
        setWindowPointer(window);
        setVisible(true);
    }
    for (const ToastAction& action : actions_) actionLabels_.push_back(action.label);
    relayout();
}

Toast::~Toast() = default;

std::shared_ptr<ToastStyle> Toast::resolveStyle(std::shared_ptr<ToastStyle> style) {
    if (style) return style;
    Theme* theme = currentTheme();
    return theme ? theme->toastStyle() : nullptr;
}

void Toast::relayout() {
    if (!style_) return;
    const bool hasIcon = icon_.isValid();
    // The lines are kept for paint, so this has to run again whenever the style changes.
    messageLines_ = style_->wrapMessage(message_, style_->textWidth(hasIcon));
    setRectOnly(Rect(rect().topLeft(),
                     style_->measure(title_, message_, hasIcon, actions_.size(), duration_ > 0)));
}

void Toast::move(const Point& windowPoint) {
    setRectOnly(Rect(windowPoint, rect().size()));
    // A toast is a root widget, so its window position is also its absolute origin. Children cache
    // origins derived from it and have to be updated after it.
    setAbsoluteOrigin(windowPoint);
    updateChildOrigins(std::nullopt);
}

void Toast::paint(gfx::Canvas& canvas, const Rect&) {
    if (!style_) return;
    style_->paint(&canvas, Rect(0, 0, width(), height()), title_, messageLines_, icon_.isValid(), actionLabels_,
                  closeHovered_, remainingFraction(), hoveredAction_);
    if (icon_.isValid())
        icon_.draw(&canvas, style_->iconRect(duration_ > 0, static_cast<float>(height())));
}

void Toast::themeChanged() {
    // Replaces even a style passed to the constructor. With no current theme the old style stays.
    if (Theme* theme = currentTheme()) style_ = theme->toastStyle();
    relayout();
}

std::chrono::nanoseconds Toast::elapsed() const { return clock_() - created_; }

float Toast::remainingFraction() const {
    if (duration_ <= 0) return -1;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed()).count();
    // With a duration of 4000, an age of 1000 ms gives 1 - 0.25 = 0.75. An age of 5000 ms would
    // give -0.25 and is clamped to 0, so -1 remains reserved for toasts without a duration.
    return std::clamp(1.0f - static_cast<float>(ms) / static_cast<float>(duration_), 0.0f, 1.0f);
}

bool Toast::isExpired() const {
    if (duration_ <= 0) return false;
    // Reaching the duration exactly counts as expired: 4000 ms is over at 4000 ms.
    return elapsed() >= std::chrono::milliseconds(duration_);
}

int Toast::actionIndexAt(const Point& point) const {
    if (actions_.empty() || !style_) return -1;
    // The rectangles are asked for afresh, from the same labels that paint passes to the style; -1
    // means no button was hit.
    const auto rects = style_->actionButtonRects(actionLabels_, duration_ > 0, static_cast<float>(height()));
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(point)) return static_cast<int>(i);
    return -1;
}

bool Toast::isCloseButtonAt(const Point& point) const {
    return style_ && style_->closeButtonRect(static_cast<float>(width())).contains(point);
}

void Toast::setCloseHovered(bool hovered) {
    // Called on every mouse move over the toast, so an unchanged state must not cause a repaint.
    if (closeHovered_ == hovered) return;
    closeHovered_ = hovered;
    update();
}

void Toast::setHoveredAction(int index) {
    if (hoveredAction_ == index) return;
    hoveredAction_ = index;
    update();
}

}  // namespace vistral::ui
