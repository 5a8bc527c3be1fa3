/*
 * Adds an icon and a replaceable style to a button, and leaves the drawing to that style.
 */
#include "vistral/ui/controls/pushButton.hpp"

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"

namespace vistral::ui {

PushButton::PushButton(const Rect& rect, const std::string& text, std::shared_ptr<PushButtonStyle> style)
    : Button(rect, text), style_(std::move(style)) {
    if (!style_)
        if (Theme* theme = currentTheme()) style_ = theme->pushButtonStyle();
}

PushButton::~PushButton() = default;

// A style chosen by the caller is replaced too; without a current theme the old one stays.
void PushButton::themeChanged() {
    if (Theme* theme = currentTheme()) style_ = theme->pushButtonStyle();
}

void PushButton::paint(gfx::Canvas& canvas, const Rect& clip) {
    if (style_) style_->paint(*this, &canvas, clip);
}

void PushButton::setIcon(const Image& icon) {
    // Passing the button's own icon back skips the copy but still repaints.
    if (&icon != &icon_) icon_ = icon;
    update();
}

}  // namespace vistral::ui
