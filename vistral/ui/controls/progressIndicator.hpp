#pragma once

#include <memory>

#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class ProgressIndicatorStyle;

// A passive horizontal bar showing where a value stands in a range; every setter keeps the value
// within the range and repaints.
class ProgressIndicator : public Control {
public:
    // Without a style the current theme's progress style is used.
    explicit ProgressIndicator(std::shared_ptr<ProgressIndicatorStyle> style)
        : ProgressIndicator(Rect(), std::move(style)) {}
    ProgressIndicator(const Rect& rect, std::shared_ptr<ProgressIndicatorStyle> style);
    ProgressIndicator(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      std::shared_ptr<ProgressIndicatorStyle> style)
        : ProgressIndicator(Rect(x, y, width, height), std::move(style)) {}
    ~ProgressIndicator() override;

    bool acceptsFocus() const override { return false; }
    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;

    void setRange(double minimum, double maximum);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setValue(double value);
    double value() const { return value_; }
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    const std::shared_ptr<ProgressIndicatorStyle>& style() const { return style_; }

private:
    // The upper bound is tested first, so an inverted range ends a high value at the maximum.
    void clampAndRepaint(double value);

    double value_ = 0.0;
    double minimum_ = 0.0;
    double maximum_ = 100.0;
    std::shared_ptr<ProgressIndicatorStyle> style_;
};

}  // namespace vistral::ui
