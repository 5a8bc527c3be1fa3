/*
 * Turns a wheel by elapsed frame time. Changing from hidden to shown connects advance to the
 * application's frame tick and hiding disconnects it; each tick adds to the angle and asks for a
 * repaint, while the drawing itself is left to the style. A theme change replaces the style, even
 * one passed to the constructor.
 */
#include "vistral/ui/controls/spinner.hpp"

#include <algorithm>
#include <cmath>

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/spinnerStyle.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

Spinner::Spinner(const Rect& rect, const std::string& text, std::shared_ptr<SpinnerStyle> style)
    : Control(rect), text_(text), style_(std::move(style)) {
    if (!style_)
        if (Theme* theme = currentTheme()) style_ = theme->spinnerStyle();
}

// The tick's lambda captures this, so it must be off the signal before the members go.
Spinner::~Spinner() { frameTickConnection_.disconnect(); }

Size Spinner::sizeHint() const {
    constexpr int kMinimum = 48;
    if (text_.empty()) return {kMinimum, kMinimum};
    const Font font = style_ ? style_->font : Font();
    const gfx::FontMetrics metrics = fontMetrics(font);
    const int width = static_cast<int>(std::ceil(styleTextLayout(text_, font).width));
    const int height = static_cast<int>(std::ceil((20 - metrics.ascent + metrics.descent) / 0.4f));
    return {std::max(width, kMinimum), std::max(height, kMinimum)};
}

void Spinner::setVisible(bool visible) {
    if (visible == isVisible()) {
        Control::setVisible(visible);
        return;
    }
    Control::setVisible(visible);
    if (!visible) {
        frameTickConnection_.disconnect();
        return;
    }
    if (frameTickConnection_.connected()) return;
    Application* app = Application::instance();
    // Without an application there is no tick to join, so the wheel stands still.
    if (!app) return;
    Connection fresh = app->onFrameTick().connect([this](double seconds) { advance(seconds); });
    frameTickConnection_.disconnect();
    frameTickConnection_ = std::move(fresh);
}

void Spinner::themeChanged() {
    if (Theme* theme = currentTheme()) style_ = theme->spinnerStyle();
}

void Spinner::paint(gfx::Canvas& canvas, const Rect& clip) {
    if (style_) style_->paint(*this, &canvas, clip);
}

void Spinner::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    update();
}

void Spinner::advance(double seconds) {
    // At 350 degrees a 0.1 second tick gives 386, which the remainder below brings to 26.
    float angle = angle_ + static_cast<float>(seconds) * 360.0f;
    // One remainder instead of repeated subtraction: a long pause, a huge step or a non-finite one
    // still ends in [0, 360).
    if (!std::isfinite(angle)) angle = 0.0f;
    if (angle >= 360.0f || angle < 0.0f) {
        angle = std::fmod(angle, 360.0f);
        if (angle < 0.0f) angle += 360.0f;
        // A tiny negative remainder plus 360 can round to exactly 360.0f, which is outside the
        // range.
        if (angle >= 360.0f) angle = 0.0f;
    }
    angle_ = angle;
    update();
}

}  // namespace vistral::ui
