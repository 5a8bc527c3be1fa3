/*
 * Each pointer move searches from the widget under the pointer up through its parents for a
 * tooltip text, takes down a tooltip on screen and, if a text was found, sets the hover interval.
 * When the timer expires, showTooltip() builds the tooltip from the text and position that the
 * last move stored. The window is asked to repaint the areas affected.
 */
#include "vistral/ui/tooltipController.hpp"

#include <algorithm>
#include <chrono>

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/popup.hpp"
#include "vistral/ui/styles/tooltipStyle.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui {

TooltipController::TooltipController(Window& window) : window_(window) {
    timerConnection_ = hoverTimer_.onExpired().connect([this] { showTooltip(); });
}

TooltipController::~TooltipController() {
    tooltip_.reset();
    timerConnection_.disconnect();
}

void TooltipController::handleMouseMove(const Point& windowPoint) {
    pointer_ = windowPoint;
    // An open popup lies over the window's widgets: the texts under the pointer are the popup's.
    const auto& popups = window_.popups();
    // Searched from the back, so with overlapping popups the one later in the list wins.
    const auto popup = std::find_if(popups.rbegin(), popups.rend(),
                                    [&windowPoint](const Popup* p) { return p->rect().contains(windowPoint); });
    Widget* owner = popup != popups.rend() ? (*popup)->descendantAt(windowPoint) : window_.descendantAt(windowPoint);
    while (owner && owner->tooltip().empty()) owner = owner->parent();
    if (tooltip_) removeTooltip();
    hoverTimer_.stop();
    if (!owner) {
        pendingText_.clear();
        return;
    }
    pendingText_ = owner->tooltip();
    Theme* theme = currentTheme();
    const auto style = theme ? theme->tooltipStyle() : nullptr;
    // Without a theme or a tooltip style the delay is 500 ms.
    hoverTimer_.setExpirationInterval(std::chrono::milliseconds(style ? style->showDelayMs() : 500));
}

void TooltipController::showTooltip() {
    // Stopped here so that one rest of the pointer shows one tooltip.
    hoverTimer_.stop();
    if (pendingText_.empty()) return;
    Theme* theme = currentTheme();
    tooltip_ = std::make_unique<Tooltip>(&window_, pendingText_, theme ? theme->tooltipStyle() : nullptr);
    // In a window 800 wide, a tooltip 100 wide with the pointer at 750 gets min(762, 700) = 700.
    // The inner max keeps the upper bound from going below 0, which std::clamp does not allow; an
    // oversized tooltip starts at 0.
    const std::int32_t x = std::clamp(pointer_.x + 12, 0, std::max(0, window_.width() - tooltip_->width()));
    const std::int32_t y = std::clamp(pointer_.y + 18, 0, std::max(0, window_.height() - tooltip_->height()));
    tooltip_->move(Point{x, y});
    window_.update(tooltip_->rect());
}

void TooltipController::hide() {
    hoverTimer_.stop();
    if (tooltip_) removeTooltip();
    pendingText_.clear();
}

void TooltipController::removeTooltip() {
    // Copied first, because the rectangle goes away with the tooltip.
    const Rect covered = tooltip_->rect();
    tooltip_.reset();
    window_.update(covered);
}

void TooltipController::themeChanged() {
    if (!tooltip_) return;
    const Rect before = tooltip_->rect();
    tooltip_->themeChanged();
    // The restyled tooltip may be smaller, so the old area is repainted too.
    window_.update(before.united(tooltip_->rect()));
}

void TooltipController::paint(gfx::Canvas& canvas, const Rect& clip) {
    if (!tooltip_ || !tooltip_->rect().intersects(clip)) return;
    tooltip_->render(canvas, clip.intersected(tooltip_->rect()).translated(Point{} - tooltip_->rect().topLeft()));
}

}  // namespace vistral::ui
