#pragma once

#include <memory>
#include <string>

#include "vistral/ui/connection.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class SpinnerStyle;

// A busy wheel that turns once a second on the frame tick while shown, with an optional line of
// text under it. Hidden, it is off the frame tick.
class Spinner : public Control {
public:
    // Without a style the current theme's spinner style is used.
    Spinner(const std::string& text, std::shared_ptr<SpinnerStyle> style) : Spinner(Rect(), text, std::move(style)) {}
    Spinner(const Rect& rect, const std::string& text, std::shared_ptr<SpinnerStyle> style);
    Spinner(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
            std::shared_ptr<SpinnerStyle> style)
        : Spinner(Rect(x, y, width, height), text, std::move(style)) {}
    ~Spinner() override;

    // At least 48 x 48; with text, wide enough for it and tall enough for the wheel above it.
    Size sizeHint() const override;
    bool acceptsFocus() const override { return false; }
    void setVisible(bool visible) override;
    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;

    // Repaints when the text changes; the owner relays out.
    void setText(std::string text);
    // Turns the wheel by 360 degrees a second and repaints; the angle stays in [0, 360).
    void advance(double seconds);
    const std::string& text() const { return text_; }
    float angle() const { return angle_; }
    const std::shared_ptr<SpinnerStyle>& style() const { return style_; }

private:
    std::string text_;
    float angle_ = 0.0f;
    Connection frameTickConnection_;
    std::shared_ptr<SpinnerStyle> style_;
};

}  // namespace vistral::ui
