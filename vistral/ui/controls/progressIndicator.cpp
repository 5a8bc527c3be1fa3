/*
 * Keeps a value inside a range and leaves the drawing to a style object; the setters store what
 * they are given and go through one clamp that also repaints.
 */
#include "vistral/ui/controls/progressIndicator.hpp"

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/progressIndicatorStyle.hpp"

namespace vistral::ui {

ProgressIndicator::ProgressIndicator(const Rect& rect, std::shared_ptr<ProgressIndicatorStyle> style)
    : Control(rect), style_(std::move(style)) {
    if (!style_)
        if (Theme* theme = currentTheme()) style_ = theme->progressIndicatorStyle();
}

ProgressIndicator::~ProgressIndicator() = default;

// A style given to the constructor is replaced too; without a current theme the old one stays.
void ProgressIndicator::themeChanged() {
    if (Theme* theme = currentTheme()) style_ = theme->progressIndicatorStyle();
}

void ProgressIndicator::paint(gfx::Canvas& canvas, const Rect& clip) {
    if (style_) style_->paint(*this, &canvas, clip);
}

void ProgressIndicator::clampAndRepaint(double value) {
    if (value > maximum_)
        value = maximum_;
    else if (value < minimum_)
        value = minimum_;
    value_ = value;
    update();
}

// Both bounds are stored before the value is tested, so it meets only the new range: 50 moved from
// 0..100 to 200..300 ends at 200.
void ProgressIndicator::setRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    clampAndRepaint(value_);
}

void ProgressIndicator::setMinimum(double minimum) {
    minimum_ = minimum;
    clampAndRepaint(value_);
}

void ProgressIndicator::setMaximum(double maximum) {
    maximum_ = maximum;
    clampAndRepaint(value_);
}

void ProgressIndicator::setValue(double value) { clampAndRepaint(value); }

}  // namespace vistral::ui
