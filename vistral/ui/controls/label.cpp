/*
 * Draws a text through a shared style taken from the caller or the current theme.
 */
#include "vistral/ui/controls/label.hpp"

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/labelStyle.hpp"

namespace vistral::ui {

Label::Label(const Rect& rect, const std::string& text, std::shared_ptr<LabelStyle> style)
    : Widget(rect), text_(text), style_(std::move(style)) {
    if (!style_)
        if (Theme* theme = currentTheme()) style_ = theme->labelStyle();
}

Label::~Label() = default;

void Label::themeChanged() {
    // Replaces even a style given by the caller; without a theme the present one stays.
    if (Theme* theme = currentTheme()) style_ = theme->labelStyle();
}

void Label::paint(gfx::Canvas& canvas, const Rect&) {
    // Without a style nothing is drawn.
    if (style_) style_->paint(&canvas, Rect(0, 0, width(), height()), text_);
}

void Label::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    update();
}

}  // namespace vistral::ui
